/*
 * Keeps libxml2 nodes alive for as long as handles to them may be used, and frees each one once. A
 * detached node is re-homed in the holder document and given a ticket, and moving it under a
 * parent cancels the ticket, whichever owner issued it. `_private` is the only link from node to
 * ticket, so nothing else may be stored there.
 */
#include <VerdlesPanel/utils/internal/XmlNodeOwnership.h>

#include <VerdlesPanel/utils/internal/XmlNodes.h>

namespace verdles::detail {

XmlNodeOwnership::~XmlNodeOwnership()
{
    if (document_ != nullptr) {
        xmlFreeDoc(document_);
    }
    lists_.clear();
    for (const auto& ticket : tickets_) {
        // A cancelled ticket's node may already be gone with another document, so the flag is read
        // before the node pointer is touched.
        if (ticket->owned) {
            ticket->node->_private = nullptr;
            xmlFreeNode(ticket->node);
        }
    }
    // Comes last because xmlFreeNode consults the node's document, which for retired nodes is the
    // holder.
    if (holder_ != nullptr) {
        xmlFreeDoc(holder_);
    }
}

xmlDocPtr XmlNodeOwnership::holderDocument()
{
    if (holder_ == nullptr) {
        holder_ = xmlNewDoc(BAD_CAST "1.0");
    }
    return holder_;
}

void XmlNodeOwnership::own(xmlNodePtr node)
{
    // Tickets are allocated singly so their addresses survive growth of the vector. The node must
    // not carry a live ticket already, or two tickets would free it.
    tickets_.push_back(std::make_unique<Ticket>(Ticket{node, true}));
    node->_private = tickets_.back().get();
}

void XmlNodeOwnership::releaseTicket(xmlNodePtr node)
{
    if (node->_private != nullptr) {
        static_cast<Ticket*>(node->_private)->owned = false;
        node->_private = nullptr;
    }
}

void XmlNodeOwnership::retire(xmlNodePtr node)
{
    xmlUnlinkNode(node);
    xmlDocPtr home = holderDocument();
    if (home == nullptr) {
        return;  // out of memory: the node stays loose where it was
    }
    if (node->doc != home) {
        xmlDOMWrapAdoptNode(nullptr, node->doc, node, home, nullptr, 0);
    } else if (node->type == XML_ELEMENT_NODE) {
        // A node already at home needs no adoption, but its prefix may be declared on the parent
        // it just left, so the declaration has to be made available on the node itself.
        xmlDOMWrapReconcileNamespaces(nullptr, node, 0);
    }
    own(node);
}

NodeList* XmlNodeOwnership::makeList(std::vector<xmlNodePtr> nodes)
{
    lists_.push_back(std::make_unique<NodeList>(NodeList{std::move(nodes)}));
    return lists_.back().get();
}

bool XmlNodeOwnership::setTextContent(xmlNodePtr node, const std::string& value)
{
    if (node->type != XML_ELEMENT_NODE && node->type != XML_ATTRIBUTE_NODE) {
        xmlNodeSetContentLen(node, AsXml(value), static_cast<int>(value.size()));
        return true;
    }
    // retire() unlinks even when it cannot get a holder, so the loop ends.
    while (node->children != nullptr) {
        retire(node->children);
    }
    if (!value.empty()) {
        // The value is stored as raw text, so `a&b` is not read as a reference. Its size must fit
        // an int.
        xmlNodePtr text = xmlNewDocTextLen(node->doc, AsXml(value), static_cast<int>(value.size()));
        if (text == nullptr || xmlAddChild(node, text) == nullptr) {  // no children: nothing to merge with
            xmlFreeNode(text);
            return false;
        }
    }
    return true;
}

void XmlNodeOwnership::MoveUnder(xmlNodePtr child, xmlNodePtr parent)
{
    releaseTicket(child);
    xmlUnlinkNode(child);
    if (child->doc != parent->doc) {
        // Re-homes names, texts and namespaces into the destination document.
        xmlDOMWrapAdoptNode(nullptr, child->doc, child, parent->doc, parent, 0);
        // Adoption resolves namespaces against `parent` but does not link. In the other branch
        // linking comes first, because reconciling searches upwards through the new ancestors.
        AppendChild(parent, child);
    } else {
        AppendChild(parent, child);
        if (child->type == XML_ELEMENT_NODE) {
            xmlDOMWrapReconcileNamespaces(nullptr, child, 0);
        }
    }
}

}  // namespace verdles::detail
