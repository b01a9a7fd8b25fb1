/*
 * Holds one libxml2 document per parser and offers XPath queries, reads, edits and saving on it,
 * with nodes and node lists passed to callers as void pointers. An init method must load the
 * document before queries can run, and it is not replaced afterwards. Query methods share
 * Impl::evaluate, which collects the matching nodes. Impl owns the document, the lists and a
 * second, holder document for nodes that have no parent. Deleted nodes move to that holder instead
 * of being freed, so their pointers last as long as the parser.
 */
#include <VerdlesPanel/utils/XMLParser.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <VerdlesPanel/utils/UtilsLog.h>
#include <VerdlesPanel/utils/internal/LogForwarding.h>
#include <VerdlesPanel/utils/internal/XPathCache.h>
#include <VerdlesPanel/utils/internal/XmlErrorCapture.h>
#include <VerdlesPanel/utils/platform/PlatformServices.h>

// Every line of this file goes to the parser's own logger (null: globals).
#define XML_LOG(level, ...) PELIX_UTILS_LOG(logger, level, "XMLParser", __VA_ARGS__)

namespace PelixUtils {

namespace {

// Borrows the string's buffer: the result is good only while text lives unchanged, and libxml2
// calls without a length stop at the first zero byte.
const xmlChar* asXml(const std::string& text)
{
    return reinterpret_cast<const xmlChar*>(text.c_str());
}

// Takes over a string allocated by libxml2 and frees it, so the caller must not use the pointer
// again. Null gives an empty string.
std::string takeXmlString(xmlChar* text)
{
    std::string result = text != nullptr ? reinterpret_cast<const char*>(text) : "";
    xmlFree(text);
    return result;
}

// call_once lets parsers be constructed on several threads while the library is initialised a
// single time. The Impl constructor calls this before its other libxml2 work.
void initLibxmlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

// libxml2 gives text and comment nodes fixed names such as "text" and "comment", so a non-null
// name does not prove that the document wrote one. The kind has to decide.
bool isNamelessKind(xmlNodePtr node)
{
    switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
    case XML_PI_NODE:
    case XML_ENTITY_REF_NODE:
        return false;
    default:
        return true;
    }
}

// The name as written: prefix included; empty for text, comments and the
// document node.
std::string qualifiedName(xmlNodePtr node)
{
    if (isNamelessKind(node) || node->name == nullptr) {
        return std::string();
    }
    std::string name;
    // A node in a default namespace has a namespace with a null prefix and keeps its bare name.
    // Element b with prefix a gives "a:b"; under a default namespace it gives "b".
    if ((node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE) && node->ns != nullptr &&
        node->ns->prefix != nullptr) {
        name = reinterpret_cast<const char*>(node->ns->prefix);
        name += ':';
    }
    name += reinterpret_cast<const char*>(node->name);
    return name;
}

// The XPath string value joins the text of all descendants: an element holding "x" and a child
// element with "y" gives "xy".
std::string stringValue(xmlNodePtr node)
{
    return takeXmlString(xmlXPathCastNodeToString(node));
}

// Kinds that may stand in a parent's child list. Attributes are left out because they hang on a
// separate list of their element, and documents because they are roots.
bool isMovableKind(xmlNodePtr node)
{
    switch (node->type) {
    case XML_ELEMENT_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
    case XML_ENTITY_REF_NODE:
        return true;
    default:
        return false;
    }
}

// Climbs from node to the root looking for candidate. Moving a node below itself or one of its
// descendants would close the tree into a loop, which later walks would never leave.
bool isAncestorOrSelf(xmlNodePtr candidate, xmlNodePtr node)
{
    for (xmlNodePtr walk = node; walk != nullptr; walk = walk->parent) {
        if (walk == candidate) {
            return true;
        }
    }
    return false;
}

// Links `child` (already unlinked, same document) as the last child of
// `parent`. Unlike xmlAddChild this never merges adjacent text nodes, which
// would free `child` behind its handle.
void linkAsLastChild(xmlNodePtr parent, xmlNodePtr child)
{
    child->parent = parent;
    child->next = nullptr;
    // The old last child must be read here, before parent->last is overwritten below.
    child->prev = parent->last;
    if (parent->last != nullptr) {
        parent->last->next = child;
    } else {
        parent->children = child;
    }
    parent->last = child;
}

// Whitespace-only text between elements never becomes a node, except where
// xml:space="preserve" asks for it. CDATA sections are content and stay.
void removeBlankTextNodes(xmlNodePtr root)
{
    // An explicit stack replaces recursion, so nesting depth does not use up the call stack.
    // Blanks are only collected during the walk: unlinking one there would cut the next pointer
    // that the loop follows.
    std::vector<xmlNodePtr> pending{root};
    std::vector<xmlNodePtr> blanks;
    while (!pending.empty()) {
        xmlNodePtr node = pending.back();
        pending.pop_back();
        for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
            // xmlIsBlankNode accepts empty CDATA sections as well, hence the type test first.
            // xmlNodeGetSpacePreserve looks through the ancestors and gives 1 for "preserve", 0
            // for "default" and -1 when nothing is set, so only 1 keeps the blank.
            if (child->type == XML_TEXT_NODE && xmlIsBlankNode(child) &&
                xmlNodeGetSpacePreserve(node) != 1) {
                blanks.push_back(child);
            } else if (child->type == XML_ELEMENT_NODE) {
                pending.push_back(child);
            }
        }
    }
    for (xmlNodePtr blank : blanks) {
        xmlUnlinkNode(blank);
        xmlFreeNode(blank);
    }
}

