/* XMLParser.h — one XML document with path queries, node handles and
 * serialisation. Every payload, reply and record of the library is read and
 * built through it.
 *
 *   PelixUtils::XMLParser xml;
 *   std::string id;
 *   if (xml.initWithXMLString(text) && xml.stringValueForXQuery("//command/requestID", id)) ...
 *
 * Failures never throw: operations return false, a null handle or an empty
 * map, leave their output arguments untouched and write a line through the
 * utility log (component "XMLParser").
 *
 * Parsing. Text is parsed strictly, files leniently (malformed markup is
 * repaired where possible; a file that yields no root element fails).
 * Whitespace-only text between elements never becomes a node (except under
 * xml:space="preserve"). External entities, DTDs and network resources are
 * never loaded; inputs larger than kMaxInputBytes, and documents beyond
 * the shape limits below (attributes, namespace declarations, depth, name
 * length, distinct names, entity expansion), are refused. The limits count
 * what the parser builds: markup in an entity's replacement text counts
 * where it is declared, and a document in UTF-16, UTF-32, EBCDIC or any
 * other encoding its declaration names is read (and counted) as its UTF-8
 * conversion. Attribute-list declarations (<!ATTLIST>), which would add
 * defaulted attributes and namespace declarations to every element they
 * name, are refused. libxml2 itself refuses a single attribute value, CDATA
 * section or comment longer than 10,000,000 bytes (text content has no such
 * bound below kMaxInputBytes). The host's libxml2 settings and error
 * handlers are never changed as the host would see them.
 *
 * Queries are XPath 1.0 location paths evaluated from the document node.
 * Compiled expressions are cached per thread (bounded; see
 * KeepThreadCaches for how long), so the same query evaluated again costs
 * one evaluation; plain child paths ("/a/b[2]/c",
 * "//a/b") are answered by walking the tree, with the same result, and a
 * warm query for a single-text element allocates nothing beyond what the
 * result string may need.
 *
 * Ownership of handles (void*):
 *  - A node handle is a node of some document; a list handle is an immutable
 *    snapshot of node pointers. Callers never free a handle.
 *  - The parser owns its document, every list it hands out, and every node
 *    it created or detached that is not linked into a document: a node made
 *    by createNodeWithNameAndValue, a node unlinked by deleteNode, and the
 *    old content replaced by setValueForXQuery. Such loose nodes live in a
 *    private holder document of the parser; all of them are freed when the
 *    parser is destroyed, never earlier, so a handle stays safe to use until
 *    then.
 *  - A loose node that is appended under a parent (in any parser's
 *    document) leaves its creator's ownership and becomes part of that
 *    document; it lives as long as that document, whatever becomes of the
 *    parser it came from. Moving a node between documents re-homes its
 *    strings and namespaces, so parsers may be destroyed in any order.
 *  - A node that is linked into a document dies with that document. Keep no
 *    handle into another parser's document beyond that parser's life.
 *  - A parser is used by one thread at a time; separate parsers may run on
 *    separate threads.
 */
#ifndef VERDLES_UTILS_XMLPARSER_H
#define VERDLES_UTILS_XMLPARSER_H

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <VerdlesPanel/utils/VerdlesExport.h>

namespace PelixUtils {

class VERDLES_EXPORT XMLParser {
public:
    /* Largest text or file accepted by the two loaders. */
    static constexpr std::size_t kMaxInputBytes = std::size_t{64} * 1024 * 1024;

    /* Shape limits, far beyond any payload, reply or file the library reads;
       they keep the cost of reading a document linear in its size. A text or
       file beyond one is refused like a malformed one (false, with a line
       naming the limit). Attributes of one element (namespace declarations
       not counted): */
    static constexpr std::size_t kMaxAttributesPerElement = 64;
    /* Namespace declarations on an element and its ancestors together. */
    static constexpr std::size_t kMaxNamespacesInScope = 64;
    /* Elements open at once (the parser's own limit, one past its
       xmlParserMaxDepth of 256; checked here as well when the process has
       raised that). */
    static constexpr std::size_t kMaxDepth = 257;
    /* Bytes of an element or attribute name part (the parser's own limit:
       a name costs time in proportion to its length). */
    static constexpr std::size_t kMaxNameLength = 50000;
    /* Distinct names one document may bring: element, attribute, prefix,
       entity and instruction names, namespace URIs, and the texts of at
       most three bytes the parser keeps with them. */
    static constexpr std::size_t kMaxDistinctNames = 65536;
    /* Entity references stay unexpanded in the tree, and reading a value
       expands them: a document whose text, every reference expanded, would
       exceed its literal text by more than this many bytes is refused. */
    static constexpr std::size_t kMaxEntityExpansionBytes = std::size_t{1024} * 1024;

    XMLParser();
    /* `logger` is a UtilsLogger* (or null for the utility log globals). */
    explicit XMLParser(void* logger);
    /* Releases the document, every list and every loose node it owns. */
    ~XMLParser();
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    /* Whether the calling thread keeps its query caches (the compiled
       queries and the evaluation context) while no parser made on it is
       alive. Off, the default, they go with the thread's last parser; on,
       a thread that makes one short-lived parser after another keeps
       reusing them. The plug-in entry points keep them on the host's thread
       from initialize to finalize. Nothing of this is left to the C
       runtime, so once every thread has let go of its caches the library
       can be unloaded. */
    static void KeepThreadCaches(bool keep);

