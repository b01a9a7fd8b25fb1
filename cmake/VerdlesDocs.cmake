# The API reference: `cmake --build <dir> --target docs` runs Doxygen over
# the public headers (the installed ones, the simulated host's included)
# into <dir>/docs/html. An undocumented public member is a warning, and a
# warning fails the target; the test api_reference builds it.
option(VERDLES_BUILD_DOCS "Provide the docs target (needs doxygen)" ON)
if(NOT VERDLES_BUILD_DOCS)
  return()
endif()
set(use "the docs target (or configure with -DVERDLES_BUILD_DOCS=OFF)")
verdles_find_program(VERDLES_DOXYGEN doxygen REQUIRED FOR "${use}")
verdles_find_program(VERDLES_AWK awk REQUIRED FOR "${use}")

get_property(public_headers GLOBAL PROPERTY VERDLES_PUBLIC_HEADERS)
get_property(simhost_headers GLOBAL PROPERTY VERDLES_SIMHOST_HEADERS)
set(doc_headers "")
foreach(rel IN LISTS public_headers simhost_headers)
  list(APPEND doc_headers ${VERDLES_MODULE_ROOT}/${rel})
endforeach()
string(REPLACE ";" " " VERDLES_DOCS_INPUT "${doc_headers}")
set(VERDLES_DOCS_OUTPUT ${PROJECT_BINARY_DIR}/docs)
configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${VERDLES_DOCS_OUTPUT}/Doxyfile @ONLY)
add_custom_target(docs
  COMMAND ${CMAKE_COMMAND} -E remove_directory ${VERDLES_DOCS_OUTPUT}/html
  COMMAND ${VERDLES_DOXYGEN} ${VERDLES_DOCS_OUTPUT}/Doxyfile
  WORKING_DIRECTORY ${VERDLES_DOCS_OUTPUT}
  DEPENDS ${doc_headers} ${PROJECT_SOURCE_DIR}/docs/doxygen-filter.awk
  COMMENT "API reference (Doxygen) in ${VERDLES_DOCS_OUTPUT}/html"
  VERBATIM)

# Built once, in the configuration without sanitizers.
if(VERDLES_BUILD_TESTS AND NOT VERDLES_SANITIZE)
  add_test(NAME api_reference
           COMMAND ${CMAKE_COMMAND} --build ${PROJECT_BINARY_DIR} --target docs)
  # debian_packages builds it too, into the same folder.
  set_tests_properties(api_reference PROPERTIES TIMEOUT 600 RESOURCE_LOCK api_reference_html)
endif()