// Exactly one of the two is set on return from parseDocument: a document, which the caller then
// owns, or a non-empty error.
struct ParseResult {
    xmlDocPtr doc = nullptr;
    std::string error;
};

ParseResult parseDocument(const char* data, std::size_t size, bool lenient)
{
    ParseResult result;
    // This limit has to stay within the range of int, because the size is cast to int for libxml2
    // below.
    if (size > XMLParser::kMaxInputBytes) {
        result.error = "document too large";
        return result;
    }
    // In place before the parser runs, so that description() can tell why a parse failed.
    internal::XmlErrorCapture capture;
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (context == nullptr) {
        result.error = "out of memory";
        return result;
    }
    // Never NOENT, DTDLOAD, XINCLUDE or HUGE: no external entity, DTD or
    // network resource is loaded, and libxml2's expansion limits stay on.
    int options = XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING |
                  XML_PARSE_NODICT;
    // Recovery keeps whatever tree could be built from damaged input. initWithXMLPath asks for it;
    // initWithXMLString does not.
    if (lenient) {
        options |= XML_PARSE_RECOVER;
    }
    xmlDocPtr doc = xmlCtxtReadMemory(context, data, static_cast<int>(size), nullptr, nullptr, options);
    // Namespace errors are counted apart: an element with an undeclared prefix leaves wellFormed
    // at 1 and only clears nsWellFormed. Strict parsing refuses both kinds.
    const bool wellFormed = context->wellFormed != 0 && context->nsWellFormed != 0;
    // Even in lenient mode a root element is required, since recovery can return a document with
    // nothing in it.
    if (doc != nullptr && xmlDocGetRootElement(doc) != nullptr && (lenient || wellFormed)) {
        removeBlankTextNodes(xmlDocGetRootElement(doc));
        result.doc = doc;
    } else {
        result.error = capture.description();
        if (result.error.empty()) {
            // Recovery may hand back an empty document without a captured message. The fallback
            // keeps the rule that a failure always has a text.
            result.error = doc != nullptr ? "document has no root element" : "document could not be parsed";
        }
        if (doc != nullptr) {
            xmlFreeDoc(doc);
        }
    }
    // Freed only now because its flags were read above. Freeing the context does not free the
    // document it built.
    xmlFreeParserCtxt(context);
    return result;
}

// Reads a regular file in one go and gives the reason in error when it returns false.
bool readWholeFile(const std::string& path, std::string& bytes, std::string& error)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat info {};
    // fstat on the open descriptor checks the very file that is read, even if the path is pointed
    // elsewhere in the meantime.
    bool ok = ::fstat(fd, &info) == 0;
    if (!ok) {
        error = std::strerror(errno);
    } else if (!S_ISREG(info.st_mode)) {
        ok = false;
        error = S_ISDIR(info.st_mode) ? "is a directory" : "not a regular file";
    } else if (static_cast<unsigned long long>(info.st_size) > XMLParser::kMaxInputBytes) {
        ok = false;
        error = "file too large";
    }
    if (ok) {
        bytes.resize(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        // read may return fewer bytes than asked for, so the loop goes on from done. With 10 bytes
        // expected and reads of 6 and 4, done goes 0, 6, 10.
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, &bytes[done], bytes.size() - done);
            // A signal that arrived before any data is no error; the same read is tried again.
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        // Cuts the buffer to what arrived, for example when the file shrank after fstat; otherwise
        // the tail would be zero bytes.
        bytes.resize(done);
        // An empty file ends here too: its size is 0, the loop never runs and the call fails.
        if (done == 0) {
            ok = false;
            error = "no data could be read";
        }
    }
    ::close(fd);
    return ok;
}

// Compact serialisation of one node, UTF-8 text as is.
bool dumpNode(xmlNodePtr node, std::string& out)
{
    internal::XmlErrorCapture capture;
    xmlBufferPtr buffer = xmlBufferCreate();
    if (buffer == nullptr) {
        return false;
    }
    // Without an encoder the UTF-8 that libxml2 holds internally goes into the buffer unconverted.
    xmlOutputBufferPtr output = xmlOutputBufferCreateBuffer(buffer, nullptr);
    if (output == nullptr) {
        xmlBufferFree(buffer);
        return false;
    }
    xmlNodeDumpOutput(output, node->doc, node, 0, 0, "UTF-8");
    // Closing flushes the pending output and frees the output object but not the buffer behind it.
    // The content is therefore complete only after this call, and the buffer needs its own free.
    const bool ok = xmlOutputBufferClose(output) >= 0;
    if (ok) {
        out.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                   static_cast<std::size_t>(xmlBufferLength(buffer)));
    }
    xmlBufferFree(buffer);
    return ok;
}

