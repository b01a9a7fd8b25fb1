# cmake -DSOURCE_DIR=... -P CheckDependencies.cmake
#
# Keeps the package list of scripts/setup.sh and the build's dependencies
# together: fails when a Debian package that cmake/VerdlesDependencies.cmake
# names is missing from the list, and when a CMake file of the tree looks
# for a dependency without going through that file's functions (so that no
# dependency escapes its table).

cmake_minimum_required(VERSION 3.20)
include(${SOURCE_DIR}/cmake/VerdlesDependencies.cmake)

# The words of the PACKAGES=( ... ) array of setup.sh, comments left out.
file(READ ${SOURCE_DIR}/scripts/setup.sh setup)
if(NOT setup MATCHES "\nPACKAGES=\\(([^)]*)\\)")
  message(FATAL_ERROR "scripts/setup.sh has no PACKAGES=( ... ) list")
endif()
string(REGEX REPLACE "#[^\n]*" "" listed "${CMAKE_MATCH_1}")
string(REGEX REPLACE "[ \t\n\\\\]+" ";" listed "${listed}")

set(problems "")
foreach(entry IN LISTS VERDLES_DEBIAN_PACKAGES)
  string(REGEX REPLACE "^([^=]+)=(.+)$" "\\1" name "${entry}")
  string(REGEX REPLACE "^([^=]+)=(.+)$" "\\2" packages "${entry}")
  separate_arguments(packages UNIX_COMMAND "${packages}")
  foreach(package IN LISTS packages)
    if(NOT package IN_LIST listed)
      string(APPEND problems "  ${package} (for ${name}) is not in the package list of scripts/setup.sh\n")
    endif()
  endforeach()
endforeach()

# Projects of their own, written as their users write them (the example
# applet, the install tests' consumers), and the package configuration file,
# which runs on a consumer's machine, look for what they need themselves.
set(own_projects examples/applet/ tests/install/consumer/ tests/install/finders/ tests/install/globals/
    cmake/VerdlesPanelConfig.cmake.in)
# Every folder of the tree but the build folders.
file(GLOB folders LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
set(cmake_files CMakeLists.txt)
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY ${SOURCE_DIR}/${folder} AND NOT folder MATCHES "^(build|\\.)")
    file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/CMakeLists.txt
         ${SOURCE_DIR}/${folder}/*.cmake ${SOURCE_DIR}/${folder}/*.cmake.in)
    list(APPEND cmake_files ${found})
  endif()
endforeach()
foreach(file IN LISTS cmake_files)
  if(file STREQUAL "cmake/VerdlesDependencies.cmake")
    continue()
  endif()
  set(own FALSE)
  foreach(project IN LISTS own_projects)
    string(FIND "${file}" "${project}" at)
    if(at EQUAL 0)
      set(own TRUE)
    endif()
  endforeach()
  if(own)
    continue()
  endif()
  file(READ ${SOURCE_DIR}/${file} text)
  string(REGEX REPLACE "#[^\n]*" "" text "${text}")
  string(TOLOWER "${text}" text)
  string(REGEX MATCHALL "(^|[^a-z0-9_])(find_package|find_program|find_library|find_path|find_file|pkg_check_modules|pkg_search_module)[ \t]*\\("
         calls "${text}")
  foreach(call IN LISTS calls)
    string(REGEX REPLACE "^[^a-z]*([a-z_]+).*" "\\1" command "${call}")
    string(APPEND problems "  ${file} calls ${command} directly: use verdles_find_package, "
           "verdles_pkg_check_modules or verdles_find_program (cmake/VerdlesDependencies.cmake)\n")
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "the build's dependencies and the package list of scripts/setup.sh differ:\n${problems}")
endif()
list(LENGTH VERDLES_DEBIAN_PACKAGES count)
message(STATUS "${count} dependencies, each with its Debian package in scripts/setup.sh")
