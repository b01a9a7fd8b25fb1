# cmake -P script: the ABI of the installed libVerdlesPanel.so.1 in PREFIX
# (libabigail's abidw, over the types of the installed public headers)
# against the baseline BASELINE kept in the tree. An incompatible change
# fails; a compatible one (an addition) passes with a note. With UPDATE=ON
# the baseline is written instead (scripts/update-abi.sh).
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/VerdlesDependencies.cmake)
verdles_find_program(ABIDW abidw REQUIRED FOR "the ABI check")
verdles_find_program(ABIDIFF abidiff REQUIRED FOR "the ABI check")
file(GLOB library ${PREFIX}/lib*/libVerdlesPanel.so.1 ${PREFIX}/lib*/*/libVerdlesPanel.so.1)
if(NOT library)
  message(FATAL_ERROR "no libVerdlesPanel.so.1 under ${PREFIX}")
endif()
list(GET library 0 library)
set(current ${WORK_DIR}/libVerdlesPanel.so.1.abi)
file(MAKE_DIRECTORY ${WORK_DIR})
# No source locations, paths or positional type ids: the text changes only
# when the interface does.
execute_process(COMMAND ${ABIDW} --no-show-locs --no-comp-dir-path --no-corpus-path --type-id-style hash
                        --headers-dir ${PREFIX}/include/VerdlesPanel --drop-private-types ${library}
                OUTPUT_FILE ${current} RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc)
  message(FATAL_ERROR "abidw failed on ${library}: ${err}")
endif()
if(UPDATE)
  file(COPY_FILE ${current} ${BASELINE})
  message("ABI baseline written: ${BASELINE}")
  return()
endif()
execute_process(COMMAND ${ABIDIFF} --no-show-locs ${BASELINE} ${current}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
# abidiff's status is a bit set: 1 error, 2 usage error, 4 a change, 8 an
# incompatible change.
if(NOT rc MATCHES "^[0-9]+$")
  message(FATAL_ERROR "abidiff failed: ${rc}\n${err}")
endif()
math(EXPR failed "${rc} & 11")
if(failed)
  message(FATAL_ERROR "libVerdlesPanel.so.1 is not compatible with ${BASELINE} (abidiff status ${rc}):\n"
                      "${out}${err}\nA deliberate change: bump the soname if it breaks, then run "
                      "scripts/update-abi.sh and commit the new baseline.")
endif()
if(rc)
  message("compatible ABI additions (scripts/update-abi.sh takes them into the baseline):\n${out}")
endif()
