# cmake -P script: install BUILD_DIR into WORK_DIR/prefix, then configure,
# build and run the consumer in SOURCE_DIR against it.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/VerdlesDependencies.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/ConsumerProject.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix
                RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "install failed: ${rc}")
endif()
build_consumer_project("consumer" ${SOURCE_DIR} ${WORK_DIR}/build ${WORK_DIR}/prefix)
execute_process(COMMAND ${WORK_DIR}/build/verdles_consumer RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(rc)
  message(FATAL_ERROR "consumer failed: ${rc}")
endif()
# pkg-config finds the installed library too.
verdles_find_program(PKG_CONFIG pkg-config FOR "the pkg-config check of the installed library")
if(PKG_CONFIG)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${WORK_DIR}/prefix/${LIBDIR}/pkgconfig
                          ${PKG_CONFIG} --libs --cflags verdles-panel
                  RESULT_VARIABLE rc OUTPUT_VARIABLE pc)
  if(rc OR NOT pc MATCHES "-lVerdlesPanel")
    message(FATAL_ERROR "pkg-config cannot find verdles-panel: ${pc}")
  endif()
endif()
