/* An empty translation unit: CMake wants at least one source of its own for
   the shared library, which is assembled from the subsystem archives. */
typedef int verdles_empty_translation_unit;
