/*
 * Copies a node's subtree and writes the content of its entity references into the copy, leaving
 * the source tree as it was. ExpandedCopy scans for a reference first and copies just when it
 * finds one, then runs Expansion::pass over the copy until a pass replaces no reference node.
 * Attribute values are flattened to text in place, while references in content give way to copies
 * of the entity's nodes. Inserted nodes are counted across the passes, which also ends the
 * expansion of an entity whose content refers back to itself.
 */
#include <VerdlesPanel/utils/internal/XmlEntityExpansion.h>

#include <libxml/entities.h>

namespace verdles::detail {

namespace {

// The next node after `node` in a walk of the subtree of `root` that goes
// into elements only (an entity reference's children are its declaration).
xmlNodePtr nextInSubtree(xmlNodePtr node, xmlNodePtr root)
{
    if (node->type == XML_ELEMENT_NODE && node->children != nullptr) {
        return node->children;
    }
    // Climbs to the nearest ancestor that has a following sibling. The test against root comes
    // first, so the walk does not stray into root's own siblings or parent.
    while (node != root && node->next == nullptr) {
        node = node->parent;
    }
    return node == root ? nullptr : node->next;
}

bool attributeHoldsReference(xmlAttrPtr attribute)
{
    for (xmlNodePtr part = attribute->children; part != nullptr; part = part->next) {
        if (part->type == XML_ENTITY_REF_NODE) {
            return true;
        }
    }
    return false;
}

bool holdsReference(xmlNodePtr root)
{
    for (xmlNodePtr node = root; node != nullptr; node = nextInSubtree(node, root)) {
        if (node->type == XML_ENTITY_REF_NODE) {
            return true;
        }
        if (node->type == XML_ELEMENT_NODE) {
            for (xmlAttrPtr attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
                if (attributeHoldsReference(attribute)) {
                    return true;
                }
            }
        }
    }
    return false;
}

class Expansion {
public:
    explicit Expansion(xmlNodePtr copy) : root_(copy) {}

    // One pass over the copy: each reference met is replaced by a copy of
    // its entity's content (whose own references the next pass meets).
    // False when the copy grows past its bound or memory runs out.
    bool pass(bool& replaced)
    {
        replaced = false;
        for (xmlNodePtr node = root_; node != nullptr;) {
            // The successor is taken before replace() frees the reference. New nodes go in ahead
            // of the reference, so this pass does not enter them: if entity a refers to b, pass
            // one leaves b's reference, pass two replaces it and pass three finds nothing.
            xmlNodePtr next = nextInSubtree(node, root_);
            if (node->type == XML_ELEMENT_NODE && !expandAttributes(node)) {
                return false;
            }
            if (node->type == XML_ENTITY_REF_NODE && node != root_) {
                if (!replace(node)) {
                    return false;
                }
                replaced = true;
            }
            node = next;
        }
        return true;
    }

private:
    bool expandAttributes(xmlNodePtr element)
    {
        for (xmlAttrPtr attribute = element->properties; attribute != nullptr; attribute = attribute->next) {
            if (!attributeHoldsReference(attribute)) {
                continue;
            }
            // The value with every reference read through (libxml2 follows
            // nested ones), set back as one text: never read as markup.
            xmlChar* value = xmlNodeListGetString(element->doc, attribute->children, 1);
            // The attribute already exists under this name and namespace, so the call replaces its
            // value in place and the loop can go on from the same attribute.
            const bool set = xmlSetNsProp(element, attribute->ns, attribute->name,
                                          value != nullptr ? value : BAD_CAST "") != nullptr;
            xmlFree(value);
            if (!set) {
                return false;
            }
        }
        return true;
    }

    bool replace(xmlNodePtr reference)
    {
        xmlEntityPtr entity = xmlGetDocEntity(reference->doc, reference->name);
        if (entity != nullptr && entity->etype == XML_INTERNAL_GENERAL_ENTITY) {
            xmlNodePtr content = entity->children != nullptr
                                     ? xmlDocCopyNodeList(reference->doc, entity->children)
                                     : xmlNewDocText(reference->doc, entity->content);
            if (content == nullptr && (entity->children != nullptr || entity->content != nullptr)) {
                return false;
            }
            for (xmlNodePtr node = content; node != nullptr;) {
                xmlNodePtr next = node->next;
                // Counted while the node is still linked to those after it, so that one
                // xmlFreeNodeList releases everything not yet moved.
                if (!count(node)) {
                    xmlFreeNodeList(node);
                    return false;
                }
                // Cut off from the rest, so that after a failed insert the node and the remainder
                // are freed separately. Inserting one by one before the reference keeps the
                // content's order.
                node->next = nullptr;
                if (next != nullptr) {
                    next->prev = nullptr;
                }
                if (xmlAddPrevSibling(reference, node) == nullptr) {
                    xmlFreeNode(node);
                    xmlFreeNodeList(next);
                    return false;
                }
                node = next;
            }
        }
        // Also reached when the entity is undeclared or not internal, and the reference then goes
        // without a replacement. Freeing a reference node does not free the declaration its
        // children point to.
        xmlUnlinkNode(reference);
        xmlFreeNode(reference);
        return true;
    }

    // Counts the nodes of one subtree against the bound.
    bool count(xmlNodePtr subtree)
    {
        for (xmlNodePtr node = subtree; node != nullptr; node = nextInSubtree(node, subtree)) {
            if (++nodes_ > kMaxExpandedNodes) {
                return false;
            }
        }
        return true;
    }

    xmlNodePtr root_;
    std::size_t nodes_ = 0;
};

}  // namespace

xmlNodePtr ExpandedCopy(xmlNodePtr node, bool& failed)
{
    failed = false;
    if (!holdsReference(node)) {
        return nullptr;
    }
    xmlNodePtr copy = xmlDocCopyNode(node, node->doc, 1);
    if (copy == nullptr) {
        failed = true;
        return nullptr;
    }
    Expansion expansion(copy);
    for (bool replaced = true; replaced;) {
        if (!expansion.pass(replaced)) {
            xmlFreeNode(copy);
            failed = true;
            return nullptr;
        }
    }
    return copy;
}

}  // namespace verdles::detail
