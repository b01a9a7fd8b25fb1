// XmlEventReader — a text read as the elements and texts a parsed document
// would hold, in document order, without building the document.
//
//   class Fields : public verdles::detail::XmlEventSink { ... };
//   Fields fields;
//   switch (verdles::detail::ReadEvents(text.data(), text.size(), fields)) {
//   case verdles::detail::EventRead::read: ... use what the sink kept ...
//   case verdles::detail::EventRead::refused: ... the text is not a document ...
//   case verdles::detail::EventRead::needsDocument: ... parse it (ParseDocument) and read that ...
//   }
//
// The same text goes through the same checks as ParseDocument (strict
// parsing, the input size, the shape scan and the limits counted in the
// parser's callbacks), so `refused` comes exactly for the texts that
// ParseDocument refuses. What a reader without a tree cannot follow
// exactly is left to the document: a document type declaration (entities,
// defaults), entity references, processing instructions, xml:space,
// encodings other than UTF-8, carriage returns (the parser's whitespace
// rules look at them), texts longer than the parser's largest text node,
// and documents whose names might pass the names limit only once the tree
// builder adds its own. The sink's events before such a stop are to be
// thrown away, and so are those of a refused text.
#ifndef VERDLES_UTILS_INTERNAL_XMLEVENTREADER_H
#define VERDLES_UTILS_INTERNAL_XMLEVENTREADER_H

#include <cstddef>

namespace verdles::detail {

class XmlEventSink {
public:
    // An element opens: `prefix` is null when it has none, `inNamespace`
    // whether its name is in a namespace (a default one included).
    virtual void startElement(const char* prefix, const char* localName, bool inNamespace) = 0;
    virtual void endElement() = 0;
    // The content of one text node or CDATA section of the open element,
    // each whole and once. Whitespace-only text nodes, which a parsed
    // document never keeps, never come.
    virtual void text(const char* data, std::size_t size) = 0;

protected:
    ~XmlEventSink() = default;
};

enum class EventRead { read, refused, needsDocument };

// Reads `size` bytes into `sink`. An exception from the sink stops the
// reading as refused (it never crosses the parser).
EventRead ReadEvents(const char* data, std::size_t size, XmlEventSink& sink);

}  // namespace verdles::detail

#endif
