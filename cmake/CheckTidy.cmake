# cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DCLANG_TIDY=... -DRUN_CLANG_TIDY=... -DJOBS=N -P CheckTidy.cmake
#
# Runs clang-tidy (checks and options in .clang-tidy) on every file of the
# tree in BUILD_DIR's compile database, JOBS at a time, and fails on any
# finding, printing each one.

cmake_minimum_required(VERSION 3.20)

if(NOT EXISTS ${BUILD_DIR}/compile_commands.json)
  message(FATAL_ERROR "tidy: no ${BUILD_DIR}/compile_commands.json (configure with CMAKE_EXPORT_COMPILE_COMMANDS)")
endif()

# The tree's own files: sources generated into the build folder are not.
string(REGEX REPLACE "([][+.*?()^$|\\\\])" "\\\\\\1" source_re "${SOURCE_DIR}")
set(files_re "^${source_re}/(VerdlesPanel|tools|tests|bench|fuzz|examples|cmake)/")

execute_process(COMMAND ${RUN_CLANG_TIDY} -quiet -j ${JOBS} -clang-tidy-binary ${CLANG_TIDY} -p ${BUILD_DIR}
                        "${files_re}"
                WORKING_DIRECTORY ${SOURCE_DIR}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)

# run-clang-tidy prints each command before its output, in colour.
string(ASCII 27 escape)
string(REGEX REPLACE "${escape}\\[[0-9;]*m" "" out "${out}")
string(REGEX MATCHALL "[^\n]*${CLANG_TIDY} [^\n]*" invocations "${out}")
list(LENGTH invocations count)
string(REGEX REPLACE "[^\n]*${CLANG_TIDY} [^\n]*\n" "" report "${out}")
string(REGEX MATCHALL "[^\n]+:[0-9]+:[0-9]+: (error|warning): [^\n]*" findings "${report}")
list(REMOVE_DUPLICATES findings)
list(LENGTH findings found)

if(NOT status EQUAL 0 OR found GREATER 0)
  string(REGEX REPLACE "[0-9]+ warnings? (and [0-9]+ errors? )?generated\\.\n" "" err "${err}")
  message(NOTICE "${report}${err}")
  message(FATAL_ERROR "tidy: ${found} finding(s) in ${count} files; fix each, or silence it on its line "
                      "with the reason (// NOLINT(check): why)")
endif()
message(STATUS "tidy: ${count} files clean")
