/*
 * Checks table, field and index names as plain text, before a file or database comes into play.
 * Table and index names share one rule, isName; field names have a wider one of their own.
 * parseTableName strips the prefix and the extension and then checks what is left, while
 * splitFieldReference only finds where the table part of a longer text ends. The table part it
 * returns therefore still carries prefix and extension, and its length is unchecked.
 */
#include "host/data/internal/TableName.h"

#include "host/data/DataServices.h"
#include "host/data/internal/Failure.h"
#include "host/text/Text.h"

#include <algorithm>

namespace ddl {

namespace {

constexpr std::size_t maxNameLength = 64;
constexpr std::string_view privatePrefix = ":PRIV:";
constexpr std::string_view extension = ".DB";

bool isNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool isName(std::string_view text) {
    return !text.empty() && text.size() <= maxNameLength &&
           std::all_of(text.begin(), text.end(), isNameCharacter);
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

// The size test has to come first: for a text shorter than the suffix the subtraction would wrap
// around.
bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           equalsIgnoringAsciiCase(text.substr(text.size() - suffix.size()), suffix);
}

// Length of the table part at the start of `text`: prefix, name, and the extension when a
// point follows it. 0 when `text` does not begin with a table name.
std::size_t tablePartLength(std::string_view text) {
    std::size_t at = startsWithIgnoringCase(text, privatePrefix) ? privatePrefix.size() : 0;
    const std::size_t nameStart = at;
    while (at < text.size() && isNameCharacter(text[at]))
        ++at;
    if (at == nameStart)
        return 0;
    // The extension counts only when another point follows: "Load1.DB.Field 2" gives 5 + 3 = 8,
    // but "Load1.DB" gives 5, which leaves "DB" as the field.
    const std::string_view rest = text.substr(at);
    if (startsWithIgnoringCase(rest, extension) && rest.size() > extension.size() &&
        rest[extension.size()] == '.')
        at += extension.size();
    return at;
}

} // namespace

std::string TableName::key() const {
    return (priv ? ":priv:" : "") + lowerAscii(base);
}

TableName parseTableName(std::string_view reference) {
    TableName name;
    std::string_view rest = reference;
    if (startsWithIgnoringCase(rest, privatePrefix)) {
        name.priv = true;
        rest.remove_prefix(privatePrefix.size());
    }
    // Only one extension is taken off: "Load1.DB.DB" keeps a point and fails below, as does ".DB"
    // alone, which leaves nothing.
    if (endsWithIgnoringCase(rest, extension))
        rest.remove_suffix(extension.size());
    if (!isName(rest))
        fail(inQuotes(reference) +
             " is not a table name: a table is named with letters, digits and "
             "underscores, at most 64, with an optional \".DB\" and an optional \":PRIV:\" before it");
    name.base = std::string(rest);
    return name;
}

void checkFieldName(std::string_view name) {
    // The test for an empty name stands first because front() and back() are undefined on an empty
    // view.
    const bool bad = name.empty() || !isValidText(name) ||
                     size(name) > static_cast<std::int64_t>(maxNameLength) || name.front() == ' ' ||
                     name.back() == ' ' || std::any_of(name.begin(), name.end(), [](char c) {
                         return isControlCharacter(static_cast<unsigned char>(c)) || c == '"' || c == '|';
                     });
    if (bad)
        fail(inQuotes(name) + " is not a field name: a field is named in UTF-8 with at most 64 characters, "
                              "no blank at either end, and no control character, quote or vertical bar");
}

void checkIndexName(std::string_view name) {
    if (!isName(name))
        fail(inQuotes(name) + " is not an index name: an index is named with letters, digits and "
                              "underscores, at most 64");
}

FieldReference splitFieldReference(std::string_view text) {
    const std::size_t tableLength = tablePartLength(text);
    // The middle test rejects "Load1" and "Load1." and also keeps the index that follows it inside
    // the text.
    if (tableLength == 0 || tableLength + 1 >= text.size() || text[tableLength] != '.')
        throw HostError("field reference",
                        inQuotes(text) +
                            " does not name a table and a field "
                            "(\"Load1.Field 1\", \"Load1.DB.Field 2\", \":PRIV:Answer.Field 1\")");
    return {std::string(text.substr(0, tableLength)), std::string(text.substr(tableLength + 1))};
}

} // namespace ddl
