// XmlEncoding — a document in any encoding the parser would read, as UTF-8.
//
//   std::string utf8, why;
//   const verdles::detail::XmlText text = verdles::detail::AsUtf8Document(data, size, utf8, why);
//   if (text.data == nullptr) refuse(why);
//
// Everything that looks at the bytes of a document before the parser does
// (the shape scan) reads UTF-8, so a document in UTF-16, UTF-32, EBCDIC or
// any encoding its declaration names is converted first and then parsed as
// UTF-8 with its declaration ignored. UTF-8 and ASCII documents are used
// as they are, without a copy.
#ifndef VERDLES_UTILS_INTERNAL_XMLENCODING_H
#define VERDLES_UTILS_INTERNAL_XMLENCODING_H

#include <cstddef>
#include <string>

namespace verdles::detail {

struct XmlText {
    const char* data = nullptr;  // null when the text cannot be converted
    std::size_t size = 0;
    bool converted = false;  // the text is `utf8`, its declaration to be ignored
};

// The document as UTF-8: the bytes themselves, or their conversion stored
// in `utf8`. Null data, with the reason in `why`, for an encoding that
// cannot be converted or bytes invalid in it.
XmlText AsUtf8Document(const char* data, std::size_t size, std::string& utf8, std::string& why);

}  // namespace verdles::detail

#endif
