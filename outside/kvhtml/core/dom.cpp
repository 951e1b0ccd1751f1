#include "outside/kvhtml/core/dom.hpp"

#include <algorithm>
#include <atomic>

#include "outside/kvhtml/core/style.hpp"
#include "outside/kvhtml/core/text.hpp"

namespace kvhtml::core {

namespace {
// Unique across all documents of the process, so that a UID never names an
// element of another page.
std::atomic<std::uint32_t> next_uid{1};
}  // namespace

element::element(std::string tag_name) : node(element_node), tag(std::move(tag_name)) {}
element::~element() = default;

const std::string* element::attribute(std::string_view name) const {
    for (auto& a : attributes)
        if (a.first == name) return &a.second;
    return nullptr;
}

void element::set_attribute(std::string_view name, std::string_view value) {
    for (auto& a : attributes)
        if (a.first == name) {
            a.second = value;
            return;
        }
    attributes.emplace_back(std::string(name), std::string(value));
}

bool element::remove_attribute(std::string_view name) {
    for (auto it = attributes.begin(); it != attributes.end(); ++it)
        if (it->first == name) {
            attributes.erase(it);
            return true;
        }
    return false;
}

bool element::has_class(std::string_view name) const {
    const std::string* c = attribute("class");
    return c && has_word(*c, name);
}

bool element::contains(const element* other) const {
    for (; other; other = other->parent)
        if (other == this) return true;
    return false;
}

std::string element::inner_text() const {
    // Without recursion: trees made by inserts can be deeper than the stack.
    std::string out;
    std::vector<const node*> stack(nodes.rbegin(), nodes.rend());
    while (!stack.empty()) {
        const node* n = stack.back();
        stack.pop_back();
        if (n->kind == node::text_node) out += n->data;
        else if (n->kind == node::element_node)
            for (auto it = static_cast<const element*>(n)->nodes.rbegin();
                 it != static_cast<const element*>(n)->nodes.rend(); ++it)
                stack.push_back(*it);
    }
    return out;
}

document::document() : styles(std::make_unique<style_engine>()) {}

document::~document() { clear(); }

void document::clear() {
    // Everything still owned dies now; elements with handles stay as dead
    // shells until the host lets them go.
    if (root_) destroy(root_);
    while (!loose_.empty()) destroy(*loose_.begin());
}

void document::set_root(element* e) {
    while (root_) destroy(root_);  // its end may load another page meanwhile
    loose_.erase(e);
    root_ = e;
    ++version;
    mark_dirty(e);
}

element* document::create_element(std::string_view tag, bool loose) {
    auto* e = new element(lower_ascii(tag));
    e->doc = this;
    e->uid = next_uid++;
    uids_.emplace(e->uid, e);
    if (loose) loose_.insert(e);
    return e;
}

node* document::create_text(std::string_view t) {
    auto* n = new node(node::text_node);
    n->data = t;
    return n;
}

void document::renumber(element* parent, size_t from) {
    for (size_t i = from; i < parent->kids.size(); ++i) parent->kids[i]->index = static_cast<std::uint32_t>(i);
}

void document::unlink(node* n) {
    element* p = n->parent;
    if (!p) return;
    auto it = std::find(p->nodes.begin(), p->nodes.end(), n);
    if (it != p->nodes.end()) p->nodes.erase(it);
    size_t removed_at = std::string::npos;
    if (element* e = n->as_element()) {
        size_t i = e->index;
        if (i < p->kids.size() && p->kids[i] == e) {
            p->kids.erase(p->kids.begin() + static_cast<std::ptrdiff_t>(i));
            renumber(p, i);
            removed_at = i;
        }
    }
    n->parent = nullptr;
    ++version;
    if (p->kids.empty()) attributes_changed(p, {});  // it may now be :empty
    else siblings_changed(p, removed_at, false);
}

bool document::insert(element* parent, node* child, size_t index) {
    if (parent->dead || parent->doc != this) return false;
    if (element* e = child->as_element()) {
        // The root goes nowhere: under a loose element it would die with
        // it while the document still points at it.
        if (e == root_ || e->contains(parent) || e->dead || e->dying || !e->doc) return false;
        if (e->doc != this) {
            if (e->parent || e->doc->root() == e) return false;
            adopt(e);
        }
    }
    unlink(child);
    size_t position = parent->nodes.size();
    if (index < parent->kids.size()) {
        auto it = std::find(parent->nodes.begin(), parent->nodes.end(), parent->kids[index]);
        position = static_cast<size_t>(it - parent->nodes.begin());
    }
    insert_before_node(parent, child, position);
    return true;
}

void document::insert_before_node(element* parent, node* child, size_t position) {
    unlink(child);
    position = std::min(position, parent->nodes.size());
    parent->nodes.insert(parent->nodes.begin() + static_cast<std::ptrdiff_t>(position), child);
    child->parent = parent;
    size_t inserted_at = std::string::npos;
    if (element* e = child->as_element()) {
        loose_.erase(e);
        size_t k = 0;
        if (position + 1 == parent->nodes.size()) {
            k = parent->kids.size();  // appending: the common case
        } else {
            for (size_t i = 0; i < position; ++i)
                if (parent->nodes[i]->is_element()) ++k;
        }
        parent->kids.insert(parent->kids.begin() + static_cast<std::ptrdiff_t>(k), e);
        renumber(parent, k);
        mark_dirty(e);
        inserted_at = k;
    }
    ++version;
    if (parent->nodes.size() == 1) attributes_changed(parent, {});  // no longer :empty
    else siblings_changed(parent, inserted_at, true);
}

void document::siblings_changed(element* parent, size_t at, bool inserted) {
    if (parent->style_dirty) return;  // its whole subtree is computed anyway
    if (styles->sibling_sensitive()) mark_children_changed(parent);
    const behavior_reach& reach = styles->reach();
    if (!reach.any || at == std::string::npos) return;
    // An inserted element is dirty already; what follows it and what came
    // before it may name other behaviours now.
    mark_kids(parent, inserted ? at + 1 : at, reach.after);
    size_t before = std::min<size_t>(at, reach.before);
    mark_kids(parent, at - before, static_cast<std::uint32_t>(before));
}

void document::mark_kids(element* parent, size_t from, std::uint32_t count) {
    size_t end = parent->kids.size();
    if (count != behavior_reach::all) end = std::min(end, from + count);
    for (size_t i = from; i < end; ++i) mark_dirty(parent->kids[i]);
}

void document::detach(element* e) {
    if ((!e->parent && e != root_) || e->dying) return;
    if (hooks) {
        // The host's handlers hear of it first, and may delete or move it:
        // then that stands.
        held_element keep(e);
        element* parent = e->parent;
        bool was_root = e == root_;
        hooks->element_detaching(*e);
        if (e->dead || e->doc != this || e->parent != parent || (e == root_) != was_root) return;
    }
    if (e == root_) root_ = nullptr;
    unlink(e);
    loose_.insert(e);
    mark_dirty(e);
}

void document::adopt(element* e) {
    document* from = e->doc;
    from->loose_.erase(e);
    std::vector<element*> stack{e};
    while (!stack.empty()) {
        element* x = stack.back();
        stack.pop_back();
        from->uids_.erase(x->uid);
        from->dirty_roots.erase(x);
        from->deferred_roots.erase(x);
        x->doc = this;
        uids_.emplace(x->uid, x);
        x->behaviors.clear();
        x->style.reset();  // its values belong to the other document's engine
        for (element* k : x->kids) stack.push_back(k);
    }
    ++from->version;
    loose_.insert(e);
    mark_dirty(e);
}

void document::kill(element* top) {
    // Parents first, as the host expects to hear of them. The host's hooks
    // may change the tree meanwhile: every element waiting on the stack is
    // held, and one that a hook moved out from under a dying parent lives on.
    std::vector<element*> stack{top};  // the caller holds the top
    while (!stack.empty()) {
        element* e = stack.back();
        stack.pop_back();
        bool still_below = e == top || (e->parent && e->parent->dead);
        if (!e->dead && !e->dying && still_below) {
            e->dying = true;
            loose_.erase(e);  // so that a clear() the hook starts passes it by
            if (hooks) hooks->element_dying(*e);
            e->dead = true;
            uids_.erase(e->uid);
            dirty_roots.erase(e);
            deferred_roots.erase(e);
            e->handlers.clear();
            e->behaviors.clear();
            e->expando = nullptr;
            e->expando_finalizer = nullptr;
            e->style.reset();
            for (auto it = e->kids.rbegin(); it != e->kids.rend(); ++it) {
                hold(*it);
                stack.push_back(*it);
            }
        }
        if (e != top) release(e);
    }
}

void document::dispose(node* top) {
    std::vector<node*> stack{top};
    while (!stack.empty()) {
        node* n = stack.back();
        stack.pop_back();
        element* e = n->as_element();
        if (!e) {
            delete n;
            continue;
        }
        for (node* c : e->nodes) {
            c->parent = nullptr;
            stack.push_back(c);
        }
        e->nodes.clear();
        e->kids.clear();
        if (e->refs <= 0) {
            delete e;
        } else {
            e->doc = nullptr;
        }
    }
}

void document::destroy(element* e) {
    if (e->dead || e->dying) return;
    if (e == root_) root_ = nullptr;
    unlink(e);
    hold(e);  // whatever the hooks do to its handles, it is freed only here
    kill(e);
    ++version;
    dispose(e);
    release(e);
}

void document::remove_children(element* parent) {
    while (!parent->nodes.empty()) {
        node* n = parent->nodes.back();
        if (element* e = n->as_element()) {
            destroy(e);
            if (!parent->nodes.empty() && parent->nodes.back() == n) unlink(n);  // one already dying: let it go on
        } else {
            unlink(n);
            delete n;
        }
    }
    mark_dirty(parent);
}

element* document::clone(const element* src) {
    // Depth first without recursion, so that the copies get their UIDs in
    // document order.
    struct frame {
        const element* from;
        element* to;
        size_t next;
    };
    auto copy_of = [this](const element* from) {
        element* e = create_element(from->tag);
        e->attributes = from->attributes;
        e->style_overrides = from->style_overrides;
        e->state = from->state;
        return e;
    };
    element* top = copy_of(src);
    std::vector<frame> stack{{src, top, 0}};
    while (!stack.empty()) {
        frame& f = stack.back();
        if (f.next == f.from->nodes.size()) {
            stack.pop_back();
            continue;
        }
        const node* c = f.from->nodes[f.next++];
        element* to = f.to;
        if (c->kind == node::element_node) {
            const element* from = static_cast<const element*>(c);
            element* e = copy_of(from);
            insert_before_node(to, e, to->nodes.size());
            stack.push_back({from, e, 0});
        } else {
            node* t = new node(c->kind);
            t->data = c->data;
            insert_before_node(to, t, to->nodes.size());
        }
    }
    return top;
}

namespace {

// Orders items by cmp, stably, by merging runs through a buffer: every
// comparison is between two items of the range and every move stays in it,
// whatever the comparator answers.
void merge_sort(std::vector<element*>& items, const std::function<int(element*, element*)>& cmp) {
    std::vector<element*> buffer(items.size());
    for (size_t width = 1; width < items.size(); width *= 2) {
        for (size_t lo = 0; lo < items.size(); lo += 2 * width) {
            size_t mid = std::min(lo + width, items.size());
            size_t hi = std::min(lo + 2 * width, items.size());
            size_t a = lo, b = mid, out = lo;
            while (a < mid && b < hi) buffer[out++] = cmp(items[b], items[a]) < 0 ? items[b++] : items[a++];
            while (a < mid) buffer[out++] = items[a++];
            while (b < hi) buffer[out++] = items[b++];
        }
        items.swap(buffer);
    }
}

}  // namespace

bool document::sort(element* parent, size_t first, size_t last, const std::function<int(element*, element*)>& cmp) {
    last = std::min(last, parent->kids.size());
    if (first >= last) return true;
    std::vector<element*> items(parent->kids.begin() + static_cast<std::ptrdiff_t>(first),
                                parent->kids.begin() + static_cast<std::ptrdiff_t>(last));
    // The comparator is the host's: it may delete or move what it is given.
    // Everything stays allocated while it runs, and any change of the tree
    // meanwhile makes the order moot.
    hold(parent);
    for (element* e : items) hold(e);
    std::uint64_t before = version;
    bool unchanged = false;
    try {
        merge_sort(items, cmp);
        unchanged = version == before && !parent->dead;
    } catch (...) {
        for (element* e : items) release(e);
        release(parent);
        throw;
    }
    if (unchanged) {
        std::vector<size_t> slots;
        for (size_t i = 0; i < parent->nodes.size(); ++i) {
            element* e = parent->nodes[i]->as_element();
            if (e && e->index >= first && e->index < last) slots.push_back(i);
        }
        for (size_t k = 0; k < items.size(); ++k) {
            parent->nodes[slots[k]] = items[k];
            parent->kids[first + k] = items[k];
        }
        renumber(parent, first);
        ++version;
        if (!parent->style_dirty) {
            if (styles->sibling_sensitive()) mark_children_changed(parent);
            if (styles->reach().any) mark_kids(parent, 0, behavior_reach::all);
        }
    }
    for (element* e : items) release(e);
    release(parent);
    return unchanged;
}

void document::unuse(element* e) {
    if (e->refs > 0) --e->refs;
    if (e->refs > 0) return;
    if (e->dead) {
        if (!e->parent) delete e;  // a dead shell: nothing else holds it
        return;
    }
    document* d = e->doc;
    if (d && !e->parent && e != d->root_ && d->loose_.count(e)) d->destroy(e);
}

held_element::held_element(element* e) : e_(e) {
    if (e_) document::hold(e_);
}
held_element::~held_element() {
    if (e_) document::release(e_);
}

void document::release(element* e) {
    if (--e->refs == 0 && e->dead && !e->parent) delete e;
}

void document::each_element(const std::function<void(element*)>& visit) const {
    std::vector<element*> stack(loose_.begin(), loose_.end());
    if (root_) stack.push_back(root_);
    while (!stack.empty()) {
        element* e = stack.back();
        stack.pop_back();
        visit(e);
        for (auto it = e->kids.rbegin(); it != e->kids.rend(); ++it) stack.push_back(*it);
    }
}

element* document::by_uid(std::uint32_t uid) const {
    auto it = uids_.find(uid);
    return it == uids_.end() ? nullptr : it->second;
}

const std::vector<element*>* document::by_id(std::string_view id) {
    if (ids_version_ != version) {
        ids_.clear();
        std::vector<element*> stack;
        if (root_) stack.push_back(root_);
        while (!stack.empty()) {
            element* e = stack.back();
            stack.pop_back();
            if (const std::string* v = e->attribute("id")) ids_[*v].push_back(e);
            for (auto it = e->kids.rbegin(); it != e->kids.rend(); ++it) stack.push_back(*it);
        }
        ids_version_ = version;
    }
    auto it = ids_.find(id);
    return it == ids_.end() ? nullptr : &it->second;
}

void document::attributes_changed(element* e, std::string_view name) {
    if (name == "id") ++version;
    mark_dirty(e);
    element* p = e->parent;
    if (!p || p->style_dirty) return;  // then e's siblings are computed with p
    if (styles->sibling_sensitive()) mark_children_changed(p);
    if (styles->reach().any) mark_kids(p, e->index + 1, styles->reach().after_change);
}

void document::mark_children_changed(element* e) {
    if (!e->dead) deferred_roots.insert(e);
}

void document::mark_dirty(element* e) {
    if (e->dead) return;
    e->style_dirty = true;
    // Below a dirty parent it is computed with the parent's subtree.
    if (e->parent && e->parent->style_dirty) return;
    dirty_roots.insert(e);
}

void walk_held(element* top, const std::function<bool(element*)>& visit,
               const std::function<void(element*)>& leave) {
    struct frame {
        element* e;
        size_t next;
        const element* last;  // the child walked last, only compared
    };
    struct path_t {
        std::vector<frame> frames;
        ~path_t() {
            for (auto& f : frames) document::release(f.e);  // only when a callback threw
        }
    } path;
    auto enter = [&](element* e) {
        document::hold(e);
        if (visit(e)) path.frames.push_back({e, 0, nullptr});
        else document::release(e);
    };
    enter(top);
    while (!path.frames.empty()) {
        frame& f = path.frames.back();
        if (f.last && f.next - 1 < f.e->kids.size() && f.e->kids[f.next - 1] != f.last) --f.next;
        if (!f.e->dead && f.next < f.e->kids.size()) {
            element* child = f.e->kids[f.next++];
            f.last = child;
            enter(child);
            continue;
        }
        element* done = f.e;
        path.frames.pop_back();
        if (leave) leave(done);
        document::release(done);
    }
}

bool is_void_element(std::string_view t) {
    static const char* const names[] = {"area", "base", "br", "col", "embed", "hr", "img", "input",
                                        "link", "meta", "param", "source", "track", "wbr"};
    for (const char* n : names)
        if (t == n) return true;
    return false;
}

}  // namespace kvhtml::core
