// PropertyListShape — whether libplist can read a property list (XML or
// binary) in bounded stack, time and memory, decided by one linear pass
// over its bytes before libplist sees them.
//
//   switch (verdles::detail::CheckPropertyListShape(bytes, size)) {
//   case PropertyListShape::Readable: plist_from_memory(...); break;
//   case PropertyListShape::TooDeep: ...  // log, refuse
//   }
//
// libplist 2.2 reads and frees nested arrays and dictionaries recursively
// (about 100 bytes of stack per level for binary lists and 50 for XML,
// measured) and compares every binary object with each object on the path
// above it; it reads a shared binary object again for every reference to
// it, searches an XML dictionary's entries for every entry it adds, and
// replaces each character reference of an XML text by moving the rest of
// the text. The limits below keep all of that linear in the size of the
// list and within 8 KB of stack, far inside the smallest thread stack we
// allow for (256 KB); real lists (bundle Info.plist files, library images'
// embedded lists, the disk-image tool's report) stay far below every one.
//
// Not installed: for the file utilities' own sources only.
#ifndef VERDLES_UTILS_INTERNAL_PROPERTYLISTSHAPE_H
#define VERDLES_UTILS_INTERNAL_PROPERTYLISTSHAPE_H

#include <cstddef>

namespace verdles::detail {

// Arrays and dictionaries nested inside each other, the outermost included.
inline constexpr std::size_t kMaxPropertyListDepth = 64;
// Entries of one XML dictionary.
inline constexpr std::size_t kMaxPropertyListDictionaryEntries = 4096;
// Bytes moved while replacing the character references of an XML list:
// this many per byte of the list, plus kReferenceWorkAllowance.
inline constexpr std::size_t kReferenceWorkPerByte = 16;
inline constexpr std::size_t kReferenceWorkAllowance = std::size_t{16} * 1024 * 1024;
// A binary list whose objects refer to shared objects may expand, object by
// object as libplist reads it, to no more objects than it has room for
// references (its size over its reference size): a list that shares no
// arrays or dictionaries always fits, shared strings and numbers included.

enum class PropertyListShape {
    Readable,          // within every limit (it may still fail to parse)
    TooDeep,           // nested deeper than kMaxPropertyListDepth
    TooManyEntries,    // an XML dictionary beyond kMaxPropertyListDictionaryEntries
    CostlyReferences,  // character references beyond the reference work
    ExpandsTooFar,     // shared binary objects expand beyond that
    Unreadable,        // not a list this check can follow (libplist fails on
                       // it too, or it is no list we are ever given)
};

// The shape of the `size` bytes at `data`: binary when they start with
// "bplist", XML otherwise.
PropertyListShape CheckPropertyListShape(const char* data, std::size_t size);

}  // namespace verdles::detail

#endif
