/*
 * Wraps one libxml2 document per parser object and offers XPath lookup, node reading and tree
 * editing on it. A parser starts empty; one of the three init functions must succeed before
 * queries return anything, and once a document is in place further init calls are refused. Callers
 * hold nodes and node lists as void pointers, which are really libxml2 node pointers and NodeList
 * pointers, so handles must go back to functions of the matching kind. Operations check their
 * arguments first, log a refusal and return a failure value; work that may throw runs inside
 * noThrow or a try block. Documents, lists and newly created nodes are handed to the ownership
 * object in Impl.
 */
#include <VerdlesPanel/utils/XMLParser.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <exception>
#include <mutex>
#include <thread>

#include <VerdlesPanel/utils/UtilsLog.h>
#include <VerdlesPanel/utils/internal/LogForwarding.h>
#include <VerdlesPanel/utils/internal/Utf8Validation.h>
#include <VerdlesPanel/utils/internal/XmlDocumentIO.h>
#include <VerdlesPanel/utils/internal/XmlNodeOwnership.h>
#include <VerdlesPanel/utils/internal/XmlNodes.h>
#include <VerdlesPanel/utils/internal/XmlThreadState.h>
#include <VerdlesPanel/utils/internal/XmlWritableShape.h>
#include <VerdlesPanel/utils/platform/PlatformServices.h>

// Every line of this file goes to the parser's own logger (null: globals).
#define XML_LOG(level, ...) PELIX_UTILS_LOG(logger, level, "XMLParser", __VA_ARGS__)

// The guard of the operations: when `condition` holds, writes the line
// (format and arguments, level 20) and is true, so that the caller returns
// its failure result. With isInvalidAccess() as the condition the line
// follows "XML Not initialized".
#define XML_REFUSED(condition, ...) ((condition) && (XML_LOG(kHostLogDetail, __VA_ARGS__), true))

namespace PelixUtils {

using verdles::detail::AsXml;
using verdles::detail::NodeList;
using verdles::detail::QualifiedName;
using verdles::detail::StringValue;

namespace {

// xmlInitParser sets up global state of libxml2. The once flag lets parsers be constructed on
// several threads at the same time: one thread runs the setup, the others wait until it is done.
void initLibxmlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

// Runs `body`; an exception (out of memory) gives `failed` instead.
template <typename Result, typename Body>
Result noThrow(Result failed, Body&& body) noexcept
{
    // The function is noexcept and catches only std::exception, so a body must not throw anything
    // outside that hierarchy; such an exception would terminate the program.
    try {
        return body();
    } catch (const std::exception&) {
        return failed;
    }
}

// Text that would not be well-formed in a document (bytes that are not
// UTF-8, characters XML does not allow) is refused, never written: what
// the library sends is well-formed whatever it was given.
constexpr const char* kNotXmlText = "Error in %s, text is not well-formed XML character data";

// An unchecked cast: the handle must be a node pointer, not a list from getNodeListForXQuery or
// getChildrenNodeList, and callers test for null before they dereference the result.
xmlNodePtr asNode(void* handle)
{
    return static_cast<xmlNodePtr>(handle);
}

// Dereferences the list at once, so the null test has to come before this call. The reference is
// good only while the list exists.
const std::vector<xmlNodePtr>& nodesOf(void* list)
{
    return static_cast<NodeList*>(list)->nodes;
}

// With three nodes the indexes 0, 1 and 2 pass while -1 and 3 fail; an empty list accepts no
// index.
bool isIndexOf(const std::vector<xmlNodePtr>& nodes, int index)
{
    return index >= 0 && static_cast<std::size_t>(index) < nodes.size();
}

}  // namespace

// The document and everything else the parser owns. Queries run in the
// thread's evaluation context (XmlThreadState), pointed at the document for
// each query; a parser counts as a use of its maker thread's state for as
// long as it lives.
struct XMLParser::Impl {
    verdles::detail::XmlNodeOwnership owned;
    // Recorded at construction because the destructor may run on another thread and has to tell
    // the two apart.
    const std::thread::id maker = std::this_thread::get_id();
    // Bytes of the text the document was read from: about what writing it
    // back takes.
    std::size_t loadedBytes = 0;

