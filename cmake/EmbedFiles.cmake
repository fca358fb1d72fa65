# Files embedded in the program as string constants, byte for byte, so that it has their text
# wherever it runs: the shipped Lua methods, and the examples' source that the method source
# pane shows. Included, this file defines ddl_embed_files; run as a script (by the build), it
# writes the generated source:
#   cmake -DROOT=DIR -DFILES=A,B,... -DFUNCTION=NAME -DTYPE=TYPE -DINCLUDE=HEADER -DOUTPUT=FILE -P EmbedFiles.cmake
# FILES are paths from ROOT, separated by commas; each is named by that path in the output.
# FUNCTION returns std::span<const TYPE>, each TYPE made of {path, text}; INCLUDE, if given, is
# the header that declares them.

if(NOT CMAKE_SCRIPT_MODE_FILE)
  set(DDL_EMBED_FILES_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

  # ddl_embed_files(VARIABLE FUNCTION name TYPE type INCLUDE header COMMENT text GLOB patterns...)
  # Sets VARIABLE to the generated source, to be added to a library. The patterns are globbed
  # from the top of the source tree, again at each build.
  function(ddl_embed_files variable)
    cmake_parse_arguments(ARG "" "FUNCTION;TYPE;INCLUDE;COMMENT" "GLOB" ${ARGN})
    list(TRANSFORM ARG_GLOB PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE patterns)
    file(GLOB files CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${patterns})
    list(SORT files)
    list(TRANSFORM files PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE paths)
    list(JOIN files "," list)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/${ARG_FUNCTION}.cpp)
    add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -DFILES=${list}
                -DFUNCTION=${ARG_FUNCTION} -DTYPE=${ARG_TYPE} -DINCLUDE=${ARG_INCLUDE}
                -DOUTPUT=${output} -P ${DDL_EMBED_FILES_SCRIPT}
        DEPENDS ${paths} ${DDL_EMBED_FILES_SCRIPT}
        COMMENT "${ARG_COMMENT}"
        VERBATIM)
    set(${variable} ${output} PARENT_SCOPE)
  endfunction()
  return()
endif()

string(REPLACE "," ";" files "${FILES}")
set(declared "")
if(INCLUDE)
  set(declared "#include ${INCLUDE}\n\n")
endif()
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
file(WRITE "${OUTPUT}" "// Made at build time by cmake/EmbedFiles.cmake from the files it names; not to be edited.

${declared}#include <span>
#include <string_view>
#include <utility>

namespace ddl {

namespace {

${texts}
} // namespace

std::span<const ${TYPE}> ${FUNCTION}() {
    static const ${TYPE} files[] = {
${entries}    };
    return files;
}

} // namespace ddl
")
