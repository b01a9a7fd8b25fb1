// XmlEntityExpansion — a node's subtree with its entity references spelled
// out, for writing a node apart from its document.
//
//   bool failed = false;
//   xmlNodePtr copy = verdles::detail::ExpandedCopy(node, failed);   // null: use node
//   ... dump copy ? copy : node ...; xmlFreeNode(copy);
//
// A reference reads only where its declaration is: the text of one node
// taken out of its document (a payload, a fragment) must carry what the
// reference stands for, or it would not parse again.
#ifndef VERDLES_UTILS_INTERNAL_XMLENTITYEXPANSION_H
#define VERDLES_UTILS_INTERNAL_XMLENTITYEXPANSION_H

#include <libxml/tree.h>

#include <cstddef>

namespace verdles::detail {

// Nodes an expanded copy may hold.
constexpr std::size_t kMaxExpandedNodes = 100000;

// Null when the subtree of `node` holds no entity reference (in content or
// in an attribute value). Otherwise an unlinked copy in the node's document
// (the caller frees it) in which every reference to an internal entity is
// replaced by the entity's content and every other one (an external
// entity, never loaded) is left out; `failed` when that copy would exceed
// kMaxExpandedNodes or memory runs out.
xmlNodePtr ExpandedCopy(xmlNodePtr node, bool& failed);

}  // namespace verdles::detail

#endif
