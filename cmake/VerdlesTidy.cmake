# The test `tidy`: clang-tidy, with the checks of .clang-tidy, over every
# C and C++ file of the tree that the build compiles (the compile database
# of this build), failing on any finding. It runs in the release
# configuration only: the sanitizer build compiles the same files.

if(VERDLES_BUILD_TESTS AND NOT VERDLES_SANITIZE)
  verdles_find_program(VERDLES_CLANG_TIDY clang-tidy REQUIRED FOR "the tidy test" NAMES clang-tidy-14)
  verdles_find_program(VERDLES_RUN_CLANG_TIDY run-clang-tidy REQUIRED FOR "the tidy test" NAMES run-clang-tidy-14)
  if(DEFINED ENV{VERDLES_JOBS})
    set(VERDLES_TIDY_JOBS $ENV{VERDLES_JOBS})
  else()
    cmake_host_system_information(RESULT VERDLES_TIDY_JOBS QUERY NUMBER_OF_LOGICAL_CORES)
  endif()
  add_test(NAME tidy
           COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DBUILD_DIR=${PROJECT_BINARY_DIR}
                   -DCLANG_TIDY=${VERDLES_CLANG_TIDY} -DRUN_CLANG_TIDY=${VERDLES_RUN_CLANG_TIDY}
                   -DJOBS=${VERDLES_TIDY_JOBS} -P ${PROJECT_SOURCE_DIR}/cmake/CheckTidy.cmake)
  set_tests_properties(tidy PROPERTIES TIMEOUT 1800 PROCESSORS ${VERDLES_TIDY_JOBS})
endif()
