# cmake -P script: builds the Debian packages of BUILD_DIR into WORK_DIR,
# checks what each holds and declares, then unpacks all three into a
# scratch root and builds, runs and validates the example applet project
# against the files found there.
include(${CMAKE_CURRENT_LIST_DIR}/BuildExample.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/VerdlesDependencies.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
# The API reference goes into the -dev package.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target docs RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "the API reference failed to build")
endif()
execute_process(COMMAND ${CMAKE_CPACK_COMMAND} -G DEB -B ${WORK_DIR}/packages
                        --config ${BUILD_DIR}/CPackConfig.cmake
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc)
  message(FATAL_ERROR "cpack failed: ${out}${err}")
endif()

# package|path every package must hold|field that must name a package
set(expected
  "libverdlespanel1|./usr/${LIBDIR}/libVerdlesPanel.so.1.0.0|Depends: .*libxml2"
  "libverdlespanel1|./usr/${LIBDIR}/libVerdlesPanel.so.1|"
  "libverdlespanel-dev|./usr/include/VerdlesPanel/VerdlesPanel.h|Depends: libverdlespanel1 \\(= "
  "libverdlespanel-dev|./usr/include/VerdlesPanel/framework/simhost/SimulatedHost.h|"
  "libverdlespanel-dev|./usr/${LIBDIR}/libVerdlesPanel.so|Depends: .*libxml2-dev"
  "libverdlespanel-dev|./usr/${LIBDIR}/libVerdlesPanelFramework.a|"
  "libverdlespanel-dev|./usr/${LIBDIR}/libVerdlesPanelSimHost.a|"
  "libverdlespanel-dev|./usr/${LIBDIR}/cmake/VerdlesPanel/VerdlesPanelConfig.cmake|"
  "libverdlespanel-dev|./usr/${LIBDIR}/pkgconfig/verdles-panel.pc|"
  "libverdlespanel-dev|./usr/${LIBDIR}/pkgconfig/verdles-panel-framework.pc|"
  "libverdlespanel-dev|./usr/share/VerdlesPanel/VerdlesApplet.map|"
  "libverdlespanel-dev|./usr/share/VerdlesPanel/examples/applet/CMakeLists.txt|"
  "verdles-host|./usr/bin/verdles-host|Depends: .*libstdc\\+\\+6"
  "verdles-host|./usr/share/man/man1/verdles-host.1.gz|"
  "verdles-host|./usr/share/verdles-host/examples/default-session.xml|"
  "verdles-host|./usr/${LIBDIR}/cmake/VerdlesPanel/VerdlesPanelHostTargets.cmake|"
  "libverdlespanel1|./usr/share/doc/libverdlespanel1/copyright|"
  "libverdlespanel1|./usr/share/doc/libverdlespanel1/changelog.gz|"
  "libverdlespanel-dev|./usr/share/doc/libverdlespanel-dev/copyright|"
  "libverdlespanel-dev|./usr/share/doc/libverdlespanel-dev/changelog.gz|"
  "verdles-host|./usr/share/doc/verdles-host/copyright|"
  "verdles-host|./usr/share/doc/verdles-host/changelog.gz|"
  "libverdlespanel-dev|./usr/share/doc/libverdlespanel-dev/README.md|"
  "libverdlespanel-dev|./usr/share/doc/libverdlespanel-dev/html/index.html|"
  "verdles-host|./usr/share/man/man5/verdles-scenario.5.gz|")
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
  if(NOT package STREQUAL "libverdlespanel1" AND contents MATCHES " ./usr/${LIBDIR}/libVerdlesPanel\\.so\\.1")
    message(FATAL_ERROR "${package} holds the runtime library")
  endif()
  execute_process(COMMAND dpkg-deb -x ${deb} ${root} RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR "dpkg-deb -x failed on ${deb}")
  endif()
endforeach()

# --- Debian's standard ----------------------------------------------------------------
# lintian accepts the packages with no error and no warning.
verdles_find_program(LINTIAN lintian REQUIRED FOR "the packages' check against Debian's standard")
file(GLOB debs ${WORK_DIR}/packages/*.deb)
execute_process(COMMAND ${LINTIAN} --fail-on error,warning --tag-display-limit 0 ${debs}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc)
  message(FATAL_ERROR "lintian finds errors or warnings:\n${out}${err}")
endif()
# No debugging information is shipped: the library and the tool keep theirs
# in -dbgsym packages, the archives have none.
foreach(shipped ${LIBDIR}/libVerdlesPanel.so.1 ${LIBDIR}/libVerdlesPanelFramework.a
        ${LIBDIR}/libVerdlesPanelSimHost.a bin/verdles-host)
  execute_process(COMMAND readelf -W -S ${root}/usr/${shipped} OUTPUT_VARIABLE sections)
  if(sections MATCHES "\\.debug_info")
    message(FATAL_ERROR "/usr/${shipped} carries debugging information")
  endif()
endforeach()
foreach(package libverdlespanel1 verdles-host)
  file(GLOB ddeb ${WORK_DIR}/packages/${package}-dbgsym_*.ddeb)
  if(NOT ddeb)
    message(FATAL_ERROR "no ${package}-dbgsym package")
  endif()
  execute_process(COMMAND dpkg-deb -c ${ddeb} OUTPUT_VARIABLE contents)
  if(NOT contents MATCHES "usr/lib/debug/\\.build-id/[0-9a-f][0-9a-f]/[0-9a-f]+\\.debug")
    message(FATAL_ERROR "${ddeb} holds no debugging information:\n${contents}")
  endif()
endforeach()
file(GLOB built ${WORK_DIR}/packages/*.deb ${WORK_DIR}/packages/*.ddeb)
foreach(file IN LISTS built)
  file(SIZE ${file} size)
  get_filename_component(name ${file} NAME)
  message("package ${name}: ${size} bytes")
endforeach()

build_example(${root}/usr ${WORK_DIR}/example)

# A new project as the unpacked tool writes it builds, passes its test and
# its scenario, and validates, against the unpacked packages.
set(project ${WORK_DIR}/Reminder)
execute_process(COMMAND ${root}/usr/bin/verdles-host new-applet Reminder ${project}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc)
  message(FATAL_ERROR "verdles-host new-applet failed:\n${out}${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${project} -B ${project}/build -DCMAKE_PREFIX_PATH=${root}/usr
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc)
  message(FATAL_ERROR "the new project does not configure:\n${out}${err}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${project}/build -j 2 RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(rc)
  message(FATAL_ERROR "the new project does not build:\n${out}${err}")
endif()
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${project}/build --output-on-failure
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc OR NOT out MATCHES "Reminder_test" OR NOT out MATCHES "Reminder_session" OR NOT out MATCHES "Reminder_validate")
  message(FATAL_ERROR "the new project's tests failed, or its scenario and validation did not run:\n${out}${err}")
endif()
