/*
 * Sits between the libxml2 parser and whatever consumes its events, and ends the parse once a
 * document grows past a limit. The constructor leaves a pointer to the object in the context's
 * `_private` and puts static callbacks into its SAX handler, so the object must stay alive and in
 * place while that context parses. Each callback finds the object again through of(), checks the
 * limits, and only then passes the event to the handler that next() selects. The first refusal is
 * kept in `why_`, which also makes later events stop the parser instead of being passed on.
 */
#include <VerdlesPanel/utils/internal/XmlBuildLimits.h>

#include <libxml/SAX2.h>
#include <libxml/dict.h>
#include <libxml/parserInternals.h>

#include <utility>

#include <VerdlesPanel/utils/XMLParser.h>
#include <VerdlesPanel/utils/internal/XmlInputLimits.h>

namespace verdles::detail {

namespace {

xmlParserCtxtPtr parserOf(void* context)
{
    return static_cast<xmlParserCtxtPtr>(context);
}

// "xml", "xmlns" and the XML namespace: every parse puts them in the
// dictionary before it reads the document.
constexpr std::size_t kParserOwnNames = 3;

// An empty run counts as blank, since the loop finds nothing against it.
bool isBlanks(const xmlChar* text, int length)
{
    for (int i = 0; i < length; ++i) {
        if (!IS_BLANK_CH(text[i])) {
            return false;
        }
    }
    return true;
}

std::string pastLimit(const char* what, std::size_t limit)
{
    return std::string("document exceeds a limit: ") + what + " (at most " + std::to_string(limit) + ")";
}

// libxml2's tree builder, where the events go unless a handler is given.
const xmlSAXHandler& treeBuilder()
{
    // Built once, on first use, and shared by every parse. Members not set here stay null. There
    // is no attributeDecl because onAttributeDeclaration passes nothing on.
    static const xmlSAXHandler builder = [] {
        xmlSAXHandler handler{};
        handler.startElementNs = xmlSAX2StartElementNs;
        handler.characters = xmlSAX2Characters;
        handler.reference = xmlSAX2Reference;
        handler.processingInstruction = xmlSAX2ProcessingInstruction;
        handler.entityDecl = xmlSAX2EntityDecl;
        handler.elementDecl = xmlSAX2ElementDecl;
        return handler;
    }();
    return builder;
}

}  // namespace

// `namesBefore_` is the baseline for counting names: what the dictionary already held plus the
// parser's own three. With an empty dictionary the baseline is 3, so a size of 5 later means the
// document added 2 names. The baseline must be taken before parsing starts, or names of the
// document itself would go uncounted.
XmlBuildLimits::XmlBuildLimits(xmlParserCtxtPtr context)
    : next_(&treeBuilder()),
      dictionary_(context->dict),
      namesBefore_(context->dict != nullptr
                       ? static_cast<std::size_t>(xmlDictSize(context->dict)) + kParserOwnNames
                       : 0)
{
    // libxml2 hands `_private` on to the parsers it starts for the content
    // of entities, so those report here too.
    context->_private = this;
    // Only these seven events are redirected; the handler's other members keep what the context
    // was set up with.
    xmlSAXHandler& sax = *context->sax;
    sax.startElementNs = onStartElement;
    sax.characters = onCharacters;
    sax.reference = onReference;
    sax.processingInstruction = onProcessingInstruction;
    sax.entityDecl = onEntityDeclaration;
    sax.elementDecl = onElementDeclaration;
    sax.attributeDecl = onAttributeDeclaration;
}

// The delegated constructor has already chosen the tree builder, so the body only replaces the
// target. The handler is kept by address and not copied: it has to outlive the parse, as does
// whatever `state` points to.
XmlBuildLimits::XmlBuildLimits(xmlParserCtxtPtr context, const xmlSAXHandler& handler, void* state)
    : XmlBuildLimits(context)
{
    next_ = &handler;
    state_ = state;
}

// Null when no XmlBuildLimits is attached to the context, and also when the tree-builder
// constructor was used, which leaves `state_` null.
void* XmlBuildLimits::Downstream(void* context)
{
    XmlBuildLimits* limits = of(context);
    return limits != nullptr ? limits->state_ : nullptr;
}

bool XmlBuildLimits::namesWithin(std::size_t more) const
{
    // Before the parser has added its own names the size can be below the baseline, so the
    // difference is held at zero instead of wrapping around.
    const std::size_t entries =
        dictionary_ != nullptr ? static_cast<std::size_t>(xmlDictSize(dictionary_)) : 0;
    const std::size_t added = entries > namesBefore_ ? entries - namesBefore_ : 0;
    // The first comparison has to come first: it keeps the unsigned subtraction in the second from
    // wrapping. With a limit of 10 and 8 names added, `more` may be 2 but not 3.
    return added <= PelixUtils::XMLParser::kMaxDistinctNames &&
           more <= PelixUtils::XMLParser::kMaxDistinctNames - added;
}

// Static and taking a pointer, so that a callback that finds no limits object still has somewhere
// to send its event.
const xmlSAXHandler& XmlBuildLimits::next(const XmlBuildLimits* limits)
{
    return limits != nullptr ? *limits->next_ : treeBuilder();
}

XmlBuildLimits* XmlBuildLimits::of(void* context)
{
    return static_cast<XmlBuildLimits*>(parserOf(context)->_private);
}

void XmlBuildLimits::refuse(void* context, std::string why)
{
    // The first reason wins; a later refusal, which may only follow from the first, does not
    // overwrite it.
    if (why_.empty()) {
        why_ = std::move(why);
    }
    xmlStopParser(parserOf(context));
}

bool XmlBuildLimits::withinNameLimit(void* context)
{
    // A refusal may have come from a parser working on an entity's content, and stopping that one
    // need not stop the parser that started it. Both share this object, so the next checked event
    // of the outer parser ends up here and stops it too.
    if (!why_.empty()) {
        xmlStopParser(parserOf(context));
        return false;
    }
    // Every name (and every very short text) the parser builds is kept
    // once in the dictionary; past a few tens of thousands of distinct
    // entries each lookup walks ever longer chains.
    const std::size_t entries =
        dictionary_ != nullptr ? static_cast<std::size_t>(xmlDictSize(dictionary_)) : 0;
    // Exactly the limit is still accepted; the refusal comes with the first name beyond it. The
    // comparison with the baseline comes first so that the subtraction cannot wrap.
    if (entries > namesBefore_ && entries - namesBefore_ > PelixUtils::XMLParser::kMaxDistinctNames) {
        refuse(context, pastLimit("too many distinct names", PelixUtils::XMLParser::kMaxDistinctNames));
        return false;
    }
    return true;
}

// Checks names, attributes, namespaces and then depth. Each refusal returns before the event is
// passed on, so the element that broke the limit never reaches the tree builder or other handler.
void XmlBuildLimits::onStartElement(void* context, const xmlChar* localname, const xmlChar* prefix,
                                    const xmlChar* uri, int namespaceCount, const xmlChar** namespaces,
                                    int attributeCount, int defaultedCount, const xmlChar** attributes)
{
    XmlBuildLimits* limits = of(context);
    if (limits != nullptr) {
        if (!limits->withinNameLimit(context)) {
            return;
        }
        const xmlParserCtxtPtr parser = parserOf(context);
        // The parser's own counts: attributes after defaulting, and every
        // namespace binding in scope (its stack holds prefix and URI).
        if (static_cast<std::size_t>(attributeCount) > PelixUtils::XMLParser::kMaxAttributesPerElement) {
            limits->refuse(context, pastLimit("too many attributes in one element",
                                              PelixUtils::XMLParser::kMaxAttributesPerElement));
            return;
        }
        // Each binding takes two stack entries, so `nsNr` of 10 means 5 namespaces in scope.
        if (static_cast<std::size_t>(parser->nsNr / 2) > PelixUtils::XMLParser::kMaxNamespacesInScope) {
            limits->refuse(context, pastLimit("too many namespace declarations in scope",
                                              PelixUtils::XMLParser::kMaxNamespacesInScope));
            return;
        }
        if (static_cast<std::size_t>(parser->nameNr) > PelixUtils::XMLParser::kMaxDepth) {
            limits->refuse(context, pastLimit("elements nested too deep", PelixUtils::XMLParser::kMaxDepth));
            return;
        }
    }
    if (next(limits).startElementNs != nullptr) {
        next(limits).startElementNs(context, localname, prefix, uri, namespaceCount, namespaces,
                                    attributeCount, defaultedCount, attributes);
    }
}

void XmlBuildLimits::onCharacters(void* context, const xmlChar* text, int length)
{
    XmlBuildLimits* limits = of(context);
    if ((limits == nullptr || limits->withinNameLimit(context)) && next(limits).characters != nullptr) {
        // The parser may deliver one text in several pieces, so a blank piece of a longer text
        // sets the flag as well. That errs on the harmless side: the flag may be set without a
        // blank node, but a blank node cannot arrive without setting it. Once set, the scan is
        // skipped.
        if (limits != nullptr && !limits->sawBlankText_ && isBlanks(text, length)) {
            limits->sawBlankText_ = true;
        }
        next(limits).characters(context, text, length);
    }
}

void XmlBuildLimits::onReference(void* context, const xmlChar* name)
{
    XmlBuildLimits* limits = of(context);
    if ((limits == nullptr || limits->withinNameLimit(context)) && next(limits).reference != nullptr) {
        next(limits).reference(context, name);
    }
}

void XmlBuildLimits::onProcessingInstruction(void* context, const xmlChar* target, const xmlChar* data)
{
    XmlBuildLimits* limits = of(context);
    if ((limits == nullptr || limits->withinNameLimit(context)) &&
        next(limits).processingInstruction != nullptr) {
        next(limits).processingInstruction(context, target, data);
    }
}

// The check comes before the event is passed on, so an entity whose text breaks the limits is
// never declared to the next handler.
void XmlBuildLimits::onEntityDeclaration(void* context, const xmlChar* name, int type,
                                         const xmlChar* publicID, const xmlChar* systemID, xmlChar* content)
{
    XmlBuildLimits* limits = of(context);
    if (limits != nullptr) {
        if (!limits->withinNameLimit(context)) {
            return;
        }
        // The replacement text is markup the parser reads where the entity
        // is referenced, character references already decoded: the same
        // shape limits hold for it.
        std::string why;
        // Only internal general entities are scanned, as it is their text that gets read as
        // document content. A less-than sign written as a character reference in the declaration
        // is already a real one here, so elements spelled that way are counted too. A length that
        // is not positive is passed as zero, so the cast cannot turn it into a huge size.
        if (content != nullptr && type == XML_INTERNAL_GENERAL_ENTITY &&
            !WithinShapeLimits(reinterpret_cast<const char*>(content),
                               xmlStrlen(content) > 0 ? static_cast<std::size_t>(xmlStrlen(content)) : 0,
                               why)) {
            limits->refuse(context, why);
            return;
        }
    }
    if (next(limits).entityDecl != nullptr) {
        next(limits).entityDecl(context, name, type, publicID, systemID, content);
    }
}

// `content` is not freed here, unlike the enumeration of an attribute-list declaration: the parser
// releases it itself when the callback has not taken it over.
void XmlBuildLimits::onElementDeclaration(void* context, const xmlChar* name, int type,
                                          xmlElementContentPtr content)
{
    XmlBuildLimits* limits = of(context);
    if ((limits == nullptr || limits->withinNameLimit(context)) && next(limits).elementDecl != nullptr) {
        next(limits).elementDecl(context, name, type, content);
    }
}

// Ends the parse whether or not a limits object is attached, and never passes the event on. The
// enumeration is released first so that both ways out are covered.
void XmlBuildLimits::onAttributeDeclaration(void* context, const xmlChar*, const xmlChar*, int, int,
                                            const xmlChar*, xmlEnumerationPtr tree)
{
    // The callback owns the enumeration of allowed values.
    if (tree != nullptr) {
        xmlFreeEnumeration(tree);
    }
    XmlBuildLimits* limits = of(context);
    if (limits != nullptr) {
        limits->refuse(context, "document refused: attribute-list declarations (<!ATTLIST>) are not read");
    } else {
        xmlStopParser(parserOf(context));
    }
}

}  // namespace verdles::detail
