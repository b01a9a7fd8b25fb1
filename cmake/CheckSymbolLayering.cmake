# cmake -DNM=... -DCXXFILT=... -DWORK_DIR=... -DARCHIVES="module=path;..." -P CheckSymbolLayering.cmake
#
# The layering at the level of the linker, which sees what the include test
# cannot (a function declared by hand, a definition moved upwards): reads
# each module's static archive with nm and fails on an undefined symbol of
# a module that only a module of the same or a higher layer defines. A
# symbol that the module defines itself, or that a lower layer defines, is
# fine; one that no module defines comes from a system library.
#
# The designed plug-in points, which the framework declares and the applet
# defines above it, are the exceptions:
#   GetMessageManager()  the applet's manager (PluginInterface.h)
#   kModuleName          the applet's module name in log lines
#
# The layers, lowest first; modules of one layer are peers and do not call
# each other: utils, framework, simhost (the simulated host on the
# framework), {container_client, prefs, analytics}, panel, tools.

cmake_minimum_required(VERSION 3.20)

set(rank_utils 10)
set(rank_framework 20)
set(rank_simhost 25)
set(rank_container_client 30)
set(rank_prefs 30)
set(rank_analytics 30)
set(rank_panel 40)
set(rank_tools 50)

# Mangled names of the plug-in points.
set(allowed _Z17GetMessageManagerv kModuleName)

set(modules "")
foreach(entry IN LISTS ARCHIVES)
  string(REGEX MATCH "^([a-z_]+)=(.+)$" pair "${entry}")
  if(NOT pair OR NOT DEFINED rank_${CMAKE_MATCH_1})
    message(FATAL_ERROR "symbol layering: '${entry}' is not module=archive of a known module")
  endif()
  set(module ${CMAKE_MATCH_1})
  set(archive_${module} ${CMAKE_MATCH_2})
  list(APPEND modules ${module})
endforeach()

# One pass of nm over each archive: the symbols it defines (any letter but
# U; weak definitions count, an inline function or template is defined
# wherever it is used), and per object file the symbols it leaves undefined.
foreach(module IN LISTS modules)
  execute_process(COMMAND ${NM} -g ${archive_${module}}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "symbol layering: ${NM} ${archive_${module}} failed: ${err}")
  endif()
  string(REPLACE "\n" ";" lines "${out}")
  set(object "")
  set(undefined_${module} "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ]+):$")
      set(object ${CMAKE_MATCH_1})
    elseif(line MATCHES "^ +U ([^ ]+)$")
      list(APPEND undefined_${module} "${object}|${CMAKE_MATCH_1}")
    elseif(line MATCHES "^[0-9a-f]+ [A-TV-Z] ([^ ]+)$")
      set(defined_by_${CMAKE_MATCH_1} "${defined_by_${CMAKE_MATCH_1}};${module}")
    endif()
  endforeach()
endforeach()

set(problems "")
foreach(module IN LISTS modules)
  foreach(reference IN LISTS undefined_${module})
    string(REGEX MATCH "^([^|]*)\\|(.*)$" _ "${reference}")
    set(object ${CMAKE_MATCH_1})
    set(symbol ${CMAKE_MATCH_2})
    if(symbol IN_LIST allowed OR NOT DEFINED defined_by_${symbol})
      continue()
    endif()
    set(lower_or_own FALSE)
    set(above "")
    foreach(definer IN LISTS defined_by_${symbol})
      if(definer STREQUAL module OR rank_${definer} LESS rank_${module})
        set(lower_or_own TRUE)
      else()
        list(APPEND above ${definer})
      endif()
    endforeach()
    if(NOT lower_or_own)
      list(REMOVE_DUPLICATES above)
      list(JOIN above ", " above)
      list(APPEND problems "${module} (${object}) uses ${symbol}, defined only in ${above}")
    endif()
  endforeach()
endforeach()

list(LENGTH modules count)
if(problems)
  list(LENGTH problems found)
  list(JOIN problems "\n" report)
  # The names as C++ writes them, beside nothing else (c++filt rewrites
  # only the mangled words of its input).
  if(CXXFILT)
    file(WRITE ${WORK_DIR}/symbol-layering.txt "${report}\n")
    execute_process(COMMAND ${CXXFILT} INPUT_FILE ${WORK_DIR}/symbol-layering.txt OUTPUT_VARIABLE report)
  endif()
  message(NOTICE "${report}")
  message(FATAL_ERROR "symbol layering: ${found} use(s) of a symbol from the same or a higher layer; "
                      "move the definition down, or the caller up")
endif()
message(STATUS "symbol layering: ${count} archives hold no upward link")