// Indented serialisation of a document, declared and written as UTF-8.
bool dumpDocument(xmlDocPtr doc, std::string& out)
{
    internal::XmlErrorCapture capture;
    xmlChar* memory = nullptr;
    int size = 0;
    // The final 1 asks for indentation, which libxml2 leaves out inside elements that contain
    // text. Blank text was stripped at load, so it does not block the layout here.
    xmlDocDumpFormatMemoryEnc(doc, &memory, &size, "UTF-8", 1);
    if (memory == nullptr) {
        return false;
    }
    out.assign(reinterpret_cast<const char*>(memory), static_cast<std::size_t>(size));
    xmlFree(memory);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Ownership bookkeeping. A "ticket" marks a parentless node that this parser
// owns; the node points at its ticket through `_private`. Appending the node
// anywhere clears the ticket, so the owner never touches a node that has
// become part of some document (and may have been freed with it).
struct XMLParser::Impl {
    // A ticket stays in the tickets vector after release; only owned turns false, and the
    // destructor then skips it.
    struct Ticket {
        xmlNodePtr node;
        bool owned;
    };
    // The nodes are borrowed, and the list is a snapshot: later additions to the tree do not show
    // up in it.
    struct NodeList {
        std::vector<xmlNodePtr> nodes;
    };

    // Set once by an init method and freed by the destructor. The XPath context and the handed-out
    // nodes depend on it staying the same.
    xmlDocPtr document = nullptr;
    xmlDocPtr holder = nullptr;  // home of loose nodes; no dictionary
    // Created at the first query and reused for later ones, bound to document.
    xmlXPathContextPtr xpath = nullptr;
    // Callers hold raw pointers to the lists, and nodes hold raw pointers to their tickets. Each
    // object sits in its own unique_ptr so that its address stays the same when the vector grows.
    std::vector<std::unique_ptr<NodeList>> lists;
    std::vector<std::unique_ptr<Ticket>> tickets;

    Impl() { initLibxmlOnce(); }

    // The order matters. The XPath context refers to the document and goes first. Loose nodes are
    // freed before the holder, because freeing a node still looks at the document it belongs to.
    ~Impl()
    {
        if (xpath != nullptr) {
            xmlXPathFreeContext(xpath);
        }
        if (document != nullptr) {
            xmlFreeDoc(document);
        }
        lists.clear();
        for (const auto& ticket : tickets) {
            if (ticket->owned) {
                ticket->node->_private = nullptr;
                xmlFreeNode(ticket->node);
            }
        }
        if (holder != nullptr) {
            xmlFreeDoc(holder);
        }
    }

    // Created on first use, which lets nodes be built before a document is loaded. Null means out
    // of memory, and retire and newElement both check for it.
    xmlDocPtr holderDocument()
    {
        if (holder == nullptr) {
            holder = xmlNewDoc(BAD_CAST "1.0");
        }
        return holder;
    }

    // Only for a node without a parent and without a ticket: two owned tickets for one node would
    // free it twice. Attributes work as well, since libxml2's tree structs all begin with
    // _private.
    void own(xmlNodePtr node)
    {
        tickets.push_back(std::make_unique<Ticket>(Ticket{node, true}));
        node->_private = tickets.back().get();
    }

    // Static because the ticket is found through the node, not through this parser. If one parser
    // created the node and another appends it, the creator's ticket is still the one cleared. A
    // node without a ticket is left as it is.
    static void releaseTicket(xmlNodePtr node)
    {
        if (node->_private != nullptr) {
            static_cast<Ticket*>(node->_private)->owned = false;
            node->_private = nullptr;
        }
    }

    // Takes a node out of its document and keeps it, loose, until this
    // parser dies, so that handles to it stay safe.
    void retire(xmlNodePtr node)
    {
        xmlUnlinkNode(node);
        xmlDocPtr home = holderDocument();
        if (home == nullptr) {
            return;  // out of memory: the node stays loose where it was
        }
        if (node->doc != home) {
            // Adoption gives the node to the holder along with its names and namespaces, so it no
            // longer depends on the document it came from, which may be freed earlier.
            xmlDOMWrapAdoptNode(nullptr, node->doc, node, home, nullptr, 0);
        } else if (node->type == XML_ELEMENT_NODE) {
            // The node was part of a loose tree in the holder. Its namespace may be declared on
            // the parent it just left, so the declarations are made good on the node itself.
            xmlDOMWrapReconcileNamespaces(nullptr, node, 0);
        }
        own(node);
    }

    // The returned pointer belongs to this parser: callers must not free it, and every list stays
    // in memory until the parser is destroyed.
    NodeList* makeList(std::vector<xmlNodePtr> nodes)
    {
        lists.push_back(std::make_unique<NodeList>(NodeList{std::move(nodes)}));
        return lists.back().get();
    }

    // Evaluates a query on the document. False on an evaluation error, with
    // its description; the selected nodes otherwise (namespace nodes, which
    // the result object owns, are left out).
    bool evaluate(const std::string& query, std::vector<xmlNodePtr>& nodes, std::string& error)
    {
        nodes.clear();
        internal::XmlErrorCapture capture;
        // The expression comes from a cache kept for each thread, so it is not freed here.
        xmlXPathCompExprPtr compiled = internal::XPathCache::forThisThread().compile(query);
        if (compiled == nullptr) {
            error = capture.description();
            if (error.empty()) {
                error = "Invalid expression";
            }
            return false;
        }
        if (xpath == nullptr) {
            xpath = xmlXPathNewContext(document);
            if (xpath == nullptr) {
                error = "out of memory";
                return false;
            }
        }
        // Set for every evaluation, so that a relative query such as a/b starts at the document
        // node and not where an earlier evaluation left the context.
        xpath->node = reinterpret_cast<xmlNodePtr>(document);
        xmlXPathObjectPtr result = xmlXPathCompiledEval(compiled, xpath);
        if (result == nullptr) {
            error = capture.description();
            if (error.empty()) {
                error = "XPath evaluation failed";
            }
            return false;
        }
        bool ok = true;
        // A query such as count(//a) compiles and runs but yields a number, so it is refused. A
        // path that matches nothing is no error: the call returns true with nodes empty, and
        // callers that need a match test for that separately.
        if (result->type != XPATH_NODESET) {
            ok = false;
            error = "expression does not select nodes";
        } else if (result->nodesetval != nullptr) {
            nodes.reserve(static_cast<std::size_t>(result->nodesetval->nodeNr));
            for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
                xmlNodePtr node = result->nodesetval->nodeTab[i];
                if (node != nullptr && node->type != XML_NAMESPACE_DECL) {
                    nodes.push_back(node);
                }
            }
        }
        // Free the result at once: freeing it reads every node of its set.
        xmlXPathFreeObject(result);
        return ok;
    }

    // Makes a new element `name` with text `value` in `doc`; null when the
    // name is not a valid XML name.
    static xmlNodePtr newElement(xmlDocPtr doc, const std::string& name, const std::string& value)
    {
        // xmlValidateName returns 0 for a valid name, and its second argument 0 forbids
        // surrounding spaces. "item" passes; "1item" and " item" do not.
        if (doc == nullptr || name.empty() || xmlValidateName(asXml(name), 0) != 0) {
            return nullptr;
        }
        // The content argument stays null because libxml2 would read entity references in it. The
        // value is added below as a plain text node, so "a&b" is kept as written and escaped only
        // on output.
        xmlNodePtr element = xmlNewDocNode(doc, nullptr, asXml(name), nullptr);
        if (element == nullptr) {
            return nullptr;
        }
        if (!value.empty()) {
            xmlNodePtr text = xmlNewDocTextLen(doc, asXml(value), static_cast<int>(value.size()));
            if (text == nullptr) {
                xmlFreeNode(element);
                return nullptr;
            }
            // The element now owns the text; before this line a failure has to free the element
            // alone.
            linkAsLastChild(element, text);
        }
        return element;
    }

    // Replaces the content of a node by the text `value`. Old children are
    // retired, not freed: handles to them stay safe.
    bool setTextContent(xmlNodePtr node, const std::string& value)
    {
        // Text, comments and similar kinds hold their content directly and have no children to
        // replace.
        if (node->type != XML_ELEMENT_NODE && node->type != XML_ATTRIBUTE_NODE) {
            xmlNodeSetContentLen(node, asXml(value), static_cast<int>(value.size()));
            return true;
        }
        // retire unlinks the first child each time, so children moves on to the next sibling and
        // ends at null.
        while (node->children != nullptr) {
            retire(node->children);
        }
        // An empty value adds no text node, so the node is left without children.
        if (!value.empty()) {
            xmlNodePtr text = xmlNewDocTextLen(node->doc, asXml(value), static_cast<int>(value.size()));
            if (text == nullptr) {
                return false;
            }
            linkAsLastChild(node, text);
        }
        return true;
    }
};

