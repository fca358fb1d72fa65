# Writes a C++ source that holds the shipped Lua methods' texts, byte for byte, so that the
# program runs them from anywhere. Run as a script:
#   cmake -DROOT=DIR -DFILES=A,B,... -DOUTPUT=FILE -P EmbedLua.cmake
# FILES are paths from ROOT, separated by commas; each is named by that path in the output.
string(REPLACE "," ";" files "${FILES}")
set(entries "")
set(texts "")
set(index 0)
foreach(file IN LISTS files)
  file(READ "${ROOT}/${file}" hex HEX)
  # Every byte as a hexadecimal escape, so that no byte of the file can end the literal early.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
  string(REGEX REPLACE "((\\\\x[0-9a-f][0-9a-f]){32})" "\\1\"\n    \"" escaped "${escaped}")
  string(APPEND texts "constexpr char text${index}[] =\n    \"${escaped}\";\n")
  string(APPEND entries "        {\"${file}\", std::string_view(text${index}, sizeof text${index} - 1)},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE "${OUTPUT}" "// Made at build time by script/EmbedLua.cmake from the files it names; not to be edited.

#include <span>
#include <string_view>
#include <utility>

namespace ddl {

namespace {

${texts}
} // namespace

std::span<const std::pair<std::string_view, std::string_view>> shippedLuaFiles() {
    static const std::pair<std::string_view, std::string_view> files[] = {
${entries}    };
    return files;
}

} // namespace ddl
")
