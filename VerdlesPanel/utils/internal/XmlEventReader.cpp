/*
 * Reads XML through libxml2's SAX callbacks and hands element starts, element ends and text to a
 * sink without building a tree. ReadEvents turns away or defers some input before parsing, then
 * connects the callbacks of EventReading to a parser context. Characters collect in a run that the
 * next element, CDATA section or comment closes, which keeps text and elements in document order.
 * A callback that meets something needing the tree, or a sink that throws, stops the parser. The
 * sink may therefore have received events already when the answer is not EventRead::read.
 */
#include <VerdlesPanel/utils/internal/XmlEventReader.h>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <cstddef>
#include <cstring>
#include <string>

#include <VerdlesPanel/utils/XMLParser.h>
#include <VerdlesPanel/utils/internal/XmlBuildLimits.h>
#include <VerdlesPanel/utils/internal/XmlEncoding.h>
#include <VerdlesPanel/utils/internal/XmlErrorCapture.h>
#include <VerdlesPanel/utils/internal/XmlInputLimits.h>

namespace verdles::detail {

namespace {

bool isBlank(xmlChar c)
{
    return c == 0x20 || c == 0x09 || c == 0x0A || c == 0x0D;
}

bool allBlank(const xmlChar* text, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        if (!isBlank(text[i])) {
            return false;
        }
    }
    return true;
}

// The tree builder keeps in the dictionary some texts that reading without
// a tree never puts there: very short texts and attribute values, and
// runs of formatting blanks shorter than this.
constexpr std::size_t kShortestUnkeptText = 60;

std::size_t sizeOf(const xmlChar* begin, const xmlChar* end)
{
    return end > begin ? static_cast<std::size_t>(end - begin) : 0;
}

// One reading: the parser's callbacks and what they have seen so far.
class EventReading {
public:
    explicit EventReading(XmlEventSink& events) : sink(events) {}

    static void onStartElement(void* context, const xmlChar* localName, const xmlChar* prefix,
                               const xmlChar* uri, int, const xmlChar**, int attributeCount, int,
                               const xmlChar** attributes)
    {
        EventReading& reading = of(context);
        reading.guarded(context, [&] {
            reading.endTextRun();
            // Five pointers per attribute: name, prefix, URI, value, end.
            for (int i = 0; i < attributeCount; ++i) {
                const xmlChar* const* attribute = attributes + static_cast<std::ptrdiff_t>(i) * 5;
                if (xmlStrEqual(attribute[1], BAD_CAST "xml") &&
                    xmlStrEqual(attribute[0], BAD_CAST "space")) {
                    // xml:space can make blanks significant, while this reading drops
                    // whitespace-only runs, so the tree has to decide. The element's start is not
                    // reported.
                    reading.needDocument(context);
                    return;
                }
                // Values are delimited by two pointers, not by a NUL. A one-character value gives
                // a size of 1, below 60, and adds one to the count; a value of 60 bytes adds
                // nothing.
                if (sizeOf(attribute[3], attribute[4]) < kShortestUnkeptText) {
                    ++reading.namesOfTheTree;
                }
            }
            reading.sink.startElement(reinterpret_cast<const char*>(prefix),
                                      reinterpret_cast<const char*>(localName), uri != nullptr);
        });
    }

    static void onEndElement(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        EventReading& reading = of(context);
        reading.guarded(context, [&] {
            reading.endTextRun();
            reading.sink.endElement();
        });
    }

    // Characters delivered one after another form one text node.
    static void onCharacters(void* context, const xmlChar* text, int length)
    {
        EventReading& reading = of(context);
        reading.guarded(context, [&] {
            const std::size_t size = length > 0 ? static_cast<std::size_t>(length) : 0;
            // Only the first piece of a run opens it and is weighed for the name count. Pieces
            // "ab" and "cd" become the single text "abcd" and count once.
            if (!reading.inTextRun) {
                reading.inTextRun = true;
                reading.runIsBlank = true;
                reading.run.clear();
                if (size < kShortestUnkeptText) {
                    ++reading.namesOfTheTree;
                }
            }
            reading.runIsBlank = reading.runIsBlank && allBlank(text, size);
            reading.run.append(reinterpret_cast<const char*>(text), size);
        });
    }

    static void onCData(void* context, const xmlChar* text, int length)
    {
        EventReading& reading = of(context);
        reading.guarded(context, [&] {
            // A CDATA section is a text of its own, passed on even when blank. Text a, a section
            // holding b, then text c reach the sink as three texts.
            reading.endTextRun();
            reading.sink.text(reinterpret_cast<const char*>(text),
                              length > 0 ? static_cast<std::size_t>(length) : 0);
        });
    }

    static void onComment(void* context, const xmlChar*)
    {
        EventReading& reading = of(context);
        // A comment is not reported but still splits the text around it into two runs, as two
        // nodes in a tree would be.
        reading.guarded(context, [&] { reading.endTextRun(); });
    }

    // Serves both the internal and the external subset, so a document type declaration ends the
    // reading.
    static void onDeclaration(void* context, const xmlChar*, const xmlChar*, const xmlChar*)
    {
        of(context).needDocument(context);
    }

