# Every outside dependency the build looks for, with the Debian 12 package
# that provides it. The project's CMake files look for a dependency only
# through the three functions below, never with find_package,
# pkg_check_modules or find_program directly; a dependency that is not found
# is reported with its Debian package, and one that the table does not name
# stops the configuration. scripts/setup.sh installs every package named here
# (the test `dependencies`, cmake/CheckDependencies.cmake, checks both).
#
#   verdles_find_package(<Package> [REQUIRED] [FOR <use>] [<find_package arguments>...])
#   verdles_pkg_check_modules(<PREFIX> <module> [REQUIRED] [FOR <use>])
#       (an IMPORTED_TARGET PkgConfig::<PREFIX>)
#   verdles_find_program(<VARIABLE> <program> [REQUIRED] [FOR <use>] [NAMES <tried first>...])
#
# A dependency without REQUIRED is optional: when it is missing, the warning
# names its package and what goes without it (FOR).

# <what is looked for>=<Debian packages>, one per line: the CMake package,
# the pkg-config module or the program.
set(VERDLES_DEBIAN_PACKAGES
  # CMake packages
  "PkgConfig=pkg-config"
  "ZLIB=zlib1g-dev"
  "Boost=libboost-regex-dev"
  "Threads=libc6-dev"
  "GTest=libgtest-dev libgmock-dev"
  "benchmark=libbenchmark-dev"
  "CLI11=libcli11-dev"
  # pkg-config modules
  "libxml-2.0=libxml2-dev"
  "libplist-2.0=libplist-dev"
  "libutf8proc=libutf8proc-dev"
  "uuid=uuid-dev"
  "libsodium=libsodium-dev"
  "pugixml=libpugixml-dev"
  "libedit=libedit-dev"
  # programs
  "awk=mawk"
  "c++filt=binutils"
  "chromium=chromium"
  "clang-format=clang-format"
  "clang-tidy=clang-tidy"
  "run-clang-tidy=clang-tidy"
  "doxygen=doxygen"
  "dpkg-deb=dpkg"
  "pkg-config=pkg-config"
  "tmux=tmux"
  "valgrind=valgrind"
  "abidw=abigail-tools"
  "abidiff=abigail-tools"
  "lintian=lintian")

# The Debian packages of `name` in `out`; stops the configuration when the
# table names none.
function(verdles_debian_package_of name out)
  foreach(entry IN LISTS VERDLES_DEBIAN_PACKAGES)
    if(entry MATCHES "^([^=]+)=(.+)$" AND CMAKE_MATCH_1 STREQUAL name)
      set(${out} "${CMAKE_MATCH_2}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "cmake/VerdlesDependencies.cmake names no Debian package for '${name}': "
                      "add \"${name}=<package>\" to VERDLES_DEBIAN_PACKAGES there, and the package "
                      "to the list of scripts/setup.sh")
endfunction()

# Says that `name` (a `kind`) was not found, with its Debian package: stops
# the configuration when it is required, else warns.
function(verdles_report_missing name kind required use)
  verdles_debian_package_of(${name} packages)
  set(what "${kind} '${name}'")
  if(use)
    string(APPEND what " (for ${use})")
  endif()
  string(CONCAT text "${what} not found: install the Debian package ${packages} (scripts/setup.sh "
                "installs every package the project uses; or: apt-get install ${packages})")
  if(required)
    message(FATAL_ERROR "${text}")
  endif()
  message(WARNING "${text}; the build goes on without it")
endfunction()

# Macros, so that what find_package and pkg_check_modules set (variables
# included) is set in the caller's scope as if it had called them.
macro(verdles_find_package name)
  cmake_parse_arguments(_verdles_package "REQUIRED" "FOR" "" ${ARGN})
  verdles_debian_package_of(${name} _verdles_package_debian)
  find_package(${name} ${_verdles_package_UNPARSED_ARGUMENTS} QUIET)
  if(NOT ${name}_FOUND)
    verdles_report_missing(${name} "the CMake package" "${_verdles_package_REQUIRED}" "${_verdles_package_FOR}")
  endif()
endmacro()

macro(verdles_pkg_check_modules prefix module)
  cmake_parse_arguments(_verdles_module "REQUIRED" "FOR" "" ${ARGN})
  verdles_debian_package_of(${module} _verdles_module_debian)
  if(NOT PKG_CONFIG_FOUND)
    verdles_find_package(PkgConfig REQUIRED FOR "the pkg-config modules")
  endif()
  pkg_check_modules(${prefix} QUIET IMPORTED_TARGET ${module})
  if(NOT ${prefix}_FOUND)
    verdles_report_missing(${module} "the pkg-config module" "${_verdles_module_REQUIRED}" "${_verdles_module_FOR}")
  endif()
endmacro()

function(verdles_find_program variable program)
  cmake_parse_arguments(PARSE_ARGV 2 arg "REQUIRED" "FOR" "NAMES")
  verdles_debian_package_of(${program} packages)
  find_program(${variable} NAMES ${arg_NAMES} ${program})
  if(NOT ${variable})
    verdles_report_missing(${program} "the program" "${arg_REQUIRED}" "${arg_FOR}")
  endif()
endfunction()