// ---------------------------------------------------------------------------

XMLParser::XMLParser() : XMLParser(nullptr) {}

XMLParser::XMLParser(void* loggerObject) : logger(loggerObject), impl(std::make_unique<Impl>()) {}

// Defined here because destroying the unique_ptr needs the full definition of Impl, which only
// this file has.
XMLParser::~XMLParser() = default;

// Only the pointer is stored. The caller keeps the logger alive for as long as the parser may log.
void XMLParser::setLogger(void* loggerObject)
{
    logger = loggerObject;
}

bool XMLParser::isInitialized() const
{
    return impl->document != nullptr;
}

// True means stop: there is no document. The reason is logged here, and callers add a line of
// their own with the method name or query.
bool XMLParser::isInvalidAccess()
{
    if (impl->document != nullptr) {
        return false;
    }
    XML_LOG(kHostLogDetail, "XML Not initialized");
    return true;
}

// --- loading and saving ----------------------------------------------------

bool XMLParser::initWithXMLPath(const std::string& path)
{
    // A second load is refused because nodes, lists and the XPath context already handed out or
    // built point into the first document.
    if (impl->document != nullptr) {
        XML_LOG(kHostLogError, "Error Description : XML is already initialized, trying to initilize again.");
        return false;
    }
    try {
        std::string bytes;
        std::string readError;
        if (!readWholeFile(path, bytes, readError)) {
            XML_LOG(kHostLogError, "ERROR invalid xml file path. Could not read data from path %s", path.c_str());
            XML_LOG(kHostLogError, "Error Description %s", readError.c_str());
            return false;
        }
        // Files are parsed leniently, so a damaged one still loads if a root element can be
        // recovered.
        ParseResult parsed = parseDocument(bytes.data(), bytes.size(), true);
        if (parsed.doc == nullptr) {
            XML_LOG(kHostLogError, "Error in initWithXMLPath %s", path.c_str());
            XML_LOG(kHostLogError, "Error Description %s", parsed.error.c_str());
            return false;
        }
        impl->document = parsed.doc;
        return true;
    } catch (const std::exception& e) {
        XML_LOG(kHostLogError, "Error in initWithXMLPath %s", path.c_str());
        XML_LOG(kHostLogError, "Error Description %s", e.what());
        return false;
    }
}