    // The library is initialised before the thread state is touched, and the use is counted on the
    // constructing thread, the same one that maker records.
    Impl()
    {
        initLibxmlOnce();
        verdles::detail::XmlThreadState::addUse();
    }

    // The use was counted on the maker thread. On a different thread dropUse is skipped, since
    // that thread's count never included this parser.
    ~Impl()
    {
        if (std::this_thread::get_id() == maker) {
            verdles::detail::XmlThreadState::dropUse();
        }
    }

    // A copy would run the destructor's dropUse without a matching addUse, and two objects would
    // claim the same document.
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    xmlDocPtr document() const { return owned.document(); }

    // False means the query failed and error says why; a valid query that selects nothing is a
    // success with no nodes. Callers depend on that difference to choose between a log line and an
    // empty result.
    bool select(const std::string& query, std::vector<xmlNodePtr>& nodes, std::string& error)
    {
        // This object lives until the return expression has been evaluated, so it spans the whole
        // query, also when the calling thread is not the one that made the parser.
        const verdles::detail::XmlThreadUse use;
        return verdles::detail::XmlThreadState::current().xpath.selectNodes(document(), query, nodes, error);
    }

    // The first selected node, or null when nothing is selected or on an
    // error.
    xmlNodePtr selectFirst(const std::string& query)
    {
        const verdles::detail::XmlThreadUse use;
        xmlNodePtr first = nullptr;
        // The error text is dropped here, so callers of selectFirst cannot tell a malformed query
        // from one that matches nothing.
        std::string error;
        verdles::detail::XmlThreadState::current().xpath.selectFirst(document(), query, first, error);
        return first;
    }
};

// A null logger sends the lines to the process-wide log function or logger object.
XMLParser::XMLParser() : XMLParser(nullptr) {}

XMLParser::XMLParser(void* loggerObject) : logger(loggerObject), impl(std::make_unique<Impl>()) {}

// Defaulted here rather than where Impl is only declared, because deleting the Impl needs its
// complete type.
XMLParser::~XMLParser() = default;

// Acts on the calling thread's state, not on a parser, so it has to be called on the thread it is
// meant for.
void XMLParser::KeepThreadCaches(bool keep)
{
    verdles::detail::XmlThreadState::keepOnThisThread(keep);
}

// Only the pointer is stored. The logger object has to stay alive for as long as this parser may
// write lines to it.
void XMLParser::setLogger(void* loggerObject)
{
    logger = loggerObject;
}

bool XMLParser::isInitialized() const
{
    return impl->document() != nullptr;
}

// Unlike isInitialized(), this writes a log line when there is no document. True means the caller
// must stop.
bool XMLParser::isInvalidAccess()
{
    if (impl->document() != nullptr) {
        return false;
    }
    XML_LOG(kHostLogDetail, "XML Not initialized");
    return true;
}

// --- loading and saving ----------------------------------------------------

bool XMLParser::initWithXMLPath(const std::string& path)
{
    // Tested before the file is read. Replacing the document would leave callers with node handles
    // into the old one, so a loaded parser keeps what it has.
    if (impl->document() != nullptr) {
        XML_LOG(kHostLogError, "Error Description : XML is already initialized, trying to initilize again.");
        return false;
    }
    try {
        std::string bytes;
        std::string readError;
        const bool read = verdles::detail::Platform::ReadRegularFile(path, kMaxInputBytes, bytes, readError);
        // An empty file is read successfully and so brings no error text; this supplies the reason
        // for the log lines below.
        if (read && bytes.empty()) {
            readError = "no data could be read";
        }
        if (!read || bytes.empty()) {
            XML_LOG(kHostLogError, "ERROR invalid xml file path. Could not read data from path %s",
                    path.c_str());
            XML_LOG(kHostLogError, "Error Description %s", readError.c_str());
            return false;
        }
        verdles::detail::ParsedDocument parsed =
            verdles::detail::ParseDocument(bytes.data(), bytes.size(), true);
        if (parsed.doc == nullptr) {
            XML_LOG(kHostLogError, "Error in initWithXMLPath %s", path.c_str());
            XML_LOG(kHostLogError, "Error Description %s", parsed.error.c_str());
            return false;
        }
        // The document is adopted only after a successful parse, so a failed load leaves the
        // parser empty and another init call can follow.
        impl->owned.adoptDocument(parsed.doc);
        // Kept as the size hint that both writing functions pass to DumpDocument.
        impl->loadedBytes = bytes.size();
        return true;
    } catch (const std::exception& e) {
        XML_LOG(kHostLogError, "Error in initWithXMLPath %s", path.c_str());
        XML_LOG(kHostLogError, "Error Description %s", e.what());
        return false;
    }
}

// Follows the same steps as initWithXMLPath without the file, and has no separate test for empty
// input: an empty string goes to the parser like other text. Parse failures are logged at the
// detail level here, not as errors.
bool XMLParser::initWithXMLString(const std::string& xml)
{
    if (impl->document() != nullptr) {
        XML_LOG(kHostLogError, "Error Description : XML is already initialized, tring to initilize again.");
        return false;
    }
    try {
        verdles::detail::ParsedDocument parsed =
            verdles::detail::ParseDocument(xml.data(), xml.size(), false);
        if (parsed.doc == nullptr) {
            XML_LOG(kHostLogDetail, "Error in initWithXMLString, error description - %s",
                    parsed.error.c_str());
            return false;
        }
        impl->owned.adoptDocument(parsed.doc);
        impl->loadedBytes = xml.size();
        return true;
    } catch (const std::exception& e) {
        XML_LOG(kHostLogDetail, "Exception in initWithXMLString, error description - %s", e.what());
        return false;
    }
}

// Starts a document that holds just the named root element. No text was read, so loadedBytes stays
// 0 and writing starts without a size hint.
bool XMLParser::initWithRootElement(const std::string& name)
{
    if (impl->document() != nullptr) {
        XML_LOG(kHostLogError, "Error Description : XML is already initialized, tring to initilize again.");
        return false;
    }
    return noThrow(false, [&] {
        xmlDocPtr doc = verdles::detail::NewDocumentWithRoot(name);
        if (doc == nullptr) {
            XML_LOG(kHostLogDetail, "Error in initWithRootElement, invalid element name - %s", name.c_str());
            return false;
        }
        impl->owned.adoptDocument(doc);
        return true;
    });
}

// The whole document is turned into text in memory first, and the file is written only if that
// succeeds, so a failed dump never reaches the path. An empty path or a missing document gives
// false without a log line.
bool XMLParser::writeXMLToFilePathInUTF8(const std::string& path)
{
    if (path.empty() || impl->document() == nullptr) {
        return false;
    }
    return noThrow(false, [&] {
        std::string text;
        return verdles::detail::DumpDocument(impl->document(), text, impl->loadedBytes) &&
               verdles::detail::Platform::WriteFileAtomically(path, text);
    });
}

bool XMLParser::getXMLString(std::string& out)
{
    if (XML_REFUSED(impl->document() == nullptr, "Error in getXMLString")) {
        return false;
    }
    return noThrow(false, [&] {
        // Dumped into a local string and swapped in at the end, so the caller's string keeps its
        // content on every failure.
        std::string text;
        if (!verdles::detail::DumpDocument(impl->document(), text, impl->loadedBytes)) {
            XML_LOG(kHostLogDetail, "Error in getXMLString");
            return false;
        }
        out.swap(text);
        return true;
    });
}

// --- queries ---------------------------------------------------------------

bool XMLParser::nodeExistsXQuery(const std::string& query)
{
    if (XML_REFUSED(isInvalidAccess(), "Error in nodeExistsXQuery for query - %s", query.c_str())) {
        return false;
    }
    return noThrow(false, [&] {
        // A malformed query also ends here as a missing node: the result is false and the log line
        // is the same.
        if (impl->selectFirst(query) == nullptr) {
            XML_LOG(kHostLogDetail, "Node count < 0 in nodeExistsXQuery for query - %s", query.c_str());
            return false;
        }
        return true;
    });
}

// Takes the string value of the first selected node and ignores further matches. When nothing is
// selected, value is left as it was.
bool XMLParser::stringValueForXQuery(const std::string& query, std::string& value)
{
    if (XML_REFUSED(isInvalidAccess(), "Error in stringValueForXQuery for query - %s", query.c_str())) {
        return false;
    }
    return noThrow(false, [&] {
        xmlNodePtr first = impl->selectFirst(query);
        if (first == nullptr) {
            XML_LOG(kHostLogDetail, "Node count < 0 in stringValueForXQuery for query - %s", query.c_str());
            return false;
        }
        verdles::detail::AssignStringValue(first, value);
        return true;
    });
}

// Appends to values instead of replacing its content, and count reports only what this call added:
// a vector of two strings and a query that selects three nodes end with five strings and a count
// of 3. When the query fails, count is not written.
bool XMLParser::stringValueListForXQuery(const std::string& query, std::vector<std::string>& values,
                                         int* count)
{
    if (XML_REFUSED(isInvalidAccess(), "Error in stringValueListForXQuery - %s", query.c_str())) {
        return false;
    }
    return noThrow(false, [&] {
        std::vector<xmlNodePtr> nodes;
        std::string error;
        if (!impl->select(query, nodes, error)) {
            XML_LOG(kHostLogError, "Error in stringValueListForXQuery for query - %s - err( %s )",
                    query.c_str(), error.c_str());
            return false;
        }
        int appended = 0;
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            xmlChar* text = xmlXPathCastNodeToString(nodes[i]);
            if (text == nullptr) {
                XML_LOG(kHostLogError, "stringValueListForXQuery - %s - NULL at %d", query.c_str(),
                        static_cast<int>(i));
                // A skipped node leaves no gap, so positions in values can differ from positions
                // in the selection: if the second of three nodes has no text, two strings are
                // appended and count is 2.
                continue;
            }
            values.push_back(verdles::detail::TakeXmlString(text));
            ++appended;
        }
        if (count != nullptr) {
            *count = appended;
        }
        // Selecting nothing is a success with a count of 0, whereas stringValueForXQuery returns
        // false in that case.
        return true;
    });
}