    /* Where this document's log lines go (a PelixUtils::UtilsLogger, or null for the default). */
    void setLogger(void* logger);
    /* True when a document is loaded. */
    bool isInitialized() const;
    /* False when a document is loaded; otherwise logs "XML Not initialized". */
    bool isInvalidAccess();

    // --- loading and saving -------------------------------------------
    /* Reads and leniently parses a file; refused when already loaded. */
    bool initWithXMLPath(const std::string& path);
    /* Strictly parses a text; refused when already loaded. */
    bool initWithXMLString(const std::string& xml);
    /* A new document holding only the empty element `name` (what parsing
       "<name/>" gives, without parsing); refused when already loaded or
       when the name is not a valid element name. */
    bool initWithRootElement(const std::string& name);
    /* Writes the indented document, declared UTF-8, atomically (temporary
       file in the same directory, flushed, renamed over the target). */
    bool writeXMLToFilePathInUTF8(const std::string& path);
    /* The whole document, indented, with an XML declaration. */
    bool getXMLString(std::string& out);

    // --- queries ----------------------------------------------------------
    bool nodeExistsXQuery(const std::string& query);
    /* String value (all descendant text) of the first selected node. */
    bool stringValueForXQuery(const std::string& query, std::string& value);
    /* Appends the string value of every selected node; `count` (optional)
       receives how many were appended. False only on an evaluation error. */
    bool stringValueListForXQuery(const std::string& query, std::vector<std::string>& values, int* count);
    void* getNodeForXQuery(const std::string& query);
    /* Null when nothing is selected or on an error; `count` is 0 then. */
    void* getNodeListForXQuery(const std::string& query, int* count);
    /* Replaces the first selected node's content by the text `value`. */
    bool setValueForXQuery(const std::string& query, const std::string& value);

    // --- node lists -------------------------------------------------------
    void* getNodeAtIndexFromNodeList(void* list, int index);
    bool getNodeValueAtIndexFromNodeList(void* list, int index, std::string& value);
    /* The node's children without comments; `count` is required. Needs no
       loaded document. */
    void* getChildrenNodeList(void* node, int* count);

    // --- reading nodes ----------------------------------------------------
    bool getRootNode(void*& root);
    bool getNodeTag(void* node, std::string& tag);
    /* Compact text of the node's first child that is not a comment. */
    bool getNodeXMLString(void* node, std::string& xml);
    /* Compact text of the node itself. */
    bool getXMLStringOfNode(void* node, std::string& xml);
    /* Compact text of the node's first child, whatever its kind. */
    bool getNodeFirstChildString(void* node, std::string& xml);
    /* Child element name -> string value; the first child of a name wins.
       Children without a name (text, comments) are skipped. */
    std::map<std::string, std::string> getMapFromNode(void* node);
    /* The same without a map: for each i < count, the string value of the
       first child named names[i] into values[i] and true into found[i];
       values of absent names are left untouched and found[i] is false.
       Returns how many names were found. */
    int getValuesOfNamedChildren(void* node, const char* const* names, int count, std::string* values,
                                 bool* found);
    /* At most one entry: the node's own name -> its string value. */
    std::map<std::string, std::string> getMapOfNode(void* node);
    /* Attribute name -> value; the first attribute of a name wins. */
    std::map<std::string, std::string> getAttrsMapOfNode(void* node);

    // --- building (no loaded document needed) ------------------------------
    /* Every text put into a document (element text, attribute values, the
       value of setValueForXQuery) must be UTF-8 made of characters XML
       allows (no control characters but tab, line feed and carriage
       return); other text is refused (false, with a line), so a document
       built here always serialises as well-formed XML. */
    /* A new, unlinked element `name` holding the text `value`, owned by this
       parser until it is appended somewhere. Invalid element names fail. */
    bool createNodeWithNameAndValue(const std::string& name, const std::string& value, void*& node);
    bool addChildToNode(const std::string& name, const std::string& value, void* parent);
    bool addChildToNode(const std::string& name, const std::string& value, void* parent, void*& child);
    /* Unlinks `child` from wherever it is (any document) and appends it as
       the last child of `parent`. Refuses to move a node under itself or
       its own descendant. */
    bool addChildToNode(void* child, void* parent);
    /* One element per entry, in key order; the last append's result, false
       for an empty map. */
    bool addMapToNode(void* parent, const std::map<std::string, std::string>& entries);
    bool addAttributeToNode(void* node, const std::string& name, const std::string& value);
    /* Unlinks the node from its document; the node is kept (owned by this
       parser) until the parser is destroyed. Always true. */
    bool deleteNode(void* node);

private:
    struct Impl;
    void* logger;
    std::unique_ptr<Impl> impl;
};

}  // namespace PelixUtils

#endif  // VERDLES_UTILS_XMLPARSER_H
