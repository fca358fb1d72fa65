/*
 * Turns declared fields into typed ones and carries values between the host and sqlite columns.
 * makeFieldInfo settles a field's kind and length, and the other functions switch on that kind. On
 * the way in, convert checks a value against its field and yields an SqlValue, which bind or
 * bindOrder then puts into a statement. On the way out, readValue checks what a column holds and
 * reports damage to its caller instead of failing. Text fields take two columns, the text and a
 * sort key, so columnDefinition, orderColumn and bindOrder must stay in step.
 */
#include "host/data/internal/Schema.h"

#include "host/data/internal/Failure.h"
#include "host/data/internal/TableName.h"
#include "host/text/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace ddl {

namespace {

// The message in makeFieldInfo spells this limit out as "A255", so the two change together.
constexpr int maxAlphaLength = 255;

// Strips spaces and tabs only; a line break stays and makes parseNumber refuse the text. Blank
// text comes back empty.
std::string trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// Accepts the text only if all of it, blanks aside, is one finite number: " +5 " gives 5, while
// "12x" fails because reading stops at the x.
double parseNumber(const std::string& text, const FieldInfo& field) {
    const std::string digits = trimmed(text);
    double number = 0;
    const char* begin = digits.data();
    const char* end = begin + digits.size();
    // One sign at most: from_chars takes a minus but not a plus, and "+-5" is no number.
    if (!digits.empty() && *begin == '+' && digits.size() > 1 && digits[1] != '-')
        ++begin;
    // from_chars also reads "inf" and "nan", hence the finite test below; "1e400" comes back as an
    // error code.
    const auto result = std::from_chars(begin, end, number);
    if (digits.empty() || result.ec != std::errc() || result.ptr != end || !std::isfinite(number))
        fail(inQuotes(field.name) + " holds numbers: " + inQuotes(text) + " is not a number");
    return number;
}

// Both bounds are inclusive. The value must not be blank: convert returns for blanks before it
// gets here, and the last branch expects text in whatever is not a number or money.
std::int64_t wholeNumber(const Value& value, const FieldInfo& field, std::int64_t low, std::int64_t high,
                         const char* typeName) {
    double number = 0;
    std::int64_t whole = 0;
    bool isWhole = false;
    if (const auto* integer = std::get_if<std::int64_t>(&value)) {
        whole = *integer;
        isWhole = true;
    } else if (const auto* money = std::get_if<Money>(&value)) {
        // 5.00 is 500 hundredths and gives 5; 5.25 is 525, leaves 25 and is refused.
        isWhole = money->hundredths() % 100 == 0;
        whole = money->hundredths() / 100;
        number = money->toDouble();
    } else {
        number = std::holds_alternative<double>(value) ? std::get<double>(value)
                                                       : parseNumber(std::get<std::string>(value), field);
        // The bound lies just under 2^63, about 9.22e18, so the cast below cannot overflow, which
        // would be undefined. Infinity fails the bound, and NaN fails the comparison with itself.
        isWhole = std::trunc(number) == number && std::fabs(number) < 9.2e18;
        whole = isWhole ? static_cast<std::int64_t>(number) : 0;
    }
    // This must come before the range test: a double such as 2.5 leaves whole at 0, which would
    // pass as in range.
    if (!isWhole)
        fail(inQuotes(field.name) + " holds whole numbers (" + typeName + "): " + String(value) +
             " is not one");
    if (whole < low || whole > high)
        fail(inQuotes(field.name) + " holds " + typeName + " values " + std::to_string(low) + ".." +
             std::to_string(high) + ": " + String(value) + " is outside");
    return whole;
}

} // namespace

// Letters of a type code count in either case, and any code outside the five forms fails.
FieldInfo makeFieldInfo(const FieldSpec& declared) {
    checkFieldName(declared.name);
    FieldInfo field{declared.name, declared.type};
    const std::string_view code = declared.type;
    const auto notATypeCode = [&] {
        fail(inQuotes(declared.name) + ": " + inQuotes(code) +
             " is not a type code (\"A1\"..\"A255\", \"$\", \"N\", \"S\", \"I\")");
    };
    if (code == "$") {
        field.kind = FieldKind::Money;
    } else if (code == "N" || code == "n") {
        field.kind = FieldKind::Number;
    } else if (code == "S" || code == "s") {
        field.kind = FieldKind::SmallInt;
    } else if (code == "I" || code == "i") {
        field.kind = FieldKind::LongInt;
    } else if (code.size() >= 2 && code.size() <= 4 && (code[0] == 'A' || code[0] == 'a')) {
        // With at most four characters in the code, there are at most three after the letter, so
        // the length cannot overflow an int. "A05" is refused for its leading zero, "A-5" for
        // being below 1, "A2x" for the rest left unread and "A256" for its size.
        int length = 0;
        const auto result = std::from_chars(code.data() + 1, code.data() + code.size(), length);
        if (result.ec != std::errc() || result.ptr != code.data() + code.size() || code[1] == '0' ||
            length < 1 || length > maxAlphaLength)
            notATypeCode();
        field.kind = FieldKind::Alpha;
        field.length = length;
    } else {
        notATypeCode();
    }
    return field;
}

