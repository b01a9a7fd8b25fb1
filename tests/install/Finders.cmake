# cmake -P script: configures, builds and runs tests/install/finders against
# the installed prefix PREFIX, with VerdlesPanel found first and last.
set(flags "")
if(SANITIZE)
  set(flags "-fsanitize=address,undefined")
endif()
foreach(first ON OFF)
  set(work ${WORK_DIR}/first-${first})
  file(REMOVE_RECURSE ${work})
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${work} -DCMAKE_PREFIX_PATH=${PREFIX}
                          -DVERDLES_FIRST=${first} "-DCMAKE_CXX_FLAGS=${flags}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc)
    message(FATAL_ERROR "configure (VerdlesPanel first: ${first}) failed:\n${out}${err}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${work} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(rc)
    message(FATAL_ERROR "build (VerdlesPanel first: ${first}) failed:\n${out}${err}")
  endif()
  execute_process(COMMAND ${work}/finders_host RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc)
    message(FATAL_ERROR "finders_host (VerdlesPanel first: ${first}) failed:\n${out}${err}")
  endif()
endforeach()
