# cmake -DSOURCE_DIR=... -DCLANG_FORMAT=... -P CheckFormat.cmake
#
# Fails when a C or C++ file of the tree is not laid out as .clang-format
# says, and names each one with the command that formats it.

cmake_minimum_required(VERSION 3.20)

set(files "")
foreach(root VerdlesPanel tools tests bench fuzz examples cmake)
  file(GLOB_RECURSE found ${SOURCE_DIR}/${root}/*.h ${SOURCE_DIR}/${root}/*.c ${SOURCE_DIR}/${root}/*.cpp
       ${SOURCE_DIR}/${root}/*.cpp.in)
  list(APPEND files ${found})
endforeach()
list(SORT files)

# One run over every file; clang-format names each place it would change.
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror --style=file ${files}
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE report)
set(unformatted "")
if(NOT status EQUAL 0)
  string(REPLACE ";" "," report "${report}")  # code lines in the report are not list separators
  string(REGEX MATCHALL "[^\n]+:[0-9]+:[0-9]+: error" places "${report}")
  foreach(place IN LISTS places)
    string(REGEX REPLACE ":[0-9]+:[0-9]+: error$" "" file "${place}")
    file(RELATIVE_PATH rel ${SOURCE_DIR} ${file})
    list(APPEND unformatted ${rel})
  endforeach()
  list(REMOVE_DUPLICATES unformatted)
  if(NOT unformatted)
    message(FATAL_ERROR "format: clang-format failed:\n${report}")
  endif()
endif()

if(unformatted)
  list(LENGTH unformatted count)
  string(REPLACE ";" " " names "${unformatted}")
  message(FATAL_ERROR "format: ${count} file(s) not formatted; run: clang-format -i ${names}")
endif()
list(LENGTH files count)
message(STATUS "format: ${count} files formatted")
