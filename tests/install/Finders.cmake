# cmake -P script: configures, builds and runs tests/install/finders against
# the installed prefix PREFIX, with VerdlesPanel found first and last.
include(${CMAKE_CURRENT_LIST_DIR}/ConsumerProject.cmake)
foreach(first ON OFF)
  set(work ${WORK_DIR}/first-${first})
  build_consumer_project("VerdlesPanel first: ${first}" ${SOURCE_DIR} ${work} ${PREFIX} -DVERDLES_FIRST=${first})
  execute_process(COMMAND ${work}/finders_host RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc)
    message(FATAL_ERROR "finders_host (VerdlesPanel first: ${first}) failed:\n${out}${err}")
  endif()
endforeach()
