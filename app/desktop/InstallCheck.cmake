# Installs the build in BUILD_DIR under a fresh PREFIX, as `cmake --install` does for a user,
# and checks that the program, its desktop entry and its icon stand in their places: the
# program in bin/ and runs, the entry valid by desktop-file-validate with its name, comment
# and one main category, the icon a scalable one of the hicolor theme under the name the entry gives.
# Run by ctest: cmake -DBUILD_DIR=... -DPREFIX=... -DWITH_UI=ON|OFF -P InstallCheck.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed:\n${output}")
endif()

set(program "${PREFIX}/bin/dropdownlist")
if(NOT EXISTS "${program}")
  message(FATAL_ERROR "no program at ${program}")
endif()
execute_process(COMMAND "${program}" --help RESULT_VARIABLE status OUTPUT_VARIABLE help)
if(NOT status EQUAL 0 OR NOT help MATCHES "Usage: dropdownlist")
  message(FATAL_ERROR "the installed program does not run: status ${status}\n${help}")
endif()

if(NOT WITH_UI)
  return()
endif()
set(entry "${PREFIX}/share/applications/dropdownlist.desktop")
set(icon "${PREFIX}/share/icons/hicolor/scalable/apps/dropdownlist.svg")
foreach(file IN ITEMS "${entry}" "${icon}")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

find_program(validate desktop-file-validate REQUIRED)
execute_process(COMMAND "${validate}" "${entry}" RESULT_VARIABLE status OUTPUT_VARIABLE report
                ERROR_VARIABLE report)
if(NOT status EQUAL 0 OR report MATCHES "error:")
  message(FATAL_ERROR "desktop-file-validate finds the entry wrong:\n${report}")
endif()

file(STRINGS "${entry}" lines)
foreach(wanted IN ITEMS "Name=DropDownList" "Exec=dropdownlist" "Icon=dropdownlist" "Type=Application")
  list(FIND lines "${wanted}" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "the entry lacks the line ${wanted}")
  endif()
endforeach()
# One main category, so that a desktop's menu lists the program once.
file(READ "${entry}" text)
string(REGEX MATCH "\nCategories=([^\n]*)" found "${text}")
set(categories "${CMAKE_MATCH_1}")
set(main 0)
foreach(category IN LISTS categories)
  if(category MATCHES "^(AudioVideo|Audio|Video|Development|Education|Game|Graphics|Network|Office|Science|Settings|System|Utility)$")
    math(EXPR main "${main} + 1")
  endif()
endforeach()
if(NOT main EQUAL 1)
  message(FATAL_ERROR "the entry has ${main} main categories, not one: ${categories}")
endif()
list(FILTER lines INCLUDE REGEX "^Comment=.+")
if(NOT lines)
  message(FATAL_ERROR "the entry has no Comment")
endif()

file(READ "${icon}" svg)
if(NOT svg MATCHES "<svg[^>]*xmlns=\"http://www.w3.org/2000/svg\"")
  message(FATAL_ERROR "the icon is not an SVG image")
endif()
