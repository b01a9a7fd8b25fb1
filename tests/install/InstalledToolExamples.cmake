# cmake -P script: runs every example scenario installed under PREFIX with
# the installed tool and no plug-in argument, so the tool must find the
# installed panel library on its own; each scenario's expectations must hold.
file(GLOB scenarios ${PREFIX}/share/verdles-host/examples/*.xml)
if(NOT scenarios)
  message(FATAL_ERROR "no example scenario installed under ${PREFIX}/share/verdles-host/examples")
endif()
foreach(scenario IN LISTS scenarios)
  execute_process(COMMAND ${PREFIX}/bin/verdles-host --scenario ${scenario}
                  WORKING_DIRECTORY ${PREFIX}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc)
    message(FATAL_ERROR "installed verdles-host --scenario ${scenario} exited ${rc}:\n${out}${err}")
  endif()
endforeach()
