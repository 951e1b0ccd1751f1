// A look over a document's tree for broken links: parents, positions,
// owners, dead or foreign elements where live ones belong. For tests and
// fuzzers, which check it after every change.
#pragma once

#include <string>

#include "outside/kvhtml/core/dom.hpp"

namespace kvhtml::core {

// The first fault found under the root, or empty when the tree is sound.
std::string tree_fault(const document& doc);
// The same for a tree that is not the document's (a loose element).
std::string subtree_fault(const document& doc, const element* top);

}  // namespace kvhtml::core
