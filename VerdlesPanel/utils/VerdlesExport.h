/* VerdlesExport.h — the one export macro of libVerdlesPanel.
 *
 * The library is built with hidden visibility; every public class and
 * function carries VERDLES_EXPORT. Safe to include from C and C++.
 *
 *   class VERDLES_EXPORT XMLParser { ... };
 *   VERDLES_EXPORT_C int initialize(const char*, InitializationStructure*);
 */
#ifndef VERDLES_EXPORT_H
#define VERDLES_EXPORT_H

#if defined(__GNUC__) || defined(__clang__)
/* Marks a class or function as part of the library's interface. */
#define VERDLES_EXPORT __attribute__((visibility("default")))
/* Lets the compiler check a printf-style format (argument `fmt`) against
   the arguments from `first` on. */
#define VERDLES_PRINTF(fmt, first) __attribute__((format(printf, fmt, first)))
#else
#define VERDLES_EXPORT
#define VERDLES_PRINTF(fmt, first)
#endif

#ifdef __cplusplus
/* C linkage for a declaration in C++, nothing in C. */
#define VERDLES_EXTERN_C extern "C"
#else
#define VERDLES_EXTERN_C
#endif

/* A function with C linkage and default visibility. */
#define VERDLES_EXPORT_C VERDLES_EXTERN_C VERDLES_EXPORT

#endif /* VERDLES_EXPORT_H */