// A text field called Name yields a TEXT column Name and a BLOB column Name|key. Money is an
// INTEGER because it is stored in hundredths.
std::string columnDefinition(const FieldInfo& field) {
    std::string definition = sql::quote(field.name);
    switch (field.kind) {
    case FieldKind::Alpha:
        return definition + " TEXT, " + orderColumn(field) + " BLOB";
    case FieldKind::Number:
        return definition + " REAL";
    case FieldKind::Money:
    case FieldKind::SmallInt:
    case FieldKind::LongInt:
        return definition + " INTEGER";
    }
    return definition;
}

// Names the column to sort and compare by: the key column for text, the field's own column for the
// rest. Values meant for it go through bindOrder.
std::string orderColumn(const FieldInfo& field) {
    return sql::quote(field.isText() ? field.name + "|key" : field.name);
}

// A blank passes for every kind, as a default SqlValue. Only text looks at the conversion: its
// checks run for Assign alone, so a text too long to store can still be converted otherwise.
// Number ranges hold either way, so 40000 fails for a SmallInt in any conversion.
SqlValue convert(const Value& value, const FieldInfo& field, Conversion conversion) {
    SqlValue result;
    if (std::holds_alternative<std::monostate>(value))
        return result;
    switch (field.kind) {
    case FieldKind::Alpha: {
        result.kind = SqlValue::Kind::Text;
        result.text = String(value);
        if (conversion == Conversion::Assign) {
            // Stored text is valid UTF-8, so that every later count, cut and comparison of it
            // means what it says.
            if (!isValidText(result.text))
                fail(inQuotes(field.name) + " holds text: " + inQuotes(result.text) + " is not valid UTF-8");
            // Counts characters, not bytes, so "é" fits an A1 field although it takes two bytes.
            // The UTF-8 check has to come first for the count to mean anything.
            const std::int64_t length = size(result.text);
            if (length > field.length)
                fail(inQuotes(field.name) + " holds at most " + std::to_string(field.length) +
                     " characters: " + inQuotes(result.text) + " has " + std::to_string(length));
            if (std::any_of(result.text.begin(), result.text.end(),
                            [](char c) { return isControlCharacter(static_cast<unsigned char>(c)); }))
                fail(inQuotes(field.name) +
                     " holds text without control characters: " + inQuotes(result.text) + " has one");
        }
        return result;
    }
    case FieldKind::Money: {
        Money money;
        try {
            if (const auto* amount = std::get_if<Money>(&value))
                money = *amount;
            else if (const auto* integer = std::get_if<std::int64_t>(&value))
                money = Money::fromInteger(*integer);
            else if (const auto* real = std::get_if<double>(&value))
                money = Money::fromDouble(*real);
            else
                money = Money::fromText(std::get<std::string>(value));
        } catch (const HostError& error) {
            // Only failures raised by Money itself are reworded; any other keeps its own operation
            // and reason.
            if (error.operation() != "Money")
                throw;
            // Named as the field the value was meant for, under the operation that failed.
            fail(inQuotes(field.name) + " holds money: " + error.reason());
        }
        result.kind = SqlValue::Kind::Integer;
        // 12.34 is stored as 1234, which readValue turns back with fromHundredths; the two must
        // use the same scale.
        result.integer = money.hundredths();
        return result;
    }
    case FieldKind::Number: {
        result.kind = SqlValue::Kind::Real;
        if (const auto* amount = std::get_if<Money>(&value))
            result.real = amount->toDouble();
        else if (const auto* integer = std::get_if<std::int64_t>(&value))
            result.real = static_cast<double>(*integer);
        else if (const auto* real = std::get_if<double>(&value))
            result.real = *real;
        else
            result.real = parseNumber(std::get<std::string>(value), field);
        // sqlite would store NaN as a blank and infinity as a number no text reads back.
        if (!std::isfinite(result.real))
            fail(inQuotes(field.name) + " holds numbers: " + String(value) + " is not a number");
        return result;
    }
    case FieldKind::SmallInt:
        result.kind = SqlValue::Kind::Integer;
        // readValue repeats these limits and those of LongInt, so a change here needs one there,
        // or stored values will be reported as damaged.
        result.integer = wholeNumber(value, field, -32768, 32767, "SmallInt");
        return result;
    case FieldKind::LongInt:
        result.kind = SqlValue::Kind::Integer;
        result.integer = wholeNumber(value, field, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max(), "LongInt");
        return result;
    }
    return result;
}

