# Debian packages (cpack -G DEB), one per install component:
#   libverdlespanel1     runtime  the shared library
#   libverdlespanel-dev  dev      headers, the applet kit and simulated host
#                                 archives, the CMake package, the .pc files,
#                                 the applets' version script, the example
#                                 applet project
#   verdles-host         host     the host simulator, its man page and the
#                                 example scenarios
# The runtime and tool packages' library dependencies come from
# dpkg-shlibdeps, the runtime package declares its shlibs and has the
# ldconfig trigger (cmake/DebianFinish.cmake), and the debugging information
# of the library and the tool goes into -dbgsym packages. The -dev package
# depends on what its static kit links. Each package carries the copyright
# file and a changelog in /usr/share/doc/<package>/.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME verdles-panel)
set(CPACK_PACKAGE_VENDOR "VerdlesPanel developers")
set(CPACK_PACKAGE_CONTACT "VerdlesPanel developers <maintainers@verdles.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Content-panel applet library and its applet framework")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev host)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Not stripped by CPack: the -dbgsym packages take the debugging information
# out of the library and the tool; the archives lose theirs before packaging.
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(VERDLES_RUNTIME_PACKAGE libverdlespanel${PROJECT_VERSION_MAJOR})
configure_file(${PROJECT_SOURCE_DIR}/cmake/DebianFinish.cmake ${PROJECT_BINARY_DIR}/DebianFinish.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebianPrepare.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_BINARY_DIR}/DebianFinish.cmake)

# /usr/share/doc/<package>/: copyright and changelog (one entry per
# version, dated by the release; Debian's format, gzipped without a time
# stamp).
set(VERDLES_DEB_SOURCE verdles-panel)
set(VERDLES_DEB_DATE "Sat, 26 Dec 2026 00:00:00 +0000")
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
  COMMAND gzip -9nkf changelog
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/debian
  DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog
  VERBATIM)
add_custom_target(verdles_debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
foreach(entry IN ITEMS runtime=${VERDLES_RUNTIME_PACKAGE} dev=libverdlespanel-dev host=verdles-host)
  string(REPLACE "=" ";" parts ${entry})
  list(GET parts 0 component)
  list(GET parts 1 package)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${PROJECT_BINARY_DIR}/debian/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${VERDLES_RUNTIME_PACKAGE})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)  # for the package that holds a shared library
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "content-panel applet library loaded by the container host
 libVerdlesPanel.so.1 is the plug-in that the container's host process
 loads for one content panel. It holds the panel's logic, the applet
 framework and the container, preferences and analytics clients.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libverdlespanel-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS
    "${VERDLES_RUNTIME_PACKAGE} (= ${PROJECT_VERSION}), libxml2-dev, libplist-dev, libutf8proc-dev, uuid-dev, zlib1g-dev, libboost-regex-dev, pkg-config")
set(CPACK_DEBIAN_DEV_PACKAGE_RECOMMENDS "cmake")
set(CPACK_DEBIAN_DEV_PACKAGE_SUGGESTS "verdles-host, libgtest-dev")
set(CPACK_COMPONENT_DEV_DESCRIPTION
    "development files and applet kit for the content-panel library
 Headers, the CMake package (VerdlesPanel::VerdlesPanel,
 VerdlesPanel::Framework, VerdlesPanel::SimHost) and pkg-config files,
 the applet framework as a static archive from which an applet is built
 as a shared module, the simulated host for an applet's in-process
 tests, and an example applet project.")

set(CPACK_DEBIAN_HOST_PACKAGE_NAME verdles-host)
set(CPACK_DEBIAN_HOST_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_HOST_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_HOST_PACKAGE_SUGGESTS "${VERDLES_RUNTIME_PACKAGE}")
set(CPACK_COMPONENT_HOST_DESCRIPTION
    "host simulator that runs and checks applet plug-ins
 verdles-host loads an applet plug-in without the container, plays the
 host and its services, runs scenarios with expectations and checks the
 plug-in's boundary manners.")

include(CPack)