// The handle points at the node inside the document, not at a copy: edits made through it change
// the document, and the caller must not free it.
void* XMLParser::getNodeForXQuery(const std::string& query)
{
    if (XML_REFUSED(isInvalidAccess(), "Error in getNodeForXQuery for query - %s", query.c_str())) {
        return nullptr;
    }
    // The return type is spelled out because the body returns both nullptr and a node pointer,
    // from which the compiler could not deduce a single type.
    return noThrow<void*>(nullptr, [&]() -> void* {
        xmlNodePtr first = impl->selectFirst(query);
        if (first == nullptr) {
            XML_LOG(kHostLogDetail, "Node count < 0 in getNodeForXQuery for query - %s", query.c_str());
            return nullptr;
        }
        return first;
    });
}

// Null with a count of 0 stands for a failed query as well as for an empty selection; only the
// failure is logged. The list is made by the ownership object, so callers do not free it.
void* XMLParser::getNodeListForXQuery(const std::string& query, int* count)
{
    if (count != nullptr) {
        *count = 0;
    }
    if (XML_REFUSED(isInvalidAccess(), "Error in getNodeListForXQuery for query - %s", query.c_str())) {
        return nullptr;
    }
    return noThrow<void*>(nullptr, [&]() -> void* {
        std::vector<xmlNodePtr> nodes;
        std::string error;
        if (!impl->select(query, nodes, error)) {
            XML_LOG(kHostLogDetail, "Node Not found in getNodeListForXQuery for query - %s - err( %s )",
                    query.c_str(), error.c_str());
            return nullptr;
        }
        if (nodes.empty()) {
            return nullptr;
        }
        // The length is taken before the vector is moved into the list, because its size cannot be
        // relied on afterwards.
        const int length = static_cast<int>(nodes.size());
        NodeList* list = impl->owned.makeList(std::move(nodes));
        if (count != nullptr) {
            *count = length;
        }
        return list;
    });
}

