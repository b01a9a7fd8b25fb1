# cmake -P script: builds the host of tests/install/globals against the
# installed library in PREFIX, as a position-independent and as a
# fixed-address executable, checks that both hold copies of the library's
# variables (so that the case is the one a host meets), and runs both.
include(${CMAKE_CURRENT_LIST_DIR}/ConsumerProject.cmake)
build_consumer_project("globals host" ${SOURCE_DIR} ${WORK_DIR} ${PREFIX})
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
