# Installation, in three components (the Debian packages of
# cmake/VerdlesPackaging.cmake):
#   runtime  lib/libVerdlesPanel.so.<version>
#   dev      the public headers under include/VerdlesPanel/<subsystem>/, the
#            umbrella header, the .so link, the applet kit and the simulated
#            host archives, the CMake package (VerdlesPanel::VerdlesPanel,
#            ::Framework, ::SimHost), the .pc files, the applets' version
#            script and the example applet project
#   host     bin/verdles-host, its man page and the example scenarios, and
#            the CMake file that names the tool (VerdlesPanel::verdles-host)
include(CMakePackageConfigHelpers)

# Installing never builds. cpack runs the preinstall target in the tree it
# packages, and the test debian_packages runs cpack while other tests run
# the library and the tool of that tree: with install depending on all, a
# stale target would be rebuilt (the library relinked) under their feet.
# Install with `cmake --install` after a build.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

set(VERDLES_CMAKE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/VerdlesPanel)
set(VERDLES_DATA_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/VerdlesPanel)

# Public headers are the .h files of the subsystem folders; headers under an
# internal/ folder are not installed.
set(VERDLES_PUBLIC_HEADERS "")
foreach(dir IN LISTS VERDLES_SUBSYSTEM_DIRS)
  file(GLOB headers CONFIGURE_DEPENDS ${VERDLES_MODULE_ROOT}/${dir}/*.h)
  list(SORT headers)
  install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/VerdlesPanel/${dir}
          COMPONENT dev)
  foreach(h IN LISTS headers)
    file(RELATIVE_PATH rel ${VERDLES_MODULE_ROOT} ${h})
    list(APPEND VERDLES_PUBLIC_HEADERS ${rel})
  endforeach()
endforeach()
set_property(GLOBAL PROPERTY VERDLES_PUBLIC_HEADERS "${VERDLES_PUBLIC_HEADERS}")

# The simulated host's header: public, but not part of the shared library,
# so not in the umbrella header.
set(VERDLES_SIMHOST_HEADERS framework/simhost/SimulatedHost.h)
install(FILES ${VERDLES_MODULE_ROOT}/framework/simhost/SimulatedHost.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/VerdlesPanel/framework/simhost COMPONENT dev)
set_property(GLOBAL PROPERTY VERDLES_SIMHOST_HEADERS "${VERDLES_SIMHOST_HEADERS}")

# Headers that moved to another subsystem stay installed under their old
# path too, as a header that includes the new one, so that code written
# against the old path keeps compiling. (old path=new path)
set(VERDLES_MOVED_HEADERS
  prefs/NotificationIconData.h=container_client/NotificationIconData.h
  prefs/TrayNotificationData.h=container_client/TrayNotificationData.h)
set(VERDLES_MOVED_HEADERS_ROOT ${PROJECT_BINARY_DIR}/moved-headers)
set(moved_paths "")
foreach(entry IN LISTS VERDLES_MOVED_HEADERS)
  string(REPLACE "=" ";" paths ${entry})
  list(GET paths 0 old)
  list(GET paths 1 new)
  set(forward ${VERDLES_MOVED_HEADERS_ROOT}/VerdlesPanel/${old})
  file(CONFIGURE OUTPUT ${forward} CONTENT
       "/* ${old} is now ${new}. */\n#include <VerdlesPanel/${new}>\n" @ONLY)
  get_filename_component(old_dir ${old} DIRECTORY)
  install(FILES ${forward} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/VerdlesPanel/${old_dir}
          COMPONENT dev)
  list(APPEND moved_paths ${old})
endforeach()
set_property(GLOBAL PROPERTY VERDLES_MOVED_HEADERS "${moved_paths}")
set_property(GLOBAL PROPERTY VERDLES_MOVED_HEADER_PAIRS "${VERDLES_MOVED_HEADERS}")

set(VERDLES_UMBRELLA_INCLUDES "")
foreach(rel IN LISTS VERDLES_PUBLIC_HEADERS)
  string(APPEND VERDLES_UMBRELLA_INCLUDES "#include <VerdlesPanel/${rel}>\n")
endforeach()
# The umbrella header is a file of the tree (VerdlesPanel/VerdlesPanel.h);
# the test umbrella_header compares it with the list made here, so that a new
# public header cannot be left out of it.
set(VERDLES_UMBRELLA_EXPECTED ${PROJECT_BINARY_DIR}/umbrella/VerdlesPanel.h)  # read by the test umbrella_header
configure_file(${PROJECT_SOURCE_DIR}/cmake/VerdlesPanel.h.in ${VERDLES_UMBRELLA_EXPECTED} @ONLY)
install(FILES ${VERDLES_MODULE_ROOT}/VerdlesPanel.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/VerdlesPanel COMPONENT dev)

# --- libraries and the CMake package ---------------------------------------------

install(TARGETS VerdlesPanel EXPORT VerdlesPanelTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
install(EXPORT VerdlesPanelTargets NAMESPACE VerdlesPanel::
        DESTINATION ${VERDLES_CMAKE_INSTALL_DIR} COMPONENT dev)

install(TARGETS verdles_kit verdles_simhost_kit EXPORT VerdlesPanelFrameworkTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(EXPORT VerdlesPanelFrameworkTargets NAMESPACE VerdlesPanel::
        DESTINATION ${VERDLES_CMAKE_INSTALL_DIR} COMPONENT dev)
install(FILES ${VERDLES_APPLET_MAP} DESTINATION ${VERDLES_APPLET_MAP_INSTALL_DIR} COMPONENT dev)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VerdlesPanelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/VerdlesPanelConfig.cmake
  INSTALL_DESTINATION ${VERDLES_CMAKE_INSTALL_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VerdlesPanelConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VerdlesPanelConfig.cmake
              ${PROJECT_BINARY_DIR}/VerdlesPanelConfigVersion.cmake
        DESTINATION ${VERDLES_CMAKE_INSTALL_DIR} COMPONENT dev)

# --- pkg-config ----------------------------------------------------------------------

# The .pc files find the prefix from their own folder (${pcfiledir} is
# <prefix>/<libdir>/pkgconfig), so an installed tree can be moved.
set(VERDLES_PC_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
string(REGEX REPLACE "[^/]+" ".." VERDLES_PC_TO_PREFIX ${VERDLES_PC_INSTALL_DIR})
foreach(pc verdles-panel verdles-panel-framework)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/${pc}.pc.in ${PROJECT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${pc}.pc DESTINATION ${VERDLES_PC_INSTALL_DIR} COMPONENT dev)
endforeach()

# --- the example applet project ------------------------------------------------------

install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/applet
        DESTINATION ${VERDLES_DATA_INSTALL_DIR}/examples COMPONENT dev)

# --- the developer's documentation ------------------------------------------------
# The README (the guide to writing an applet) and the API reference (the
# docs target's HTML, installed when it has been built: the package test
# builds it first) in the -dev package's documentation folder.
set(VERDLES_DEV_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/libverdlespanel-dev)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${VERDLES_DEV_DOC_DIR} COMPONENT dev)
install(DIRECTORY ${PROJECT_BINARY_DIR}/docs/html DESTINATION ${VERDLES_DEV_DOC_DIR} COMPONENT dev OPTIONAL)

# --- the host simulator ------------------------------------------------------------

if(TARGET verdles-host)
  install(TARGETS verdles-host EXPORT VerdlesPanelHostTargets
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT host)
  install(EXPORT VerdlesPanelHostTargets NAMESPACE VerdlesPanel::
          DESTINATION ${VERDLES_CMAKE_INSTALL_DIR} COMPONENT host)
  # The man pages (the tool's, and the scenario format's in section 5),
  # compressed as Debian installs man pages (-n: no name or time stamp, so
  # the same page gives the same file).
  set(man_pages "")
  foreach(page verdles-host.1 verdles-scenario.5)
    string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${page})
    configure_file(${PROJECT_SOURCE_DIR}/docs/${page}.in ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/man/${page}.gz
      COMMAND gzip -9nkf ${page}
      WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/man
      DEPENDS ${PROJECT_BINARY_DIR}/man/${page}
      VERBATIM)
    list(APPEND man_pages ${PROJECT_BINARY_DIR}/man/${page}.gz)
    install(FILES ${PROJECT_BINARY_DIR}/man/${page}.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT host)
  endforeach()
  add_custom_target(verdles_host_man ALL DEPENDS ${man_pages})
  # The scenarios of examples/ with the files they name, for runs against
  # an installed libVerdlesPanel.so (the applet project goes with dev).
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/
          DESTINATION ${CMAKE_INSTALL_DATADIR}/verdles-host/examples COMPONENT host
          PATTERN applet EXCLUDE)
endif()