// Replaces the text of the first node the query selects. The lookup goes through getNodeForXQuery,
// so a miss writes that function's line and then the one here.
bool XMLParser::setValueForXQuery(const std::string& query, const std::string& value)
{
    if (impl->document() == nullptr) {
        XML_LOG(kHostLogError, "setValueForXQuery...XMLParser not initialized");
        return false;
    }
    if (query.empty()) {
        XML_LOG(kHostLogError, "setValueForXQuery...invalid arguments");
        return false;
    }
    xmlNodePtr node = asNode(getNodeForXQuery(query));
    if (node == nullptr) {
        XML_LOG(kHostLogError, "setValueForXQuery...no node for XQuery");
        return false;
    }
    // Checked before the node is touched, so refused text leaves the old content in place.
    if (XML_REFUSED(!verdles::detail::IsXmlText(value), kNotXmlText, "setValueForXQuery")) {
        return false;
    }
    return noThrow(false, [&] { return impl->owned.setTextContent(node, value); });
}

// --- node lists --------------------------------------------------------------

void* XMLParser::getNodeAtIndexFromNodeList(void* list, int index)
{
    // The order matters: the index test dereferences the list, and the short-circuiting conditions
    // reach it only after the null test has passed.
    if (XML_REFUSED(isInvalidAccess(), "Error in getNodeAtIndexFromNodeList") ||
        XML_REFUSED(list == nullptr, "Error in getNodeAtIndexFromNodeList, QVNodeList is NULL") ||
        XML_REFUSED(!isIndexOf(nodesOf(list), index),
                    "Error in getNodeAtIndexFromNodeList, invalid index - %d ", index)) {
        return nullptr;
    }
    return nodesOf(list)[static_cast<std::size_t>(index)];
}