    static void onReference(void* context, const xmlChar*) { of(context).needDocument(context); }

    static void onInstruction(void* context, const xmlChar*, const xmlChar*)
    {
        of(context).needDocument(context);
    }

    bool failed = false;
    bool needsDocument = false;
    std::size_t namesOfTheTree = 0;  // at most this many more names with a tree

private:
    static EventReading& of(void* context)
    {
        // The pointer is the reading that ReadEvents gave to XmlBuildLimits, hence the exact cast
        // back from void.
        return *static_cast<EventReading*>(XmlBuildLimits::Downstream(context));
    }

    // An exception never crosses the parser: it stops the reading.
    template <typename Step>
    void guarded(void* context, Step step) noexcept
    {
        // Callbacks that still arrive after a stop are ignored, so the sink sees nothing past that
        // point.
        if (failed || needsDocument) {
            return;
        }
        try {
            step();
        } catch (...) {
            failed = true;
            xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
        }
    }

    void needDocument(void* context)
    {
        needsDocument = true;
        xmlStopParser(static_cast<xmlParserCtxtPtr>(context));
    }

    void endTextRun()
    {
        // The flag is cleared before the sink is called, and run keeps its bytes until the next
        // run starts. In well-formed text the enclosing end tag closes the last run, so nothing is
        // left over after the parse.
        if (inTextRun) {
            inTextRun = false;
            if (!runIsBlank) {
                sink.text(run.data(), run.size());
            }
        }
    }

    XmlEventSink& sink;
    std::string run;  // the text node being read
    bool inTextRun = false;
    bool runIsBlank = true;
};

// The options of ParseDocument's strict parse, but for the whitespace
// heuristic: without a tree it would keep every blank, so the reading
// drops whitespace-only text nodes itself, as ParseDocument does.
constexpr int kOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_COMPACT;

}  // namespace

EventRead ReadEvents(const char* data, std::size_t size, XmlEventSink& sink)
{
    if (size > PelixUtils::XMLParser::kMaxInputBytes) {
        return EventRead::refused;
    }
    std::string converted;
    std::string why;
    const XmlText text = AsUtf8Document(data, size, converted, why);
    if (text.data == nullptr) {
        return EventRead::refused;
    }
    // Decided before parsing, so the sink has seen nothing yet. The length bound covers the whole
    // text, so no single text node can exceed it, and it keeps the later cast of the size to int
    // in range.
    if (text.converted || text.size > XML_MAX_TEXT_LENGTH ||
        std::memchr(text.data, '\r', text.size) != nullptr) {
        return EventRead::needsDocument;
    }
    if (!WithinShapeLimits(text.data, text.size, why)) {
        return EventRead::refused;
    }
    // Declared ahead of the parser context so that libxml2's messages are caught from its creation
    // on. They are not read here: the outcome alone is returned.
    XmlErrorCapture capture;
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (context == nullptr) {
        return EventRead::refused;
    }
    EventReading reading(sink);
    xmlSAXHandler next{};
    // Handlers placed in this table are passed to XmlBuildLimits, while the others are written
    // straight into the parser's own table below.
    next.startElementNs = EventReading::onStartElement;
    next.characters = EventReading::onCharacters;
    next.reference = EventReading::onReference;
    next.processingInstruction = EventReading::onInstruction;
    const XmlBuildLimits limits(context, next, &reading);
    xmlSAXHandler& sax = *context->sax;
    // Blanks the parser reports as ignorable take the same path as other characters, so that a run
    // is judged blank or not as a whole.
    sax.ignorableWhitespace = sax.characters;
    sax.endElementNs = EventReading::onEndElement;
    sax.cdataBlock = EventReading::onCData;
    sax.comment = EventReading::onComment;
    sax.internalSubset = EventReading::onDeclaration;
    sax.externalSubset = EventReading::onDeclaration;
    // The default startDocument handler creates the document, so clearing it leaves the parser
    // without a tree to fill.
    sax.startDocument = nullptr;
    sax.endDocument = nullptr;
    xmlDocPtr doc =
        xmlCtxtReadMemory(context, text.data, static_cast<int>(text.size), nullptr, nullptr, kOptions);
    // Both results are taken before the context is freed.
    const bool wellFormed = context->wellFormed != 0 && context->nsWellFormed != 0;
    const bool namesWithin = limits.namesWithin(reading.namesOfTheTree);
    xmlFreeDoc(doc);  // none is built
    xmlFreeParserCtxt(context);
    // The order of these tests matters. A deliberate stop leaves the text half read, so
    // needsDocument is tested before well-formedness, and a failure or an exceeded limit outranks
    // both.
    if (reading.failed || limits.refused()) {
        return EventRead::refused;
    }
    if (reading.needsDocument) {
        return EventRead::needsDocument;
    }
    if (!wellFormed) {
        return EventRead::refused;
    }
    // The tree would add up to namesOfTheTree more names. When that estimate passes the limit, the
    // tree parse settles the matter instead of a refusal here.
    return namesWithin ? EventRead::read : EventRead::needsDocument;
}

}  // namespace verdles::detail
