// XmlBuildLimits — the shape limits of XMLParser counted on what the parser
// actually builds, from inside its callbacks.
//
//   verdles::detail::XmlBuildLimits limits(context);   // before xmlCtxtReadMemory
//   xmlDocPtr doc = xmlCtxtReadMemory(context, ...);
//   if (limits.refused()) { ... limits.why() ... }
//
// A scan of the bytes cannot see what the parser adds or decodes on its own:
// attributes and namespace declarations defaulted by a DTD, markup inside
// an entity's replacement text, text in an encoding other than UTF-8. The
// callbacks see the element after all of that, with its attributes and the
// namespace declarations in scope counted by the parser itself, so the
// count cannot be blinded. Attribute-list declarations are refused outright:
// each default they declare is copied into every element of that name, and
// nothing this library reads declares one. The callbacks stop the parser at
// the first element past a limit.
//
// What the callbacks let through goes to libxml2's tree builder, or to the
// handler given instead (a reader that builds no tree); that handler's
// callbacks get the parser context, as the tree builder's do, and find
// their own state through Downstream().
#ifndef VERDLES_UTILS_INTERNAL_XMLBUILDLIMITS_H
#define VERDLES_UTILS_INTERNAL_XMLBUILDLIMITS_H

#include <libxml/parser.h>

#include <cstddef>
#include <string>

namespace verdles::detail {

class XmlBuildLimits {
public:
    // Installs the counting callbacks on `context` (its SAX handler is the
    // context's own copy); they stay for the context's life.
    explicit XmlBuildLimits(xmlParserCtxtPtr context);
    // The same, passing what the checks let through to `handler` (its
    // startElementNs, characters, reference, processingInstruction,
    // entityDecl and elementDecl; a null one drops the event) instead of
    // the tree builder; `state` is for Downstream().
    XmlBuildLimits(xmlParserCtxtPtr context, const xmlSAXHandler& handler, void* state);
    XmlBuildLimits(const XmlBuildLimits&) = delete;
    XmlBuildLimits& operator=(const XmlBuildLimits&) = delete;

    // True once a limit was passed; why() names it.
    bool refused() const { return !why_.empty(); }
    const std::string& why() const { return why_; }

    // Whether the names this document added to the dictionary, with
    // `more` still to come, stay within the limit.
    bool namesWithin(std::size_t more) const;

    // The `state` given with a handler, from inside one of its callbacks.
    static void* Downstream(void* context);

    // Whether any text the parser handed on was blanks only: without that,
    // no text node of the document is blank, and nothing needs removing.
    bool sawBlankText() const { return sawBlankText_; }

private:
    static XmlBuildLimits* of(void* context);
    static void onStartElement(void* context, const xmlChar* localname, const xmlChar* prefix,
                               const xmlChar* uri, int namespaceCount, const xmlChar** namespaces,
                               int attributeCount, int defaultedCount, const xmlChar** attributes);
    static void onCharacters(void* context, const xmlChar* text, int length);
    static void onReference(void* context, const xmlChar* name);
    static void onProcessingInstruction(void* context, const xmlChar* target, const xmlChar* data);
    static void onEntityDeclaration(void* context, const xmlChar* name, int type, const xmlChar* publicID,
                                    const xmlChar* systemID, xmlChar* content);
    static void onElementDeclaration(void* context, const xmlChar* name, int type,
                                     xmlElementContentPtr content);
    static void onAttributeDeclaration(void* context, const xmlChar* element, const xmlChar* name, int type,
                                       int def, const xmlChar* defaultValue, xmlEnumerationPtr tree);

    // Stops the parser (and any parser of an entity's content working for
    // it) with `why` as the reason.
    void refuse(void* context, std::string why);
    // Refuses once the names this document added to the dictionary pass
    // the limit; false then.
    bool withinNameLimit(void* context);

    // Where the events the checks let through go.
    static const xmlSAXHandler& next(const XmlBuildLimits* limits);

    const xmlSAXHandler* next_;
    void* state_ = nullptr;
    xmlDictPtr dictionary_;
    std::size_t namesBefore_;
    std::string why_;
    bool sawBlankText_ = false;
};

}  // namespace verdles::detail

#endif
