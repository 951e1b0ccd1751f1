/*
 * Walks an element tree depth first and returns, as a readable sentence, the first broken link it
 * meets, or an empty string when none is found. subtree_fault starts at any element. tree_fault
 * starts at the document's root and also demands that the root has no parent.
 */
#include "outside/kvhtml/core/tree_check.hpp"

#include <vector>

namespace kvhtml::core {

namespace {

// Labels an element for messages as its tag, plus #id when it has one: <div#main>, or just <div>.
std::string name_of(const element* e) {
    const std::string* id = e->attribute("id");
    return "<" + e->tag + (id ? "#" + *id : std::string()) + ">";
}

}  // namespace

std::string subtree_fault(const document& doc, const element* top) {
    if (!top) return {};
    if (top->dead) return name_of(top) + " is dead";
    // A node listed under two elements names only one of them as its parent.
    std::vector<const element*> stack{top};
    while (!stack.empty()) {
        const element* e = stack.back();
        stack.pop_back();
        if (e->dead) return name_of(e) + " is dead but in the tree";
        if (e->doc != &doc) return name_of(e) + " belongs to another document";
        if (doc.by_uid(e->uid) != e) return name_of(e) + " is not found by its uid";
        // k counts the element nodes seen so far, and each must equal kids[k] and carry index k.
        // So nodes text, <a>, text, <b> needs kids {a, b}, with indices 0 and 1.
        size_t k = 0;
        for (const node* n : e->nodes) {
            if (n->parent != e) return "a child of " + name_of(e) + " names another parent";
            if (const element* c = const_cast<node*>(n)->as_element()) {
                if (k >= e->kids.size() || e->kids[k] != c) return "the element children of " + name_of(e) + " are out of step";
                if (c->index != k) return name_of(c) + " has a wrong index";
                ++k;
                stack.push_back(c);
            }
        }
        // Catches kids entries left over after the last element node.
        if (k != e->kids.size()) return name_of(e) + " lists more element children than nodes";
    }
    return {};
}

std::string tree_fault(const document& doc) {
    const element* root = doc.root();
    // A document without a root has no tree to fault.
    if (!root) return {};
    if (root->parent) return "the root has a parent";
    return subtree_fault(doc, root);
}

}  // namespace kvhtml::core
