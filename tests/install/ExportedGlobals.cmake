# cmake -P script: builds the host of tests/install/globals against the
# installed library in PREFIX, as a position-independent and as a
# fixed-address executable, checks that both hold copies of the library's
# variables (so that the case is the one a host meets), and runs both.
set(flags "")
if(SANITIZE)
  set(flags "-fsanitize=address,undefined")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}
                        -DCMAKE_PREFIX_PATH=${PREFIX} "-DCMAKE_CXX_FLAGS=${flags}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc)
  message(FATAL_ERROR "configure failed:\n${out}${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(rc)
  message(FATAL_ERROR "build failed:\n${out}${err}")
endif()
foreach(kind pie nopie)
  set(host ${WORK_DIR}/globals_host_${kind})
  execute_process(COMMAND readelf -W -r ${host} OUTPUT_VARIABLE relocations)
  foreach(variable kLogMessageFnPtr pelixUtilsLogMessageFnPtr pelixUtilsLogger)
    if(NOT relocations MATCHES "_COPY [^\n]* ${variable}")
      message(FATAL_ERROR "globals_host_${kind} holds no copy of ${variable}; the test would prove nothing")
    endif()
  endforeach()
  execute_process(COMMAND ${host} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message("${kind}: ${out}${err}")
  if(rc)
    message(FATAL_ERROR "globals_host_${kind} failed")
  endif()
endforeach()
