# cmake -DSOURCE_DIR=... -DTARGETS_FILE=... -P CheckLayering.cmake
#
# Reads every #include of the tree and fails when one
#  - goes against the order of the layers: utils <- framework <-
#    {container_client, prefs, analytics} <- panel <- tools <- tests, bench,
#    fuzz, examples (a folder may include its own headers and those of lower
#    layers; the three client subsystems are peers and include none of each
#    other's);
#  - names another module's internal/ header (tests/<module>/ may use its
#    module's);
#  - needs a library its target does not link: a file of a target may
#    include the headers of a target only when it is that target or among
#    the targets it links, directly or through others (TARGETS_FILE, written
#    by CMake, says what each target links);
#  - writes a project header other than as <VerdlesPanel/<subsystem>/...>
#    (the path of the header from the repository root),
#    or names one that does not exist.
# VerdlesPanel/framework/PluginInterface.h is the boundary with the host: plain C that
# includes only the C library. Every layer may include it (the utilities
# write to the host's log callback it defines), and it needs no library.

cmake_minimum_required(VERSION 3.20)
cmake_policy(SET CMP0057 NEW)

include(${TARGETS_FILE})

set(subsystems utils framework container_client prefs analytics panel)
set(rank_utils 1)
set(rank_framework 2)
set(rank_container_client 3)
set(rank_prefs 3)
set(rank_analytics 3)
set(rank_panel 4)
set(rank_tools 5)
foreach(top tests bench fuzz examples cmake)
  set(rank_${top} 6)
endforeach()
set(roots VerdlesPanel tools tests bench fuzz examples cmake)
set(boundary_header framework/PluginInterface.h)
set(umbrella_header VerdlesPanel.h)

set(problems "")

# The module of a file: the subsystem for VerdlesPanel/<subsystem>/..., else
# the top folder (tools, tests, ...).
function(module_of rel out)
  if(rel MATCHES "^VerdlesPanel/([^/]+)/")
    set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    string(REGEX MATCH "^[^/]+" top "${rel}")
    set(${out} ${top} PARENT_SCOPE)
  endif()
endfunction()

# --- what CMake declares ------------------------------------------------------

# Which targets compile each file, and which targets have sources in each
# folder.
foreach(target IN LISTS LAYERING_TARGETS)
  string(MAKE_C_IDENTIFIER ${target} tid)
  foreach(src IN LISTS LAYERING_SOURCES_${tid})
    file(RELATIVE_PATH rel ${SOURCE_DIR} ${src})
    string(REGEX MATCH "^[^/]+" root "${rel}")
    if(NOT root IN_LIST roots OR rel MATCHES "^\\.\\./")
      continue()  # generated in the build folder
    endif()
    string(MAKE_C_IDENTIFIER "${rel}" fid)
    list(APPEND owners_${fid} ${target})
    get_filename_component(folder ${rel} DIRECTORY)
    string(MAKE_C_IDENTIFIER "${folder}" did)
    if(NOT target IN_LIST folder_targets_${did})
      list(APPEND folder_targets_${did} ${target})
    endif()
  endforeach()
endforeach()

# The targets `target` links, directly or through others.
function(link_closure target out)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    string(MAKE_C_IDENTIFIER ${current} cid)
    foreach(lib IN LISTS LAYERING_LINKS_${cid})
      if(NOT lib IN_LIST seen)
        list(APPEND seen ${lib})
        list(APPEND queue ${lib})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

foreach(target IN LISTS LAYERING_TARGETS)
  string(MAKE_C_IDENTIFIER ${target} tid)
  link_closure(${target} closure)
  set(closure_${tid} ${closure})
  # Folders a quoted include is looked up in: the target's own include
  # folders and those its linked targets hand on, inside the source tree.
  set(dirs ${LAYERING_INCLUDES_${tid}})
  foreach(lib IN LISTS closure)
    string(MAKE_C_IDENTIFIER ${lib} lid)
    list(APPEND dirs ${LAYERING_INTERFACE_INCLUDES_${lid}})
  endforeach()
  set(include_dirs_${tid} "")
  foreach(dir IN LISTS dirs)
    string(FIND "${dir}/" "${SOURCE_DIR}/" at)
    if(at EQUAL 0 AND NOT dir STREQUAL SOURCE_DIR)
      list(APPEND include_dirs_${tid} ${dir})
    endif()
  endforeach()
