# Compiler settings shared by every target of the project.

set(VERDLES_WARNINGS
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
  -Wcast-align -Wformat -Wformat-security -Wmissing-declarations -Werror)

if(VERDLES_BUILD_FUZZERS)
  # Fuzzing builds hunt crashes; clang's own warning set must not stop them.
  list(REMOVE_ITEM VERDLES_WARNINGS -Werror)
  set(VERDLES_SANITIZE ON)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(VERDLES_SANITIZE)
  set(VERDLES_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all
      -fno-omit-frame-pointer)
  add_compile_options(${VERDLES_SANITIZER_FLAGS})
  # The thread-local slots of our code in the thread's static TLS block:
  # LeakSanitizer's exit-time scan reads a thread's dynamic TLS blocks, and
  # crashes ("LeakSanitizer has encountered a fatal error") on the block of
  # a library that dlclose has unloaded. (A build without sanitizers keeps
  # the default model, which costs nothing on reload.)
  add_compile_options(-ftls-model=initial-exec)
  add_link_options(${VERDLES_SANITIZER_FLAGS})
  add_compile_definitions(VERDLES_SANITIZE=1)
endif()

# One include root for the project and its consumers: every header of ours
# is included as <VerdlesPanel/<subsystem>/<Header>.h>, which names the file
# from the repository root (the modules live under VerdlesPanel/). Installed,
# the public headers keep the same layout under include/.
set(VERDLES_SUBSYSTEM_DIRS utils framework container_client prefs analytics panel)
set(VERDLES_INCLUDE_ROOT ${PROJECT_SOURCE_DIR})
set(VERDLES_MODULE_ROOT ${PROJECT_SOURCE_DIR}/VerdlesPanel)

# Warnings as errors apply to our own code only: third-party headers come in
# through imported targets, which CMake marks as system include directories.
# GCC gives inline variables and the statics of inline functions the
# STB_GNU_UNIQUE binding, and one such exported symbol makes the dynamic
# loader mark the whole library as never to be unloaded: dlclose would keep
# it, and a host that loads it again would get the old state. The optimised
# build folds the constants that would be such symbols and emits none; the
# unoptimised sanitizer build is compiled without the binding. The test
# exported_symbols checks the library of both. (Only there: clang-tidy,
# which reads the optimised build's compile commands, knows no such flag.)
set(VERDLES_NO_UNIQUE "$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:GNU>,$<BOOL:${VERDLES_SANITIZE}>>")
function(verdles_target_defaults target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:${VERDLES_WARNINGS}>
    $<${VERDLES_NO_UNIQUE}:-fno-gnu-unique>
    $<$<COMPILE_LANGUAGE:C>:-Wall -Wextra -Wpedantic -Werror>)
endfunction()

# One static library per subsystem. Sources are compiled with VERDLES_BUILDING
# so that the export macro marks the public names for the shared library.
function(verdles_add_subsystem name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    # A subsystem whose sources have not been written yet.
    set(ARG_SOURCES ${PROJECT_SOURCE_DIR}/cmake/VerdlesPanelLibrary.c)
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${VERDLES_INCLUDE_ROOT}>)
  target_compile_definitions(${name} PRIVATE VERDLES_BUILDING=1)
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  verdles_target_defaults(${name})
endfunction()

# Environment for every test run: sanitizer failures and leaks are failures.
set(VERDLES_TEST_ENV
  "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1"
  "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
  "LSAN_OPTIONS=report_objects=1")

# Every *_test.cpp in the calling directory becomes one GoogleTest program
# linked with the given libraries.
function(verdles_add_tests)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(src IN LISTS tests)
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
    verdles_target_defaults(${name})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${VERDLES_TEST_ENV}" TIMEOUT 300)
  endforeach()
endfunction()
