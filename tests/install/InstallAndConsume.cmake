# cmake -P script: install BUILD_DIR into WORK_DIR/prefix, then configure,
# build and run the consumer in SOURCE_DIR against it.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/VerdlesDependencies.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix
                RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "install failed: ${rc}")
endif()
set(flags "")
if(SANITIZE)
  set(flags "-fsanitize=address,undefined")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/build
                        -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix
                        "-DCMAKE_CXX_FLAGS=${flags}"
                RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "consumer configure failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "consumer build failed: ${rc}")
endif()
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