bool XMLParser::getNodeValueAtIndexFromNodeList(void* list, int index, std::string& value)
{
    if (XML_REFUSED(isInvalidAccess(), "Error in getNodeValueAtIndexFromNodeList") ||
        XML_REFUSED(list == nullptr, "Error in getNodeValueAtIndexFromNodeList, QVNodeList is NULL") ||
        XML_REFUSED(!isIndexOf(nodesOf(list), index),
                    "Error in getNodeValueAtIndexFromNodeList, invalid index - %d ", index)) {
        return false;
    }
    return noThrow(false, [&] {
        xmlChar* text = xmlXPathCastNodeToString(nodesOf(list)[static_cast<std::size_t>(index)]);
        // When the conversion gives null, value keeps its earlier content and the call still
        // returns true.
        if (text != nullptr) {
            value = verdles::detail::TakeXmlString(text);
        }
        return true;
    });
}

// Does not ask for a loaded document, so it also works on a node that is not part of one. The
// count pointer is required here, while getNodeListForXQuery accepts null for it.
void* XMLParser::getChildrenNodeList(void* node, int* count)
{
    if (count == nullptr) {
        return nullptr;
    }
    *count = 0;
    if (node == nullptr) {
        return nullptr;
    }
    return noThrow<void*>(nullptr, [&]() -> void* {
        std::vector<xmlNodePtr> children;
        for (xmlNodePtr child = asNode(node)->children; child != nullptr; child = child->next) {
            // Only comments are left out; text nodes stay in the list. A node holding a text, a
            // comment and an element gives a count of 2.
            if (child->type != XML_COMMENT_NODE) {
                children.push_back(child);
            }
        }
        const int length = static_cast<int>(children.size());
        // A node without children yields an empty list and a count of 0, not null, so a null
        // result means the call was refused or failed.
        NodeList* list = impl->owned.makeList(std::move(children));
        *count = length;
        return list;
    });
}

// --- reading nodes -------------------------------------------------------------

bool XMLParser::getRootNode(void*& root)
{
    if (XML_REFUSED(impl->document() == nullptr, "Error in getRootNode")) {
        return false;
    }
    // A document can exist without a root element, which is why the result is tested separately.
    // The caller's root is written only on success.
    xmlNodePtr element = xmlDocGetRootElement(impl->document());
    if (XML_REFUSED(element == nullptr, "Error in getRootNode, document has no root element")) {
        return false;
    }
    root = element;
    return true;
}

bool XMLParser::getNodeTag(void* node, std::string& tag)
{
    // The guard asks whether this parser has a document, not where the node lives, so even a
    // detached node is refused while the parser is empty.
    if (XML_REFUSED(isInvalidAccess(), "Error in getNodeTag") ||
        XML_REFUSED(node == nullptr, "Error in getNodeTag, node is null")) {
        return false;
    }
    return noThrow(false, [&] {
        tag = QualifiedName(asNode(node));
        return true;
    });
}

