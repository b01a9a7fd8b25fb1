# Debian packages (cpack -G DEB), one per install component:
#   libverdlespanel1     runtime  the shared library
#   libverdlespanel-dev  dev      headers, the applet kit and simulated host
#                                 archives, the CMake package, the .pc files,
#                                 the applets' version script, the example
#                                 applet project
#   verdles-host         host     the host simulator, its man page and the
#                                 example scenarios
# The runtime and tool packages' library dependencies come from
# dpkg-shlibdeps. A consumer of the shared library needs none of the
# private libraries' -dev packages, so the -dev package only recommends
# them: the applet kit links them statically into each applet.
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
# Installed binaries without their debugging information (archives keep
# their symbol tables: CMake only runs ranlib on them).
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)

set(VERDLES_RUNTIME_PACKAGE libverdlespanel${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${VERDLES_RUNTIME_PACKAGE})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
    "VerdlesPanel content-panel applet library\n The shared library that the container host loads, with the applet framework and the container, preferences and analytics clients built in.")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME libverdlespanel-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${VERDLES_RUNTIME_PACKAGE} (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEV_PACKAGE_RECOMMENDS
    "libxml2-dev, libplist-dev, libutf8proc-dev, uuid-dev, zlib1g-dev, libboost-regex-dev, pkg-config, cmake")
set(CPACK_DEBIAN_DEV_PACKAGE_SUGGESTS "verdles-host, libgtest-dev")
set(CPACK_COMPONENT_DEV_DESCRIPTION
    "VerdlesPanel development files and applet developer kit\n Headers, the CMake package (VerdlesPanel::VerdlesPanel, VerdlesPanel::Framework, VerdlesPanel::SimHost) and pkg-config files, the framework as a static archive from which an applet is built as a shared module, the simulated host for an applet's in-process tests, and an example applet project.")

set(CPACK_DEBIAN_HOST_PACKAGE_NAME verdles-host)
set(CPACK_DEBIAN_HOST_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_HOST_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_HOST_PACKAGE_SUGGESTS "${VERDLES_RUNTIME_PACKAGE}")
set(CPACK_COMPONENT_HOST_DESCRIPTION
    "Host simulator for VerdlesPanel applets\n verdles-host loads an applet plug-in without the container, plays the host and its services, runs scenarios with expectations and checks the plug-in's boundary manners.")

include(CPack)