bool XMLParser::initWithXMLString(const std::string& xml)
{
    if (impl->document != nullptr) {
        XML_LOG(kHostLogError, "Error Description : XML is already initialized, tring to initilize again.");
        return false;
    }
    try {
        // Strings are parsed strictly, unlike files: text that is not well formed is rejected, and
        // the parser stays empty, so another init call may follow.
        ParseResult parsed = parseDocument(xml.data(), xml.size(), false);
        if (parsed.doc == nullptr) {
            XML_LOG(kHostLogDetail, "Error in initWithXMLString, error description - %s", parsed.error.c_str());
            return false;
        }
        impl->document = parsed.doc;
        return true;
    } catch (const std::exception& e) {
        XML_LOG(kHostLogDetail, "Exception in initWithXMLString, error description - %s", e.what());
        return false;
    }
}

bool XMLParser::writeXMLToFilePathInUTF8(const std::string& path)
{
    if (path.empty() || impl->document == nullptr) {
        return false;
    }
    try {
        std::string text;
        // The document is serialised in full first, so the file is not touched when that fails.
        return dumpDocument(impl->document, text) && Platform::WriteFileAtomically(path, text);
    } catch (const std::exception&) {
        return false;
    }
}

bool XMLParser::getXMLString(std::string& out)
{
    if (impl->document == nullptr) {
        XML_LOG(kHostLogDetail, "Error in getXMLString");
        return false;
    }
    try {
        std::string text;
        if (!dumpDocument(impl->document, text)) {
            XML_LOG(kHostLogDetail, "Error in getXMLString");
            return false;
        }
        // The caller's string changes only on success.
        out.swap(text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// --- queries ---------------------------------------------------------------

bool XMLParser::nodeExistsXQuery(const std::string& query)
{
    if (isInvalidAccess()) {
        XML_LOG(kHostLogDetail, "Error in nodeExistsXQuery for query - %s", query.c_str());
        return false;
    }
    std::vector<xmlNodePtr> nodes;
    std::string error;
    // An invalid query and one without matches give the same answer here.
    if (!impl->evaluate(query, nodes, error) || nodes.empty()) {
        XML_LOG(kHostLogDetail, "Node count < 0 in nodeExistsXQuery for query - %s", query.c_str());
        return false;
    }
    return true;
}

bool XMLParser::stringValueForXQuery(const std::string& query, std::string& value)
{
    if (isInvalidAccess()) {
        XML_LOG(kHostLogDetail, "Error in stringValueForXQuery for query - %s", query.c_str());
        return false;
    }
    try {
        std::vector<xmlNodePtr> nodes;
        std::string error;
        // Only the first selected node counts. On failure, including no match, value keeps what
        // the caller had in it.
        if (!impl->evaluate(query, nodes, error) || nodes.empty()) {
            XML_LOG(kHostLogDetail, "Node count < 0 in stringValueForXQuery for query - %s", query.c_str());
            return false;
        }
        xmlChar* text = xmlXPathCastNodeToString(nodes.front());
        if (text == nullptr) {
            XML_LOG(kHostLogDetail, "Error is accessing property value in stringValueForXQuery for query - %s",
                    query.c_str());
            return false;
        }
        value = takeXmlString(text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool XMLParser::stringValueListForXQuery(const std::string& query, std::vector<std::string>& values,
                                         int* count)
{
    if (isInvalidAccess()) {
        XML_LOG(kHostLogDetail, "Error in stringValueListForXQuery - %s", query.c_str());
        return false;
    }
    try {
        std::vector<xmlNodePtr> nodes;
        std::string error;
        // Here no match is a success with a count of 0, while stringValueForXQuery returns false
        // for it.
        if (!impl->evaluate(query, nodes, error)) {
            XML_LOG(kHostLogError, "Error in stringValueListForXQuery for query - %s - err( %s )", query.c_str(),
                    error.c_str());
            return false;
        }
        int appended = 0;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            xmlChar* text = xmlXPathCastNodeToString(nodes[i]);
            if (text == nullptr) {
                XML_LOG(kHostLogError, "stringValueListForXQuery - %s - NULL at %d", query.c_str(), static_cast<int>(i));
                continue;
            }
            // Results are appended and the vector is not cleared. With 2 values already there and
            // 3 matches it ends with 5, and count is 3.
            values.push_back(takeXmlString(text));
            ++appended;
        }
        if (count != nullptr) {
            *count = appended;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Returns the first match, or null for a failed query as well as for no match. The node still
// belongs to the tree and must not be freed by the caller.
void* XMLParser::getNodeForXQuery(const std::string& query)
{
    if (isInvalidAccess()) {
        XML_LOG(kHostLogDetail, "Error in getNodeForXQuery for query - %s", query.c_str());
        return nullptr;
    }
    try {
        std::vector<xmlNodePtr> nodes;
        std::string error;
        if (!impl->evaluate(query, nodes, error) || nodes.empty()) {
            XML_LOG(kHostLogDetail, "Node count < 0 in getNodeForXQuery for query - %s", query.c_str());
            return nullptr;
        }
        return nodes.front();
    } catch (const std::exception&) {
        return nullptr;
    }
}

void* XMLParser::getNodeListForXQuery(const std::string& query, int* count)
{
    // Zeroed before any check, so each null return comes with a count of 0.
    if (count != nullptr) {
        *count = 0;
    }
    if (isInvalidAccess()) {
        XML_LOG(kHostLogDetail, "Error in getNodeListForXQuery for query - %s", query.c_str());
        return nullptr;
    }
    try {
        std::vector<xmlNodePtr> nodes;
        std::string error;
        if (!impl->evaluate(query, nodes, error)) {
            XML_LOG(kHostLogDetail, "Node Not found in getNodeListForXQuery for query - %s - err( %s )", query.c_str(),
                    error.c_str());
            return nullptr;
        }
        if (nodes.empty()) {
            return nullptr;
        }
        // Taken before the move below, which hands the vector's contents to the list.
        const int length = static_cast<int>(nodes.size());
        Impl::NodeList* list = impl->makeList(std::move(nodes));
        if (count != nullptr) {
            *count = length;
        }
        return list;
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool XMLParser::setValueForXQuery(const std::string& query, const std::string& value)
{
    if (impl->document == nullptr) {
        XML_LOG(kHostLogError, "setValueForXQuery...XMLParser not initialized");
        return false;
    }
    if (query.empty()) {
        XML_LOG(kHostLogError, "setValueForXQuery...invalid arguments");
        return false;
    }
    // Changes the first match only, even when the query selects several nodes.
    auto* node = static_cast<xmlNodePtr>(getNodeForXQuery(query));
    if (node == nullptr) {
        XML_LOG(kHostLogError, "setValueForXQuery...no node for XQuery");
        return false;
    }
    try {
        return impl->setTextContent(node, value);
    } catch (const std::exception&) {
        return false;
    }
}

// --- node lists --------------------------------------------------------------

void* XMLParser::getNodeAtIndexFromNodeList(void* list, int index)
{
    if (isInvalidAccess()) {
        XML_LOG(kHostLogDetail, "Error in getNodeAtIndexFromNodeList");
        return nullptr;
    }
    if (list == nullptr) {
        XML_LOG(kHostLogDetail, "Error in getNodeAtIndexFromNodeList, QVNodeList is NULL");
        return nullptr;
    }
    // The cast is unchecked: list must be a pointer returned by getNodeListForXQuery or
    // getChildrenNodeList.
    const auto& nodes = static_cast<Impl::NodeList*>(list)->nodes;
    // The sign is tested first, because -1 cast to size_t would become a huge number. For 3 nodes
    // the valid indexes are 0 to 2.
    if (index < 0 || static_cast<std::size_t>(index) >= nodes.size()) {
        XML_LOG(kHostLogDetail, "Error in getNodeAtIndexFromNodeList, invalid index - %d ", index);
        return nullptr;
    }
    return nodes[static_cast<std::size_t>(index)];
}

bool XMLParser::getNodeValueAtIndexFromNodeList(void* list, int index, std::string& value)
{
    if (isInvalidAccess()) {
        XML_LOG(kHostLogDetail, "Error in getNodeValueAtIndexFromNodeList");
        return false;
    }
    if (list == nullptr) {
        XML_LOG(kHostLogDetail, "Error in getNodeValueAtIndexFromNodeList, QVNodeList is NULL");
        return false;
    }
    const auto& nodes = static_cast<Impl::NodeList*>(list)->nodes;
    if (index < 0 || static_cast<std::size_t>(index) >= nodes.size()) {
        XML_LOG(kHostLogDetail, "Error in getNodeValueAtIndexFromNodeList, invalid index - %d ", index);
        return false;
    }
    try {
        xmlChar* text = xmlXPathCastNodeToString(nodes[static_cast<std::size_t>(index)]);
        // A node without a string value still counts as success and leaves value as it was.
        if (text != nullptr) {
            value = takeXmlString(text);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void* XMLParser::getChildrenNodeList(void* node, int* count)
{
    // Unlike in getNodeListForXQuery, count is required here. A node without children gives a list
    // that is not null with a count of 0, so null means bad arguments or a failure.
    if (count == nullptr) {
        return nullptr;
    }
    *count = 0;
    if (node == nullptr) {
        return nullptr;
    }
    try {
        std::vector<xmlNodePtr> children;
        for (xmlNodePtr child = static_cast<xmlNodePtr>(node)->children; child != nullptr;
             child = child->next) {
            // Comments are skipped, so an index into this list can differ from the position among
            // all children. Text nodes are kept.
            if (child->type != XML_COMMENT_NODE) {
                children.push_back(child);
            }
        }
        const int length = static_cast<int>(children.size());
        Impl::NodeList* list = impl->makeList(std::move(children));
        *count = length;
        return list;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// --- reading nodes -------------------------------------------------------------

bool XMLParser::getRootNode(void*& root)
{
    if (impl->document == nullptr) {
        XML_LOG(kHostLogDetail, "Error in getRootNode");
        return false;
    }
    xmlNodePtr element = xmlDocGetRootElement(impl->document);
    // Loading guarantees a root, but deleteNode can retire it later, so it may be missing here.
    if (element == nullptr) {
        XML_LOG(kHostLogDetail, "Error in getRootNode, document has no root element");
        return false;
    }
    root = element;
    return true;
}

bool XMLParser::getNodeTag(void* node, std::string& tag)
{
    if (isInvalidAccess()) {
        XML_LOG(kHostLogDetail, "Error in getNodeTag");
        return false;
    }
    if (node == nullptr) {
        XML_LOG(kHostLogDetail, "Error in getNodeTag, node is null");
        return false;
    }
    try {
        // Text, comments and the document node give an empty tag and still return true.
        tag = qualifiedName(static_cast<xmlNodePtr>(node));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool XMLParser::getNodeXMLString(void* node, std::string& xml)
{
    if (isInvalidAccess()) {
        XML_LOG(kHostLogDetail, "Error in getNodeXMLString");
        return false;
    }
    if (node == nullptr) {
        XML_LOG(kHostLogDetail, "Error in getNodeXMLString, node is null");
        return false;
    }
    auto* current = static_cast<xmlNodePtr>(node);
    if (current->children == nullptr) {
        XML_LOG(kHostLogDetail, "Error in getNodeXMLString, current node is null");
        return false;
    }
    // Serialises only the first child that is not a comment. With a comment, element b and element
    // d as children, the result is b alone. A node with nothing but comments gives false.
    for (xmlNodePtr child = current->children; child != nullptr; child = child->next) {
        if (child->type != XML_COMMENT_NODE) {
            try {
                return dumpNode(child, xml);
            } catch (const std::exception&) {
                return false;
            }
        }
    }
    return false;
}

// Serialises the node itself with its own tag and attributes, whereas getNodeXMLString and
// getNodeFirstChildString write one child of it.
bool XMLParser::getXMLStringOfNode(void* node, std::string& xml)
{
    if (isInvalidAccess()) {
        XML_LOG(kHostLogDetail, "Error in getXMLStringOfNode");
        return false;
    }
    if (node == nullptr) {
        XML_LOG(kHostLogDetail, "Error in getXMLStringOfNode, node is null");
        return false;
    }
    try {
        return dumpNode(static_cast<xmlNodePtr>(node), xml);
    } catch (const std::exception&) {
        return false;
    }
}

bool XMLParser::getNodeFirstChildString(void* node, std::string& xml)
{
    if (isInvalidAccess()) {
        XML_LOG(kHostLogDetail, "Error in getNodeFirstChildString");
        return false;
    }
    if (node == nullptr) {
        XML_LOG(kHostLogDetail, "Error in getNodeFirstChildString, node is null!");
        return false;
    }
    // Takes the very first child, even a comment, which getNodeXMLString would pass over.
    xmlNodePtr first = static_cast<xmlNodePtr>(node)->children;
    if (first == nullptr) {
        XML_LOG(kHostLogDetail, "Error in getNodeFirstChildString, curNode is null!");
        return false;
    }
    try {
        return dumpNode(first, xml);
    } catch (const std::exception&) {
        return false;
    }
}

std::map<std::string, std::string> XMLParser::getMapFromNode(void* node)
{
    std::map<std::string, std::string> entries;
    if (isInvalidAccess()) {
        XML_LOG(kHostLogDetail, "Error in getMapFromNode");
        return entries;
    }
    if (node == nullptr) {
        XML_LOG(kHostLogDetail, "getMapFromNode ... node is null");
        return entries;
    }
    try {
        for (xmlNodePtr child = static_cast<xmlNodePtr>(node)->children; child != nullptr;
             child = child->next) {
            std::string name = qualifiedName(child);
            // Unnamed children such as text are skipped, and the first of several equal names
            // wins: item "1" followed by item "2" gives item = "1". Deeper levels are not split
            // up; their text is joined into the child's value.
            if (!name.empty() && entries.find(name) == entries.end()) {
                entries.emplace(std::move(name), stringValue(child));
            }
        }
    } catch (const std::exception&) {
        // An exception gives an empty map, not a partly filled one.
        entries.clear();
    }
    return entries;
}

std::map<std::string, std::string> XMLParser::getMapOfNode(void* node)
{
    std::map<std::string, std::string> entries;
    if (isInvalidAccess()) {
        XML_LOG(kHostLogDetail, "Error in getMapOfNode");
        return entries;
    }
    if (node == nullptr) {
        XML_LOG(kHostLogDetail, "Error in getMapOfNode, node is null");
        return entries;
    }
    auto* current = static_cast<xmlNodePtr>(node);
    if (current->type == XML_TEXT_NODE || current->type == XML_CDATA_SECTION_NODE ||
        current->type == XML_COMMENT_NODE) {
        return entries;
    }
    try {
        // The map has a single entry, the node's own name with the joined text of everything below
        // it.
        entries.emplace(qualifiedName(current), stringValue(current));
    } catch (const std::exception&) {
        entries.clear();
    }
    return entries;
}

std::map<std::string, std::string> XMLParser::getAttrsMapOfNode(void* node)
{
    std::map<std::string, std::string> entries;
    if (isInvalidAccess()) {
        XML_LOG(kHostLogDetail, "Error in getAttrsMapOfNode");
        return entries;
    }
    if (node == nullptr) {
        XML_LOG(kHostLogDetail, "Error in getAttrsMapOfNode, node is null");
        return entries;
    }
    auto* current = static_cast<xmlNodePtr>(node);
    if (current->type != XML_ELEMENT_NODE) {
        return entries;
    }
    try {
        // Namespace declarations do not appear, because libxml2 keeps them apart from the
        // properties list. Prefixes are part of the key, so p:id and id are two entries.
        for (xmlAttrPtr attribute = current->properties; attribute != nullptr; attribute = attribute->next) {
            // xmlAttr and xmlNode begin with the same fields, so the node helpers can read an
            // attribute through this cast.
            auto* asNode = reinterpret_cast<xmlNodePtr>(attribute);
            std::string name = qualifiedName(asNode);
            if (entries.find(name) == entries.end()) {
                entries.emplace(std::move(name), stringValue(asNode));
            }
        }
    } catch (const std::exception&) {
        entries.clear();
    }
    return entries;
}

// --- building ------------------------------------------------------------------

bool XMLParser::createNodeWithNameAndValue(const std::string& name, const std::string& value, void*& node)
{
    try {
        xmlNodePtr element = Impl::newElement(impl->holderDocument(), name, value);
        if (element == nullptr) {
            XML_LOG(kHostLogDetail, "Error in createNodeWithNameAndValue, XML Not initialized.");
            return false;
        }
        // The element has no parent yet, so this parser frees it at the end unless addChildToNode
        // links it somewhere first.
        impl->own(element);
        node = element;
        return true;
    } catch (const std::exception&) {
        XML_LOG(kHostLogDetail, "Error in createNodeWithNameAndValue, XML Not initialized.");
        return false;
    }
}

bool XMLParser::addChildToNode(const std::string& name, const std::string& value, void* parent)
{
    void* child = nullptr;
    return addChildToNode(name, value, parent, child);
}

bool XMLParser::addChildToNode(const std::string& name, const std::string& value, void* parent, void*& child)
{
    if (parent == nullptr) {
        XML_LOG(kHostLogDetail, "Error in addChildToNode, parent node is null!");
        return false;
    }
    auto* parentNode = static_cast<xmlNodePtr>(parent);
    if (parentNode->type != XML_ELEMENT_NODE) {
        XML_LOG(kHostLogDetail, "Error in addChildToNode, parent node is not an element!");
        return false;
    }
    // Made directly in the parent's document, so nothing needs adopting.
    xmlNodePtr element = nullptr;
    try {
        element = Impl::newElement(parentNode->doc, name, value);
    } catch (const std::exception&) {
        element = nullptr;
    }
    if (element == nullptr) {
        XML_LOG(kHostLogDetail, "Error in createNodeWithNameAndValue, XML Not initialized.");
        XML_LOG(kHostLogDetail, "createNodeWithNameAndValue fails inside addChildToNode!");
        return false;
    }
    // Linked at once, the element belongs to the parent's tree and needs no ticket.
    linkAsLastChild(parentNode, element);
    child = element;
    return true;
}

bool XMLParser::addChildToNode(void* child, void* parent)
{
    if (child == nullptr || parent == nullptr) {
        XML_LOG(kHostLogDetail, "Error in addChildToNode, newNode or node is null!");
        return false;
    }
    auto* childNode = static_cast<xmlNodePtr>(child);
    auto* parentNode = static_cast<xmlNodePtr>(parent);
    if (parentNode->type != XML_ELEMENT_NODE || !isMovableKind(childNode)) {
        XML_LOG(kHostLogDetail, "Error in addChildToNode, node kind cannot be moved there!");
        return false;
    }
    // Must come before the unlink: all refusals happen while the child is still in its old place
    // with its ticket intact.
    if (isAncestorOrSelf(childNode, parentNode)) {
        XML_LOG(kHostLogDetail, "Error in addChildToNode, node cannot be moved under itself!");
        return false;
    }
    // From here on the destination tree owns the child. A ticket still marked as owned would make
    // its parser free the node a second time.
    Impl::releaseTicket(childNode);
    xmlUnlinkNode(childNode);
    // A node from createNodeWithNameAndValue lives in the holder and takes this branch when added
    // to the loaded document; a move inside one document takes the other.
    if (childNode->doc != parentNode->doc) {
        // Re-homes names, texts and namespaces into the destination document.
        xmlDOMWrapAdoptNode(nullptr, childNode->doc, childNode, parentNode->doc, parentNode, 0);
        linkAsLastChild(parentNode, childNode);
    } else {
        linkAsLastChild(parentNode, childNode);
        if (childNode->type == XML_ELEMENT_NODE) {
            // Done after linking, because the search for namespace declarations climbs through the
            // new parents.
            xmlDOMWrapReconcileNamespaces(nullptr, childNode, 0);
        }
    }
    return true;
}

// Adds one child per entry in key order and goes on after a failed one. The result is that of the
// last entry; an empty map gives false.
bool XMLParser::addMapToNode(void* parent, const std::map<std::string, std::string>& entries)
{
    bool last = false;
    for (const auto& entry : entries) {
        last = addChildToNode(entry.first, entry.second, parent);
    }
    return last;
}

bool XMLParser::addAttributeToNode(void* node, const std::string& name, const std::string& value)
{
    if (node == nullptr) {
        XML_LOG(kHostLogDetail, "Error in addAttributeToNode, node is null!");
        return false;
    }
    auto* element = static_cast<xmlNodePtr>(node);
    if (element->type != XML_ELEMENT_NODE || name.empty() || xmlValidateName(asXml(name), 0) != 0) {
        XML_LOG(kHostLogDetail, "Error in addAttributeToNode, invalid node or attribute name!");
        return false;
    }
    // A name the element already carries takes the new value: an element
    // never holds two attributes of one name.
    return xmlSetProp(element, asXml(name), asXml(value)) != nullptr;
}

bool XMLParser::deleteNode(void* node)
{
    if (node == nullptr) {
        XML_LOG(kHostLogDetail, "Error in deleteNode, node is null!");
        return true;
    }
    auto* current = static_cast<xmlNodePtr>(node);
    // A node without a parent is already loose. Retiring it again would give it a second ticket
    // and free it twice in the destructor. Attributes are allowed here although they cannot be
    // appended as children.
    if (current->parent != nullptr && (isMovableKind(current) || current->type == XML_ATTRIBUTE_NODE)) {
        try {
            // The handle stays usable after this, and a node of a movable kind can be put back
            // with addChildToNode.
            impl->retire(current);
        } catch (const std::exception&) {
            // The node stays where it is; nothing was freed.
        }
    }
    return true;
}

}  // namespace PelixUtils
