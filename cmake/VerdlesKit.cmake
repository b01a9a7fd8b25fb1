# The applet developer kit.
#
# verdles_kit (exported as VerdlesPanel::Framework, libVerdlesPanelFramework.a)
# holds the objects of the utilities, the framework, the container client,
# the preferences client and the analytics records: the same objects that
# libVerdlesPanel.so is assembled from, without the panel. An applet is a
# MODULE (or SHARED) library that links it and defines GetMessageManager:
#
#   add_library(Greeter MODULE GreeterApplet.cpp)
#   target_link_libraries(Greeter PRIVATE VerdlesPanel::Framework)
#
# The usage requirements make such a library a self-contained applet:
#  - --undefined for the entry points: nothing in the applet's own code
#    refers to them, so without it the linker would leave them in the archive;
#  - a version script that exports the boundary's C names only
#    (cmake/VerdlesApplet.map): the archive's public classes have default
#    visibility, which would otherwise make them part of every applet;
#  - -Bsymbolic, so that the applet's references to its own globals (log
#    callback, handler maps, registry, gateway) bind inside it even beside a
#    library loaded with RTLD_GLOBAL that defines the same names.
# They apply to MODULE and SHARED consumers only: an applet's unit-test
# program links the same kit as a plain static library.
#
# verdles_simhost_kit (VerdlesPanel::SimHost, libVerdlesPanelSimHost.a) is the
# simulated host, for an applet's own in-process tests, on top of the kit.

set(VERDLES_KIT_SUBSYSTEMS verdles_utils verdles_framework verdles_container_client
    verdles_prefs verdles_analytics)
set(VERDLES_APPLET_MAP ${PROJECT_SOURCE_DIR}/cmake/VerdlesApplet.map)
# Where the installed version script lives, for the CMake package and the
# kit's .pc file.
set(VERDLES_APPLET_MAP_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/VerdlesPanel)

set(kit_objects "")
foreach(subsystem IN LISTS VERDLES_KIT_SUBSYSTEMS)
  list(APPEND kit_objects $<TARGET_OBJECTS:${subsystem}>)
endforeach()
add_library(verdles_kit STATIC ${kit_objects})
set_target_properties(verdles_kit PROPERTIES
  OUTPUT_NAME VerdlesPanelFramework EXPORT_NAME Framework
  VERDLES_BUNDLED_TARGETS "${VERDLES_KIT_SUBSYSTEMS}")
target_include_directories(verdles_kit INTERFACE
  $<BUILD_INTERFACE:${VERDLES_INCLUDE_ROOT}>
  $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_compile_features(verdles_kit INTERFACE cxx_std_17)
# The archive's own dependencies. Installed, they are the targets that the
# CMake package (cmake/VerdlesPanelConfig.cmake.in) finds them as: CMake's
# own modules for libxml2, zlib and boost.regex, and pkg-config under
# prefixes of the package's own for the rest, so that a consumer's own
# find_package(LibXml2) and the like, before or after, are left as they are.
foreach(module IN ITEMS LIBXML2=LibXml2::LibXml2 PLIST=PkgConfig::VerdlesPanel_PLIST
                        UTF8PROC=PkgConfig::VerdlesPanel_UTF8PROC UUID=PkgConfig::VerdlesPanel_UUID)
  string(REPLACE "=" ";" parts ${module})
  list(GET parts 0 built)
  list(GET parts 1 installed)
  target_link_libraries(verdles_kit INTERFACE
    "$<BUILD_INTERFACE:PkgConfig::${built}>" "$<INSTALL_INTERFACE:${installed}>")
endforeach()
target_link_libraries(verdles_kit INTERFACE ZLIB::ZLIB Boost::regex)

set(applet_link "$<OR:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,MODULE_LIBRARY>,$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>>")
set(applet_map "$<BUILD_INTERFACE:${VERDLES_APPLET_MAP}>$<INSTALL_INTERFACE:$<INSTALL_PREFIX>/${VERDLES_APPLET_MAP_INSTALL_DIR}/VerdlesApplet.map>")
set(VERDLES_APPLET_ENTRY_POINTS initialize processMessage finalize)
set(applet_options "")
foreach(entry IN LISTS VERDLES_APPLET_ENTRY_POINTS)
  list(APPEND applet_options "$<${applet_link}:LINKER:--undefined=${entry}>")
endforeach()
list(APPEND applet_options
  "$<${applet_link}:LINKER:--version-script=${applet_map}>"
  "$<${applet_link}:LINKER:-Bsymbolic>")
target_link_options(verdles_kit INTERFACE ${applet_options})
set_property(TARGET verdles_kit APPEND PROPERTY INTERFACE_LINK_DEPENDS
  $<BUILD_INTERFACE:${VERDLES_APPLET_MAP}>)

add_library(verdles_simhost_kit STATIC $<TARGET_OBJECTS:verdles_simhost>)
set_target_properties(verdles_simhost_kit PROPERTIES
  OUTPUT_NAME VerdlesPanelSimHost EXPORT_NAME SimHost VERDLES_BUNDLED_TARGETS verdles_simhost)
target_link_libraries(verdles_simhost_kit INTERFACE verdles_kit)