void bind(sql::Statement& statement, int index, const SqlValue& value) {
    switch (value.kind) {
    case SqlValue::Kind::Null:
        statement.bindNull(index);
        break;
    case SqlValue::Kind::Text:
        statement.bindText(index, value.text);
        break;
    case SqlValue::Kind::Integer:
        statement.bindInteger(index, value.integer);
        break;
    case SqlValue::Kind::Real:
        statement.bindReal(index, value.real);
        break;
    }
}

// Binds a value for the column orderColumn names. Text goes in as its collation key, since sqlite
// compares blobs byte by byte and sorts every text before every blob: plain text would never equal
// a stored key.
void bindOrder(sql::Statement& statement, int index, const SqlValue& value) {
    if (value.kind == SqlValue::Kind::Text)
        statement.bindBlob(index, collationKey(value.text));
    else
        bind(statement, index, value);
}

// Sets damage to a fixed text, or to null when the value is fine, so the caller has nothing to
// free. Look at damage before using the result: a wrong storage type gives a blank, but text that
// is invalid or too long and numbers out of range are returned along with their damage.
Value readValue(const sql::Statement& statement, int column, const FieldInfo& field, bool isKey,
                const char*& damage) {
    damage = nullptr;
    // One look at the column: its type, then its bytes, from the same value.
    sqlite3_value* stored = sqlite3_column_value(statement.get(), column);
    // Read before any text is fetched, as a conversion by sqlite can change the type reported
    // afterwards.
    const int type = sqlite3_value_type(stored);
    if (type == SQLITE_NULL) {
        if (isKey)
            damage = "no value, and a key needs one";
        return std::monostate{};
    }
    switch (field.kind) {
    case FieldKind::Alpha: {
        if (type != SQLITE_TEXT) {
            damage = type == SQLITE_BLOB ? "bytes, not text" : "a number, not text";
            return {};
        }
        // The text is fetched before its byte count, because fetching may convert it to UTF-8 and
        // the count must be that of the converted bytes.
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(stored));
        const std::string_view text(bytes, static_cast<std::size_t>(sqlite3_value_bytes(stored)));
        // Printable ASCII, the usual case, is valid and one byte a character.
        // Without an early exit, so that the test runs over many bytes at once.
        bool ascii = true;
        // Bytes from 0x80 up fail whether char is signed or not: they are negative in one case and
        // above 0x7F in the other. A tab also fails, but that only leads to the slower checks
        // below.
        for (const char c : text)
            ascii &= c >= 0x20 && c < 0x7F;
        if (!ascii && !isValidText(text))
            damage = "bytes that are not UTF-8";
        else if ((ascii ? static_cast<std::int64_t>(text.size()) : size(text)) > field.length)
            damage = "more characters than its type allows";
        // Copies the bytes, since sqlite's buffer does not outlast the statement's next step.
        return Value(std::in_place_type<std::string>, text);
    }
    case FieldKind::Money:
        // An INTEGER column keeps 12.0 as the integer 12 but leaves 12.5 a real, so a fraction can
        // turn up here and is damage.
        if (type == SQLITE_INTEGER)
            return Money::fromHundredths(sqlite3_value_int64(stored));
        damage = type == SQLITE_TEXT   ? "text, not money"
                 : type == SQLITE_BLOB ? "bytes, not money"
                                       : "a fraction, not money in hundredths";
        return {};
    case FieldKind::Number:
        if (type == SQLITE_FLOAT || type == SQLITE_INTEGER)
            return sqlite3_value_double(stored);
        damage = type == SQLITE_TEXT ? "text, not a number" : "bytes, not a number";
        return {};
    case FieldKind::SmallInt:
    case FieldKind::LongInt: {
        if (type != SQLITE_INTEGER) {
            damage = type == SQLITE_TEXT   ? "text, not a whole number"
                     : type == SQLITE_BLOB ? "bytes, not a whole number"
                                           : "a fraction, not a whole number";
            return {};
        }
        const std::int64_t number = sqlite3_value_int64(stored);
        const bool small = field.kind == FieldKind::SmallInt;
        const std::int64_t low = small ? -32768 : std::numeric_limits<std::int32_t>::min();
        const std::int64_t high = small ? 32767 : std::numeric_limits<std::int32_t>::max();
        if (number < low || number > high)
            damage = "a number outside its type's range";
        return number;
    }
    }
    return {};
}

} // namespace ddl
