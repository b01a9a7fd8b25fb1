# Included by the cmake -P scripts that build a project of their own against
# an installed tree, as a consumer of the packages does. SANITIZE comes from
# the caller: the consumer is then built with the sanitizers the installed
# libraries were built with.
#
#   build_consumer_project(LABEL SOURCE WORK PREFIX [-Dcache=value ...])
#
# configures SOURCE into the build folder WORK (emptied first) with
# CMAKE_PREFIX_PATH=PREFIX and the extra arguments, builds it, and stops
# with the tool's output, named by LABEL, when either step fails.
function(build_consumer_project label source work prefix)
  set(flags "")
  if(SANITIZE)
    set(flags "-fsanitize=address,undefined")
  endif()
  file(REMOVE_RECURSE ${work})
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${source} -B ${work} -DCMAKE_PREFIX_PATH=${prefix}
                          "-DCMAKE_CXX_FLAGS=${flags}" ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc)
    message(FATAL_ERROR "${label}: configure failed:\n${out}${err}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${work} -j 2 RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(rc)
    message(FATAL_ERROR "${label}: build failed:\n${out}${err}")
  endif()
endfunction()
