/*
 * Gives the fuzz targets one scratch directory per process, reads that yield an empty string when
 * opening fails, and a fatal report. The first call to scratchDirectory also redirects TMPDIR, so
 * it must come before code that looks up the temporary directory.
 */
#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace ddl::fuzz {

namespace {

class Scratch {
public:
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ddl-fuzz-XXXXXX").string();
        // mkdtemp replaces the six X characters inside pattern itself, so the string holds the
        // real path afterwards.
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a scratch directory");
        m_path = pattern;
        const std::filesystem::path temporary = m_path / "tmp";
        std::filesystem::create_directory(temporary);
        ::setenv("TMPDIR", temporary.c_str(), 1);
    }
    ~Scratch() {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

std::string escaped(std::string_view text) {
    std::string result;
    for (const char c : text) {
        // Where char is signed, byte 0xE9 would be negative and print as a cut-off \xFFFFF;
        // unsigned, it gives \xE9.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            result += c;
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", byte);
            result += code;
        }
    }
    return result;
}

} // namespace

const std::filesystem::path& scratchDirectory() {
    static const Scratch scratch;
    return scratch.path();
}

std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string listing(const std::filesystem::path& directory) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text;
}

void broken(std::string_view promise, std::string_view detail) {
    std::fprintf(stderr, "\n== broken promise: %s\n== %s\n", std::string(promise).c_str(),
                 escaped(detail).c_str());
    std::fflush(stderr);
    // abort runs no static destructors, so the scratch directory stays on disk after a broken
    // promise.
    std::abort();
}

} // namespace ddl::fuzz
