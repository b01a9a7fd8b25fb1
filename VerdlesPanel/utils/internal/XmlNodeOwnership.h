// XmlNodeOwnership — what one XMLParser owns: its document, the node lists
// it handed out, and the loose nodes it created or detached, kept in a
// private holder document until the parser dies.
//
// A "ticket" marks a parentless node that the owner owns; the node points
// at its ticket through `_private`. Appending the node anywhere clears the
// ticket (MoveUnder), so the owner never touches a node that has become
// part of some document (and may have been freed with it). Every move and
// detach goes through xmlDOMWrapAdoptNode, which re-homes names, texts and
// namespaces, so owners may be destroyed in any order.
#ifndef VERDLES_UTILS_INTERNAL_XMLNODEOWNERSHIP_H
#define VERDLES_UTILS_INTERNAL_XMLNODEOWNERSHIP_H

#include <libxml/tree.h>

#include <memory>
#include <string>
#include <vector>

namespace verdles::detail {

// An immutable snapshot of node pointers, handed out as a list handle.
struct NodeList {
    std::vector<xmlNodePtr> nodes;
};

class XmlNodeOwnership {
public:
    XmlNodeOwnership() = default;
    // Frees the document, then the lists, then every still-owned loose
    // node, then the holder; never a node that was appended elsewhere.
    ~XmlNodeOwnership();
    XmlNodeOwnership(const XmlNodeOwnership&) = delete;
    XmlNodeOwnership& operator=(const XmlNodeOwnership&) = delete;

    xmlDocPtr document() const { return document_; }
    void adoptDocument(xmlDocPtr doc) { document_ = doc; }

    // The home of loose nodes (made on first use); null when out of memory.
    xmlDocPtr holderDocument();

    // Takes ownership of a parentless node.
    void own(xmlNodePtr node);

    // Takes a node out of its document and keeps it, loose, until the owner
    // dies, so that handles to it stay safe.
    void retire(xmlNodePtr node);

    // A list handle the owner keeps until it dies.
    NodeList* makeList(std::vector<xmlNodePtr> nodes);

    // Replaces the content of a node by the text `value`. Old children are
    // retired, not freed: handles to them stay safe.
    bool setTextContent(xmlNodePtr node, const std::string& value);

    // Unlinks `child` from wherever it is (any document, any owner) and
    // appends it as the last child of the element `parent`. The caller has
    // checked that `child` is movable and not an ancestor of `parent`.
    static void MoveUnder(xmlNodePtr child, xmlNodePtr parent);

private:
    struct Ticket {
        xmlNodePtr node;
        bool owned;
    };
    static void releaseTicket(xmlNodePtr node);

    xmlDocPtr document_ = nullptr;
    xmlDocPtr holder_ = nullptr;  // no dictionary
    std::vector<std::unique_ptr<NodeList>> lists_;
    std::vector<std::unique_ptr<Ticket>> tickets_;
};

}  // namespace verdles::detail

#endif
