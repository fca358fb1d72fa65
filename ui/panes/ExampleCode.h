#pragma once

// The examples' own source as the program was built from it: their files, embedded at build
// time (cmake/EmbedFiles.cmake turns examples/*/*.cpp into string constants), the functions each
// file defines with the lines they span, and the methods that the attach functions attach to
// the form's objects. The method source pane shows the code that ran from here, and finds in
// it the lines that the account's operations were called from. Nothing here needs Qt.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ddl {

struct EmbeddedFile {
    // From the top of the source tree, as the account names it:
    // "examples/loading/LoadingExamples.cpp".
    std::string_view path;
    std::string_view text;
};

// The examples' .cpp files, in the generated source.
std::span<const EmbeddedFile> embeddedExampleFiles();

// A function that a file defines. Lines count from 1, as an editor and the account count them.
struct CodeFunction {
    std::string name;
    std::string_view file;
    int firstLine = 0; // the comment just above it, else the line with its name
    int nameLine = 0;
    int lastLine = 0; // its closing brace
    bool contains(std::string_view inFile, int line) const {
        return inFile == file && line >= firstLine && line <= lastLine;
    }
};

// A method that an attach function attaches: form.onPushButton("#BUTTON5", loadFromTable).
struct AttachedMethod {
    std::string object;   // "#BUTTON5"
    std::string event;    // "pushButton"
    std::string function; // "loadFromTable"
};

class ExampleCode {
public:
    explicit ExampleCode(std::span<const EmbeddedFile> files);
    // The embedded files, read once.
    static const ExampleCode& embedded();

    const std::vector<CodeFunction>& functions() const { return m_functions; }
    const std::vector<AttachedMethod>& methods() const { return m_methods; }
    // nullptr when no file defines it.
    const CodeFunction* function(std::string_view name) const;
    // The function whose lines hold `line` of `file`; nullptr for none.
    const CodeFunction* functionAt(std::string_view file, int line) const;
    // The methods attached to the object of that name (case ignored, as the form's names are).
    std::vector<const AttachedMethod*> methodsOf(std::string_view object) const;
    // The functions of the same file that `function` calls, in the order of their first call,
    // followed each time by those that they call in turn; each once.
    std::vector<const CodeFunction*> callees(const CodeFunction& function) const;

    // Line `line` (from 1) of `file`, without its line break; empty past the end, or for a file
    // not embedded.
    std::string_view line(std::string_view file, int line) const;

private:
    struct File {
        std::string_view path;
        std::vector<std::string_view> lines;
    };
    const File* file(std::string_view path) const;
    void readFunctions(const File& file);
    void readMethods(const File& file);

    std::vector<File> m_files;
    std::vector<CodeFunction> m_functions;
    std::vector<AttachedMethod> m_methods;
};

} // namespace ddl
