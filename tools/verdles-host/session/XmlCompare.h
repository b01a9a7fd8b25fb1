// XmlCompare.h — replies and payloads compared by their XML content: the
// order of attributes and the whitespace between elements do not count,
// and a part is an element (with its attributes and children) found
// anywhere in the document. A text that is not XML is compared as text.
//
//   SameXml("<added count=\"1\" id=\"1\"/>", "<added id=\"1\" count=\"1\"/>");    // true
//   ContainsXml("<r><added id=\"1\" count=\"1\"/></r>", "<added id=\"1\"/>");    // true
#ifndef VERDLES_TOOLS_VERDLESHOST_SESSION_XMLCOMPARE_H
#define VERDLES_TOOLS_VERDLESHOST_SESSION_XMLCOMPARE_H

#include <string>

namespace VerdlesHost {

/* Whether both are the same XML document (or, when either is not XML, the
   same text). */
bool SameXml(const std::string& actual, const std::string& expected);

/* Whether `actual` holds `expected`: when `expected` is XML, an element of
   `actual` at any depth with its name, at least its attributes (same
   values) and, in their order, elements holding each of its children (a
   leaf's text equal); otherwise `expected` as a substring. */
bool ContainsXml(const std::string& actual, const std::string& expected);

}  // namespace VerdlesHost

#endif  // VERDLES_TOOLS_VERDLESHOST_SESSION_XMLCOMPARE_H