// Writes the first child that is not a comment, and neither the node itself nor later children.
// For a node that holds a comment, then b, then c, the result is b. A node that holds only
// comments gives false without a log line.
bool XMLParser::getNodeXMLString(void* node, std::string& xml)
{
    if (XML_REFUSED(isInvalidAccess(), "Error in getNodeXMLString") ||
        XML_REFUSED(node == nullptr, "Error in getNodeXMLString, node is null") ||
        XML_REFUSED(asNode(node)->children == nullptr, "Error in getNodeXMLString, current node is null")) {
        return false;
    }
    for (xmlNodePtr child = asNode(node)->children; child != nullptr; child = child->next) {
        if (child->type != XML_COMMENT_NODE) {
            return noThrow(false, [&] { return verdles::detail::DumpNode(child, xml); });
        }
    }
    return false;
}

// Writes the node itself, where getNodeXMLString and getNodeFirstChildString write one of its
// children.
bool XMLParser::getXMLStringOfNode(void* node, std::string& xml)
{
    if (XML_REFUSED(isInvalidAccess(), "Error in getXMLStringOfNode") ||
        XML_REFUSED(node == nullptr, "Error in getXMLStringOfNode, node is null")) {
        return false;
    }
    return noThrow(false, [&] { return verdles::detail::DumpNode(asNode(node), xml); });
}

// Takes the very first child of whatever kind. For a node that holds a comment and then b, this
// gives the comment where getNodeXMLString gives b.
bool XMLParser::getNodeFirstChildString(void* node, std::string& xml)
{
    if (XML_REFUSED(isInvalidAccess(), "Error in getNodeFirstChildString") ||
        XML_REFUSED(node == nullptr, "Error in getNodeFirstChildString, node is null!") ||
        XML_REFUSED(asNode(node)->children == nullptr,
                    "Error in getNodeFirstChildString, curNode is null!")) {
        return false;
    }
    return noThrow(false, [&] { return verdles::detail::DumpNode(asNode(node)->children, xml); });
}

// Maps child names to their string values. The first child of a name wins and children without a
// name are skipped: a=1, b=2, a=3 gives a=1 and b=2. The map is ordered by name, so document order
// is lost.
std::map<std::string, std::string> XMLParser::getMapFromNode(void* node)
{
    using Map = std::map<std::string, std::string>;
    if (XML_REFUSED(isInvalidAccess(), "Error in getMapFromNode") ||
        XML_REFUSED(node == nullptr, "getMapFromNode ... node is null")) {
        return Map();
    }
    return noThrow(Map(), [&] {
        Map entries;
        for (xmlNodePtr child = asNode(node)->children; child != nullptr; child = child->next) {
            std::string name = QualifiedName(child);
            if (!name.empty() && entries.find(name) == entries.end()) {
                entries.emplace(std::move(name), StringValue(child));
            }
        }
        return entries;
    });
}

// Looks up several children in one pass over the node. The caller provides names, values and found
// with at least count entries each; found tells which values were filled, and the other strings
// keep their content.
int XMLParser::getValuesOfNamedChildren(void* node, const char* const* names, int count, std::string* values,
                                        bool* found)
{
    // Cleared before the guards, so that a refused call also leaves each flag false.
    for (int i = 0; i < count; ++i) {
        found[i] = false;
    }
    if (XML_REFUSED(isInvalidAccess(), "Error in getValuesOfNamedChildren") ||
        XML_REFUSED(node == nullptr, "getValuesOfNamedChildren ... node is null")) {
        return 0;
    }
    return noThrow(0, [&] {
        int matched = 0;
        // Stops as soon as each requested name has its value, so the remaining children are not
        // visited.
        for (xmlNodePtr child = asNode(node)->children; child != nullptr && matched < count;
             child = child->next) {
            for (int i = 0; i < count; ++i) {
                // The first child of a name wins.
                if (!found[i] && verdles::detail::HasQualifiedName(child, names[i])) {
                    verdles::detail::AssignStringValue(child, values[i]);
                    found[i] = true;
                    ++matched;
                    // One child fills one slot. If a name is listed twice, the second slot takes
                    // the next child of that name: names a, a with children a=1, a=2 give the
                    // values 1 and 2 and a result of 2.
                    break;
                }
            }
        }
        return matched;
    });
}

