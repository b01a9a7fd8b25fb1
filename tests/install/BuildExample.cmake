# Included by the cmake -P scripts that check an installed tree: builds the
# example applet project found under PREFIX the way a developer does, runs
# its tests (unit test on the simulated host, scenario, validation) and
# checks what the built applet exports. SANITIZE and EXPORTS_SCRIPT come
# from the caller.
include(${CMAKE_CURRENT_LIST_DIR}/ConsumerProject.cmake)

function(build_example prefix work)
  set(source ${prefix}/share/VerdlesPanel/examples/applet)
  if(NOT EXISTS ${source}/CMakeLists.txt)
    message(FATAL_ERROR "no example applet project under ${prefix}")
  endif()
  build_consumer_project("example" ${source} ${work} ${prefix} -DCMAKE_BUILD_TYPE=RelWithDebInfo)
  execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${work} --output-on-failure
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  message("${out}${err}")
  if(rc OR NOT out MATCHES "greeter_session" OR NOT out MATCHES "greeter_validate")
    message(FATAL_ERROR "the example's tests failed, or the scenario and validation did not run")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DLIBRARY=${work}/Greeter.so -P ${EXPORTS_SCRIPT}
                  RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR "the example applet exports more than the boundary")
  endif()
endfunction()
