// Reading the embedded files: a function is a definition that begins at the start of a line
// (the files are formatted with the committed .clang-format, so a top-level definition's closing
// brace stands alone at the start of its last line), and a method is attached by a call
// form.onEvent("object", function) in an attach function.

#include "ui/panes/ExampleCode.h"

#include "host/text/Text.h"

#include <algorithm>
#include <cctype>
#include <regex>

namespace ddl {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool isIdentifierCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

std::string_view trimmedRight(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// The name of the function whose definition or declaration may begin on `line`: the identifier
// just before its first parenthesis, when the line begins at its first column with a type.
std::string_view declaredName(std::string_view line) {
    if (line.empty() || !(std::isalpha(static_cast<unsigned char>(line[0])) || line[0] == '_'))
        return {};
    for (std::string_view keyword : {"namespace", "using", "class ", "struct ", "enum ", "template",
                                     "static_assert", "constexpr ", "extern "})
        if (startsWith(line, keyword))
            return {};
    const std::size_t paren = line.find('(');
    if (paren == std::string_view::npos || line.find('=') < paren)
        return {};
    std::size_t end = paren;
    while (end > 0 && line[end - 1] == ' ')
        --end;
    std::size_t begin = end;
    while (begin > 0 && isIdentifierCharacter(line[begin - 1]))
        --begin;
    // A return type must come first: "void f(", "std::string f(".
    if (begin == 0 || begin == end)
        return {};
    return line.substr(begin, end - begin);
}

} // namespace

ExampleCode::ExampleCode(std::span<const EmbeddedFile> files) {
    for (const EmbeddedFile& embedded : files) {
        File read{embedded.path, {}};
        std::string_view rest = embedded.text;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            read.lines.push_back(rest.substr(0, end));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
        m_files.push_back(std::move(read));
    }
    for (const File& read : m_files) {
        readFunctions(read);
        readMethods(read);
    }
}

const ExampleCode& ExampleCode::embedded() {
    static const ExampleCode code(embeddedExampleFiles());
    return code;
}

void ExampleCode::readFunctions(const File& read) {
    const auto& lines = read.lines;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view name = declaredName(lines[i]);
        if (name.empty())
            continue;
        // A wrapped parameter list goes on over the next lines; the first line that ends with
        // a brace opens a definition, one that ends with a semicolon ends a declaration.
        std::size_t open = i;
        while (open < lines.size()) {
            const std::string_view line = trimmedRight(lines[open]);
            if (line.ends_with('{') || line.ends_with(';'))
                break;
            ++open;
        }
        if (open == lines.size() || !trimmedRight(lines[open]).ends_with('{'))
            continue;
        std::size_t close = open + 1;
        while (close < lines.size() && !startsWith(lines[close], "}"))
            ++close;
        if (close == lines.size())
            continue;
        std::size_t first = i;
        while (first > 0 && startsWith(lines[first - 1], "//"))
            --first;
        m_functions.push_back({std::string(name), read.path, static_cast<int>(first + 1),
                               static_cast<int>(i + 1), static_cast<int>(close + 1)});
        i = close;
    }
}

void ExampleCode::readMethods(const File& read) {
    static const std::regex attach(
        R"re(\bform\.on([A-Za-z]+)\(\s*"([^"]+)"\s*,\s*([A-Za-z_][A-Za-z_0-9]*)\s*\))re");
    for (std::string_view line : read.lines) {
        // Only the few lines that attach anything are worth the expression, which the window
        // would otherwise run over every line of the examples at its start.
        if (line.find("form.on") == std::string_view::npos)
            continue;
        const std::string text(line);
        for (auto match = std::sregex_iterator(text.begin(), text.end(), attach);
             match != std::sregex_iterator(); ++match) {
            std::string event = (*match)[1].str();
            event[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(event[0])));
            m_methods.push_back({(*match)[2].str(), std::move(event), (*match)[3].str()});
        }
    }
}

const ExampleCode::File* ExampleCode::file(std::string_view path) const {
    for (const File& read : m_files)
        if (read.path == path)
            return &read;
    return nullptr;
}

const CodeFunction* ExampleCode::function(std::string_view name) const {
    for (const CodeFunction& each : m_functions)
        if (each.name == name)
            return &each;
    return nullptr;
}

const CodeFunction* ExampleCode::functionAt(std::string_view inFile, int line) const {
    for (const CodeFunction& each : m_functions)
        if (each.contains(inFile, line))
            return &each;
    return nullptr;
}

std::vector<const AttachedMethod*> ExampleCode::methodsOf(std::string_view object) const {
    std::vector<const AttachedMethod*> found;
    for (const AttachedMethod& method : m_methods)
        if (upper(method.object) == upper(object))
            found.push_back(&method);
    return found;
}

std::vector<const CodeFunction*> ExampleCode::callees(const CodeFunction& caller) const {
    std::vector<const CodeFunction*> found{&caller};
    // Breadth would show a helper before the caller that needs it; depth first keeps the order
    // in which a reader meets them.
    const auto visit = [&](const CodeFunction& function, auto& self) -> void {
        for (int number = function.nameLine; number <= function.lastLine; ++number) {
            const std::string_view text = line(function.file, number);
            for (std::size_t at = 0; at < text.size(); ++at) {
                if (!isIdentifierCharacter(text[at]) || (at > 0 && isIdentifierCharacter(text[at - 1])))
                    continue;
                std::size_t end = at;
                while (end < text.size() && isIdentifierCharacter(text[end]))
                    ++end;
                if (end < text.size() && text[end] == '(') {
                    const std::string_view name = text.substr(at, end - at);
                    for (const CodeFunction& candidate : m_functions)
                        if (candidate.name == name && candidate.file == function.file &&
                            std::find(found.begin(), found.end(), &candidate) == found.end()) {
                            found.push_back(&candidate);
                            self(candidate, self);
                        }
                }
                at = end;
            }
        }
    };
    visit(caller, visit);
    found.erase(found.begin());
    return found;
}

std::string_view ExampleCode::line(std::string_view inFile, int number) const {
    const File* read = file(inFile);
    if (!read || number < 1 || static_cast<std::size_t>(number) > read->lines.size())
        return {};
    return read->lines[static_cast<std::size_t>(number - 1)];
}

} // namespace ddl
