# cmake -P script: builds the Debian packages of BUILD_DIR into WORK_DIR,
# checks what each holds and declares, then unpacks all three into a
# scratch root and builds, runs and validates the example applet project
# against the files found there.
include(${CMAKE_CURRENT_LIST_DIR}/BuildExample.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} -G DEB -B ${WORK_DIR}/packages
                        --config ${BUILD_DIR}/CPackConfig.cmake
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc)
  message(FATAL_ERROR "cpack failed: ${out}${err}")
endif()

# package|path every package must hold|field that must name a package
set(expected
  "libverdlespanel1|./usr/lib/libVerdlesPanel.so.1.0.0|Depends: .*libxml2"
  "libverdlespanel1|./usr/lib/libVerdlesPanel.so.1|"
  "libverdlespanel-dev|./usr/include/VerdlesPanel/VerdlesPanel.h|Depends: libverdlespanel1 \\(= "
  "libverdlespanel-dev|./usr/include/VerdlesPanel/framework/simhost/SimulatedHost.h|"
  "libverdlespanel-dev|./usr/lib/libVerdlesPanel.so|Recommends: .*libxml2-dev"
  "libverdlespanel-dev|./usr/lib/libVerdlesPanelFramework.a|"
  "libverdlespanel-dev|./usr/lib/libVerdlesPanelSimHost.a|"
  "libverdlespanel-dev|./usr/lib/cmake/VerdlesPanel/VerdlesPanelConfig.cmake|"
  "libverdlespanel-dev|./usr/lib/pkgconfig/verdles-panel.pc|"
  "libverdlespanel-dev|./usr/lib/pkgconfig/verdles-panel-framework.pc|"
  "libverdlespanel-dev|./usr/share/VerdlesPanel/VerdlesApplet.map|"
  "libverdlespanel-dev|./usr/share/VerdlesPanel/examples/applet/CMakeLists.txt|"
  "verdles-host|./usr/bin/verdles-host|Depends: .*libstdc\\+\\+6"
  "verdles-host|./usr/share/man/man1/verdles-host.1.gz|"
  "verdles-host|./usr/share/verdles-host/examples/default-session.xml|"
  "verdles-host|./usr/lib/cmake/VerdlesPanel/VerdlesPanelHostTargets.cmake|")
set(root ${WORK_DIR}/root)
foreach(package libverdlespanel1 libverdlespanel-dev verdles-host)
  file(GLOB deb ${WORK_DIR}/packages/${package}_*.deb)
  if(NOT deb)
    message(FATAL_ERROR "no package ${package}")
  endif()
  execute_process(COMMAND dpkg-deb -c ${deb} OUTPUT_VARIABLE contents RESULT_VARIABLE rc)
  execute_process(COMMAND dpkg-deb -f ${deb} OUTPUT_VARIABLE fields)
  if(rc)
    message(FATAL_ERROR "dpkg-deb -c failed on ${deb}")
  endif()
  foreach(entry IN LISTS expected)
    string(REGEX MATCH "^([^|]*)\\|([^|]*)\\|(.*)$" parts "${entry}")
    set(owner "${CMAKE_MATCH_1}")
    set(path "${CMAKE_MATCH_2}")
    set(field "${CMAKE_MATCH_3}")
    if(NOT owner STREQUAL package)
      continue()
    endif()
    string(FIND "${contents}" " ${path}\n" at)
    if(at EQUAL -1 AND NOT contents MATCHES " ${path} -> ")
      message(FATAL_ERROR "${package} does not hold ${path}:\n${contents}")
    endif()
    if(field AND NOT fields MATCHES "${field}")
      message(FATAL_ERROR "${package} does not declare ${field}:\n${fields}")
    endif()
  endforeach()
  # The library and the tool live in their own packages only.
  if(NOT package STREQUAL "libverdlespanel1" AND contents MATCHES " ./usr/lib/libVerdlesPanel\\.so\\.1")
    message(FATAL_ERROR "${package} holds the runtime library")
  endif()
  execute_process(COMMAND dpkg-deb -x ${deb} ${root} RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR "dpkg-deb -x failed on ${deb}")
  endif()
endforeach()

build_example(${root}/usr ${WORK_DIR}/example)
