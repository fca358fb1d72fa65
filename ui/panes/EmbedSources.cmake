# Writes a C++ source that holds the texts of source files, byte for byte, so that the program
# can show the code it was built from. Run as a script:
#   cmake -DROOT=DIR -DFILES=A,B,... -DOUTPUT=FILE -P EmbedSources.cmake
# FILES are paths from ROOT, separated by commas; each is named by that path in the output.
string(REPLACE "," ";" files "${FILES}")
set(entries "")
set(texts "")
set(index 0)
foreach(file IN LISTS files)
  file(READ "${ROOT}/${file}" hex HEX)
  # Every byte as a hexadecimal escape: no byte of the file can end the literal early, and an
  # escape is always followed by the next one's backslash, so none runs on into a letter.
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
  # Lines of 32 bytes (128 characters of escapes), which the compiler joins into one literal.
  string(REGEX REPLACE "((\\\\x[0-9a-f][0-9a-f]){32})" "\\1\"\n    \"" escaped "${escaped}")
  string(APPEND texts "constexpr char text${index}[] =\n    \"${escaped}\";\n")
  string(APPEND entries "        {\"${file}\", std::string_view(text${index}, sizeof text${index} - 1)},\n")
  math(EXPR index "${index} + 1")
endforeach()
set(source "// Made at build time by ui/panes/EmbedSources.cmake from the files it names; not to be edited.

#include \"ui/panes/ExampleCode.h\"

namespace ddl {

namespace {

${texts}
} // namespace

std::span<const EmbeddedFile> embeddedExampleFiles() {
    static const EmbeddedFile files[] = {
${entries}    };
    return files;
}

} // namespace ddl
")
file(WRITE "${OUTPUT}" "${source}")
