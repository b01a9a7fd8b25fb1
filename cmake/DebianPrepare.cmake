# CPack pre-build script: the static archives of the staged files lose
# their debugging information (as Debian's own -dev packages ship them);
# the shared library and the tool keep theirs in the -dbgsym packages.
file(GLOB_RECURSE archives ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*.a)
foreach(archive IN LISTS archives)
  execute_process(COMMAND strip --strip-debug --enable-deterministic-archives ${archive} RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR "strip --strip-debug failed on ${archive}")
  endif()
endforeach()