std::map<std::string, std::string> XMLParser::getMapOfNode(void* node)
{
    using Map = std::map<std::string, std::string>;
    if (XML_REFUSED(isInvalidAccess(), "Error in getMapOfNode") ||
        XML_REFUSED(node == nullptr, "Error in getMapOfNode, node is null")) {
        return Map();
    }
    const xmlElementType type = asNode(node)->type;
    // Text, CDATA and comment nodes have no name of their own to serve as a key, so they give an
    // empty map.
    if (type == XML_TEXT_NODE || type == XML_CDATA_SECTION_NODE || type == XML_COMMENT_NODE) {
        return Map();
    }
    return noThrow(Map(), [&] { return Map{{QualifiedName(asNode(node)), StringValue(asNode(node))}}; });
}

std::map<std::string, std::string> XMLParser::getAttrsMapOfNode(void* node)
{
    using Map = std::map<std::string, std::string>;
    if (XML_REFUSED(isInvalidAccess(), "Error in getAttrsMapOfNode") ||
        XML_REFUSED(node == nullptr, "Error in getAttrsMapOfNode, node is null")) {
        return Map();
    }
    // The properties field read below is meaningful for elements only; an attribute node, for
    // example, has a different structure at that place.
    if (asNode(node)->type != XML_ELEMENT_NODE) {
        return Map();
    }
    return noThrow(Map(), [&] {
        Map entries;
        for (xmlAttrPtr attribute = asNode(node)->properties; attribute != nullptr;
             attribute = attribute->next) {
            // libxml2 gives attributes and nodes the same leading fields, which is what allows an
            // attribute to be passed to helpers that take a node pointer.
            auto* asAttribute = reinterpret_cast<xmlNodePtr>(attribute);
            std::string name = QualifiedName(asAttribute);
            if (entries.find(name) == entries.end()) {
                entries.emplace(std::move(name), StringValue(asAttribute));
            }
        }
        return entries;
    });
}

// --- building ------------------------------------------------------------------

bool XMLParser::createNodeWithNameAndValue(const std::string& name, const std::string& value, void*& node)
{
    // There is no parent yet, so the name is judged with a null context. Both checks run before
    // anything is allocated.
    if (XML_REFUSED(!verdles::detail::IsXmlText(value), kNotXmlText, "createNodeWithNameAndValue") ||
        XML_REFUSED(!verdles::detail::ElementName(nullptr, name).ok,
                    "Error in createNodeWithNameAndValue, name would not read back: %.100s", name.c_str())) {
        return false;
    }
    xmlNodePtr element = noThrow<xmlNodePtr>(nullptr, [&] {
        xmlNodePtr made = verdles::detail::NewElement(impl->owned.holderDocument(), name, value);
        if (made != nullptr) {
            // The new element hangs in no tree that would free it, so the ownership object has to
            // know about it until it is attached with addChildToNode.
            impl->owned.own(made);
        }
        return made;
    });
    if (XML_REFUSED(element == nullptr, "Error in createNodeWithNameAndValue, XML Not initialized.")) {
        return false;
    }
    node = element;
    return true;
}

// For callers that do not need the handle of the new child.
bool XMLParser::addChildToNode(const std::string& name, const std::string& value, void* parent)
{
    void* child = nullptr;
    return addChildToNode(name, value, parent, child);
}

bool XMLParser::addChildToNode(const std::string& name, const std::string& value, void* parent, void*& child)
{
    if (XML_REFUSED(!verdles::detail::IsXmlText(value), kNotXmlText, "addChildToNode")) {
        return false;
    }
    if (XML_REFUSED(parent == nullptr, "Error in addChildToNode, parent node is null!") ||
        XML_REFUSED(asNode(parent)->type != XML_ELEMENT_NODE,
                    "Error in addChildToNode, parent node is not an element!")) {
        return false;
    }
    // The name is resolved against the parent: the result carries the local part and, for a
    // prefixed name, the namespace that is set on the new element below.
    const verdles::detail::WritableName written = verdles::detail::ElementName(asNode(parent), name);
    // The child sits one level below its parent, so a parent at kMaxDepth is refused while one at
    // kMaxDepth - 1 still takes a child.
    if (XML_REFUSED(!written.ok, "Error in addChildToNode, name would not read back: %.100s", name.c_str()) ||
        XML_REFUSED(verdles::detail::DepthOf(asNode(parent)) >= kMaxDepth,
                    "Error in addChildToNode, elements nested deeper than %zu would not read back",
                    kMaxDepth)) {
        return false;
    }
    // Made directly in the parent's document, so nothing needs adopting; a
    // prefixed name takes the binding its prefix has there.
    xmlNodePtr element = noThrow<xmlNodePtr>(nullptr, [&] {
        xmlNodePtr made = verdles::detail::NewElement(asNode(parent)->doc, written.local, value);
        if (made != nullptr && written.ns != nullptr) {
            xmlSetNs(made, written.ns);
        }
        return made;
    });
    if (element == nullptr) {
        XML_LOG(kHostLogDetail, "Error in createNodeWithNameAndValue, XML Not initialized.");
        XML_LOG(kHostLogDetail, "createNodeWithNameAndValue fails inside addChildToNode!");
        return false;
    }
    if (verdles::detail::AppendChild(asNode(parent), element) == nullptr) {
        // The element was never linked and was not given to the ownership object, so this is the
        // only place that can free it.
        xmlFreeNode(element);
        return false;
    }
    child = element;
    return true;
}

