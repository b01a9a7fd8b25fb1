# cmake -P script: installs BUILD_DIR into WORK_DIR/prefix, builds, runs
# and validates the example applet project from there, loads it beside the
# installed panel library (TWO_APPLETS_TEST), and checks the
# installed .pc files: relocatable, the shared library's usable without
# any dependency's .pc, and the kit's enough to build an applet by hand.
include(${CMAKE_CURRENT_LIST_DIR}/BuildExample.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/VerdlesDependencies.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix} RESULT_VARIABLE rc
                OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "install failed: ${rc}")
endif()
foreach(installed bin/verdles-host share/man/man1/verdles-host.1.gz
        share/verdles-host/examples/default-session.xml ${LIBDIR}/libVerdlesPanelFramework.a
        ${LIBDIR}/libVerdlesPanelSimHost.a include/VerdlesPanel/framework/simhost/SimulatedHost.h)
  if(NOT EXISTS ${prefix}/${installed})
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()

build_example(${prefix} ${WORK_DIR}/example)

# The installed panel library and the example built from the prefix, in one
# process, and each unloaded and loaded again.
foreach(test IN ITEMS ${TWO_APPLETS_TEST} ${RELOAD_TEST})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PANEL_LIBRARY=${prefix}/${LIBDIR}/libVerdlesPanel.so.1
                          GREETER_LIBRARY=${WORK_DIR}/example/Greeter.so ${test}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc)
    message(FATAL_ERROR "the installed panel and the example built from the prefix (${test}):\n${out}${err}")
  endif()
endforeach()

# --- pkg-config -------------------------------------------------------------------------
verdles_find_program(PKG_CONFIG pkg-config REQUIRED FOR "the installed .pc files' checks")
set(pcdir ${prefix}/${LIBDIR}/pkgconfig)
# Only our own .pc files are visible: a consumer of the shared library needs
# no dependency's development files. The tree is moved after installing, and
# the .pc file finds the headers and the library where the tree is now.
file(RENAME ${prefix} ${WORK_DIR}/moved)
set(query ${CMAKE_COMMAND} -E env PKG_CONFIG_LIBDIR=${WORK_DIR}/moved/${LIBDIR}/pkgconfig ${PKG_CONFIG})
execute_process(COMMAND ${query} --cflags --libs verdles-panel
                RESULT_VARIABLE rc OUTPUT_VARIABLE pc ERROR_VARIABLE pcerr)
execute_process(COMMAND ${query} --variable=includedir verdles-panel
                OUTPUT_VARIABLE includedir OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${query} --variable=libdir verdles-panel
                OUTPUT_VARIABLE libdir OUTPUT_STRIP_TRAILING_WHITESPACE)
file(RENAME ${WORK_DIR}/moved ${prefix})
if(rc OR NOT pc MATCHES "-lVerdlesPanel")
  message(FATAL_ERROR "pkg-config verdles-panel: ${pc}${pcerr}")
endif()
get_filename_component(includedir ${includedir} REALPATH)
get_filename_component(libdir ${libdir} REALPATH)
if(NOT includedir STREQUAL "${WORK_DIR}/moved/include" OR NOT libdir STREQUAL "${WORK_DIR}/moved/${LIBDIR}")
  message(FATAL_ERROR "the moved tree's .pc file points at ${includedir} and ${libdir}")
endif()
# An applet built by hand from the kit's .pc file.
set(pcenv ${CMAKE_COMMAND} -E env "PKG_CONFIG_PATH=${pcdir}")
execute_process(COMMAND ${pcenv} ${PKG_CONFIG} --cflags --libs verdles-panel-framework
                OUTPUT_VARIABLE kit RESULT_VARIABLE rc OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${pcenv} ${PKG_CONFIG} --variable=applet_ldflags verdles-panel-framework
                OUTPUT_VARIABLE ldflags OUTPUT_STRIP_TRAILING_WHITESPACE)
if(rc OR NOT ldflags MATCHES "--version-script")
  message(FATAL_ERROR "pkg-config verdles-panel-framework: ${kit} / ${ldflags}")
endif()
separate_arguments(kit UNIX_COMMAND "${kit}")
separate_arguments(ldflags UNIX_COMMAND "${ldflags}")
set(sanitize "")
if(SANITIZE)
  set(sanitize -fsanitize=address,undefined)
endif()
execute_process(COMMAND c++ -std=c++17 -shared -fPIC ${sanitize}
                        ${prefix}/share/VerdlesPanel/examples/applet/GreeterApplet.cpp
                        -o ${WORK_DIR}/Greeter-pc.so ${kit} ${ldflags}
                RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "building an applet with the kit's .pc file failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -DLIBRARY=${WORK_DIR}/Greeter-pc.so -P ${EXPORTS_SCRIPT}
                RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the applet built with pkg-config exports more than the boundary")
endif()