endforeach()

# The targets a file belongs to: those that compile it, else (a header of a
# subsystem) the targets with sources in its folder or the nearest folder
# above it.
function(owners_of rel out)
  string(MAKE_C_IDENTIFIER "${rel}" fid)
  if(owners_${fid})
    set(${out} ${owners_${fid}} PARENT_SCOPE)
    return()
  endif()
  get_filename_component(folder ${rel} DIRECTORY)
  while(folder)
    string(MAKE_C_IDENTIFIER "${folder}" did)
    if(folder_targets_${did})
      set(${out} ${folder_targets_${did}} PARENT_SCOPE)
      return()
    endif()
    get_filename_component(folder ${folder} DIRECTORY)
  endwhile()
  set(${out} "" PARENT_SCOPE)
endfunction()

foreach(pair IN LISTS LAYERING_MOVED_HEADERS)
  string(REPLACE "=" ";" paths ${pair})
  list(GET paths 0 old)
  list(GET paths 1 new)
  string(MAKE_C_IDENTIFIER "${old}" mid)
  set(moved_${mid} ${new})
endforeach()

# --- the includes ---------------------------------------------------------------

# The #include lines of a file, as "<path>" or "\"path\"".
function(includes_of rel out)
  file(STRINGS ${SOURCE_DIR}/${rel} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  set(found "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"][^>\"]+[>\"])")
      list(APPEND found "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The file a quoted include of `rel` names, relative to SOURCE_DIR: beside
# `rel`, from the repository root, else in an include folder of its targets.
# Empty when not found.
function(resolve_quoted rel name owners out)
  get_filename_component(folder ${SOURCE_DIR}/${rel} DIRECTORY)
  set(candidates ${folder})
  # A quoted include that is not a neighbour names its path from the
  # repository root ("tools/verdles-host/session/SessionRunner.h").
  string(REGEX MATCH "^[^/]+" top "${name}")
  if(top IN_LIST roots AND NOT top STREQUAL "VerdlesPanel")
    list(APPEND candidates ${SOURCE_DIR})
  endif()
  foreach(target IN LISTS owners)
    string(MAKE_C_IDENTIFIER ${target} tid)
    list(APPEND candidates ${include_dirs_${tid}})
  endforeach()
  foreach(dir IN LISTS candidates)
    get_filename_component(path ${dir}/${name} ABSOLUTE)
    if(EXISTS ${path} AND NOT IS_DIRECTORY ${path})
      file(RELATIVE_PATH found ${SOURCE_DIR} ${path})
      set(${out} ${found} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# The project headers `rel` includes, itself and through the quoted
# neighbours it includes (and theirs), as "includer|header"; reports
# quoted includes that are not neighbours.
function(project_includes rel owners visited out)
  set(result "")
  includes_of(${rel} includes)
  module_of("${rel}" module)
  foreach(include IN LISTS includes)
    string(SUBSTRING "${include}" 1 -1 name)
    string(REGEX REPLACE "[>\"]$" "" name "${name}")
    if(include MATCHES "^<")
      if(name MATCHES "^VerdlesPanel/")
        list(APPEND result "${rel}|${name}")
      endif()
      continue()
    endif()
    resolve_quoted(${rel} "${name}" "${owners}" local)
    module_of("${local}" local_module)
    if(module IN_LIST subsystems)
      list(APPEND problems "${rel}: #include \"${name}\": a subsystem includes every project header as <VerdlesPanel/<subsystem>/...>")
    elseif(NOT local)
      list(APPEND problems "${rel}: #include \"${name}\": not found beside the file or in its target's include folders")
    elseif(local_module IN_LIST subsystems)
      list(APPEND problems "${rel}: #include \"${name}\": a project header is included as <${local}>")
    elseif(NOT local IN_LIST visited)
      list(APPEND visited ${local})
      project_includes(${local} "${owners}" "${visited}" more)
      list(APPEND result ${more})
    endif()
  endforeach()
  set(problems "${problems}" PARENT_SCOPE)
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# --- the check --------------------------------------------------------------------

set(files "")
foreach(root IN LISTS roots)
  if(IS_DIRECTORY ${SOURCE_DIR}/${root})
    file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${root}/*.h ${SOURCE_DIR}/${root}/*.c
         ${SOURCE_DIR}/${root}/*.cpp ${SOURCE_DIR}/${root}/*.h.in ${SOURCE_DIR}/${root}/*.cpp.in)
    list(APPEND files ${found})
  endif()
endforeach()
list(SORT files)

set(checked 0)
list(REMOVE_ITEM files VerdlesPanel/${umbrella_header})
foreach(rel IN LISTS files)
  math(EXPR checked "${checked} + 1")
  module_of("${rel}" module)
  set(tested_module "")
  if(module STREQUAL "tests" AND rel MATCHES "^tests/([^/]+)/")
    set(tested_module ${CMAKE_MATCH_1})
  endif()
  # A header outside the subsystems belongs to whichever sources include
  # it; it is checked through them.
  string(MAKE_C_IDENTIFIER "${rel}" fid)
  if(owners_${fid} OR module IN_LIST subsystems)
    owners_of(${rel} owners)
  else()
    set(owners "")
  endif()
  project_includes(${rel} "${owners}" "" includes)
  foreach(entry IN LISTS includes)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 includer)
    list(GET parts 1 name)
    set(where "${includer}: #include <${name}>")
    string(REGEX REPLACE "^VerdlesPanel/" "" header "${name}")
    if(rel STREQUAL "VerdlesPanel/${boundary_header}")
      list(APPEND problems "${where}: the boundary header includes only the C library")
      continue()
    endif()
    if(header STREQUAL umbrella_header)
      if(NOT rank_${module} EQUAL 6)
        list(APPEND problems "${where}: only tests, benchmarks, fuzzers and examples use the umbrella header")
      endif()
      continue()
    endif()
    string(MAKE_C_IDENTIFIER "${header}" mid)
    if(moved_${mid})
      set(header ${moved_${mid}})
    endif()
    string(REGEX MATCH "^[^/]+" header_module "${header}")
    if(NOT header_module IN_LIST subsystems OR NOT EXISTS ${SOURCE_DIR}/VerdlesPanel/${header})
      list(APPEND problems "${where}: no such project header")
      continue()
    endif()
    if(header STREQUAL boundary_header)
      continue()
    endif()
    if(NOT header_module STREQUAL module AND NOT rank_${header_module} LESS rank_${module})
      list(APPEND problems "${where}: against the order of the layers (${header_module} is not below ${module})")
    endif()
    if(header MATCHES "/internal/" AND NOT header_module STREQUAL module
       AND NOT header_module STREQUAL tested_module)
      list(APPEND problems "${where}: another module's internal header")
    endif()
    owners_of(VerdlesPanel/${header} header_owners)
    foreach(target IN LISTS owners)
      string(MAKE_C_IDENTIFIER ${target} tid)
      set(reachable ${target} ${closure_${tid}})
      set(declared FALSE)
      foreach(header_owner IN LISTS header_owners)
        if(header_owner IN_LIST reachable)
          set(declared TRUE)
        endif()
      endforeach()
      if(NOT declared)
        string(REPLACE ";" " or " wanted "${header_owners}")
        list(APPEND problems "${where}: target ${target} does not link ${wanted}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(problems)
  list(REMOVE_DUPLICATES problems)
  list(LENGTH problems count)
  string(REPLACE ";" "\n  " text "${problems}")
  message(FATAL_ERROR "layering: ${count} include(s) break the layering:\n  ${text}")
endif()
message(STATUS "layering: ${checked} files, every include in order")