// Attaches an existing node, taking it away from wherever it hangs now, rather than making a new
// one.
bool XMLParser::addChildToNode(void* child, void* parent)
{
    // The null test comes first because the later conditions dereference both nodes. Moving a node
    // below itself would turn the tree into a cycle. The depth test counts the whole moved
    // subtree: a parent at depth 10 and a child of height 3 reach 13, which must not exceed
    // kMaxDepth.
    if (XML_REFUSED(child == nullptr || parent == nullptr,
                    "Error in addChildToNode, newNode or node is null!") ||
        XML_REFUSED(asNode(parent)->type != XML_ELEMENT_NODE ||
                        !verdles::detail::IsMovableKind(asNode(child)),
                    "Error in addChildToNode, node kind cannot be moved there!") ||
        XML_REFUSED(verdles::detail::IsAncestorOrSelf(asNode(child), asNode(parent)),
                    "Error in addChildToNode, node cannot be moved under itself!") ||
        XML_REFUSED(
            verdles::detail::DepthOf(asNode(parent)) + verdles::detail::HeightOf(asNode(child)) > kMaxDepth,
            "Error in addChildToNode, elements nested deeper than %zu would not read back", kMaxDepth)) {
        return false;
    }
    verdles::detail::XmlNodeOwnership::MoveUnder(asNode(child), asNode(parent));
    return true;
}

// Adds one child per entry, in the order of the keys. The result is that of the last entry alone,
// and an empty map gives false; failures of earlier entries show up only in the log.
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
    // The null test precedes those that read the node. They all run before the element is changed,
    // so a refused call leaves its attributes as they were.
    if (XML_REFUSED(node == nullptr, "Error in addAttributeToNode, node is null!") ||
        XML_REFUSED(asNode(node)->type != XML_ELEMENT_NODE ||
                        !verdles::detail::IsWritableAttributeName(asNode(node), name),
                    "Error in addAttributeToNode, invalid node or attribute name!") ||
        XML_REFUSED(!verdles::detail::HasRoomForAttribute(asNode(node), name),
                    "Error in addAttributeToNode, more than %zu attributes would not read back",
                    kMaxAttributesPerElement) ||
        XML_REFUSED(!verdles::detail::IsXmlText(value), kNotXmlText, "addAttributeToNode")) {
        return false;
    }
    // A name the element already carries takes the new value: an element
    // never holds two attributes of one name.
    return xmlSetProp(asNode(node), AsXml(name), AsXml(value)) != nullptr;
}

// Returns true on every path, including a null node and one that was left in place, so the result
// does not tell whether anything was removed.
bool XMLParser::deleteNode(void* node)
{
    if (XML_REFUSED(node == nullptr, "Error in deleteNode, node is null!")) {
        return true;
    }
    xmlNodePtr current = asNode(node);
    // A node without a parent is already outside a tree, so there is nothing to take it out of; an
    // element from createNodeWithNameAndValue that was never attached is left alone here.
    if (current->parent != nullptr &&
        (verdles::detail::IsMovableKind(current) || current->type == XML_ATTRIBUTE_NODE)) {
        noThrow(false, [&] {
            // Handed to the ownership object instead of being freed on the spot: node lists made
            // earlier store plain pointers and may still contain this node.
            impl->owned.retire(current);
            return true;
        });
    }
    return true;
}

}  // namespace PelixUtils
