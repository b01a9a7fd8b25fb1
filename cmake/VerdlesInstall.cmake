# Installation: the shared library, the public headers under
# include/VerdlesPanel/<subsystem>/, an umbrella header, a CMake package
# (VerdlesPanel::VerdlesPanel) and a pkg-config file.
include(CMakePackageConfigHelpers)

# Public headers are the .h files of the subsystem folders; headers under an
# internal/ folder are not installed.
set(VERDLES_PUBLIC_HEADERS "")
foreach(dir IN LISTS VERDLES_SUBSYSTEM_DIRS)
  file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.h)
  list(SORT headers)
  install(FILES ${headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/VerdlesPanel/${dir})
  foreach(h IN LISTS headers)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${h})
    list(APPEND VERDLES_PUBLIC_HEADERS ${rel})
  endforeach()
endforeach()
set_property(GLOBAL PROPERTY VERDLES_PUBLIC_HEADERS "${VERDLES_PUBLIC_HEADERS}")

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
  install(FILES ${forward} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/VerdlesPanel/${old_dir})
  list(APPEND moved_paths ${old})
endforeach()
set_property(GLOBAL PROPERTY VERDLES_MOVED_HEADERS "${moved_paths}")
set_property(GLOBAL PROPERTY VERDLES_MOVED_HEADER_PAIRS "${VERDLES_MOVED_HEADERS}")

set(VERDLES_UMBRELLA_INCLUDES "")
foreach(rel IN LISTS VERDLES_PUBLIC_HEADERS)
  string(APPEND VERDLES_UMBRELLA_INCLUDES "#include <VerdlesPanel/${rel}>\n")
endforeach()
configure_file(${PROJECT_SOURCE_DIR}/cmake/VerdlesPanel.h.in
               ${VERDLES_INCLUDE_ROOT}/VerdlesPanel/VerdlesPanel.h @ONLY)
install(FILES ${VERDLES_INCLUDE_ROOT}/VerdlesPanel/VerdlesPanel.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/VerdlesPanel)

install(TARGETS VerdlesPanel EXPORT VerdlesPanelTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(EXPORT VerdlesPanelTargets NAMESPACE VerdlesPanel::
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/VerdlesPanel)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VerdlesPanelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/VerdlesPanelConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/VerdlesPanel)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VerdlesPanelConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VerdlesPanelConfig.cmake
              ${PROJECT_BINARY_DIR}/VerdlesPanelConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/VerdlesPanel)

configure_file(${PROJECT_SOURCE_DIR}/cmake/verdles-panel.pc.in
               ${PROJECT_BINARY_DIR}/verdles-panel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/verdles-panel.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
