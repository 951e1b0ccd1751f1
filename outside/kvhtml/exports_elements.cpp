// Element calls: handles, finding and walking, attributes and styles,
// states, text and markup, tree changes, expandos. Each runs in the guard
// (guard.hpp), which also checks the handle.
#include <algorithm>

#include "outside/kvhtml/core/html.hpp"
#include "outside/kvhtml/core/page.hpp"
#include "outside/kvhtml/core/selector.hpp"
#include "outside/kvhtml/core/style.hpp"
#include "outside/kvhtml/core/text.hpp"
#include "outside/kvhtml/guard.hpp"

using namespace kvhtml;
using namespace kvhtml::engine;

namespace {

// Widens UTF-8 for a wide receiver, and passes the length in wide units rather than bytes. The
// buffer lives only for the call.
void give(KvhtmlStringReceiverW receiver, const std::string& utf8, LPVOID param) {
    std::wstring w = widen(utf8);
    receiver(w.c_str(), static_cast<UINT>(w.size()), param);
}

// Calls back for each element found until the callback says stop. They are
// counted while the host's callback runs: it may delete what it is given.
void call_back_each(const std::vector<element*>& found, KvhtmlElementCallback callback, LPVOID param) {
    // Every element is pinned before any callback runs, so a callback that deletes a later one
    // leaves a dead shell rather than a freed pointer.
    for (element* f : found) core::document::use(f);
    bool stop = false;
    // Elements killed by an earlier callback are skipped. After a stop, the rest are not called
    // back.
    for (element* f : found)
        if (!stop && !f->dead && callback(handle(f), param)) stop = true;
    // This runs whether or not the loop stopped, so each use above has its unuse.
    for (element* f : found) core::document::unuse(f);
}

// A selector that fails to compile gives KVHTML_INVALID_FORMAT before any search. Matches are
// collected in full first, so callbacks cannot disturb the search.
KVHTML_RESULT select_under(element& e, std::string_view selector, KvhtmlElementCallback callback, LPVOID param) {
    auto sel = core::compiled_selector(selector);
    if (!sel) return KVHTML_INVALID_FORMAT;
    std::vector<element*> found;
    core::select_all(*e.doc, &e, *sel, found);
    call_back_each(found, callback, param);
    return KVHTML_OK;
}

// After a flush, which runs the host's behaviours: the element may be gone.
bool still_alive(element& e) { return live(handle(&e)) != nullptr; }

}  // namespace

extern "C" {

// Takes a reference the host must balance with Kvhtml_UnuseElement. It casts the handle directly,
// without the live check the other calls make.
KVHTML_RESULT KVCALL Kvhtml_UseElement(HELEMENT he) {
    return guarded([&]() -> KVHTML_RESULT {
        auto* e = reinterpret_cast<element*>(he);
        // A dead shell takes no new reference: the wrapper then holds nothing.
        if (!e || e->dead) return KVHTML_INVALID_HANDLE;
        core::document::use(e);
        return KVHTML_OK;
    });
}

// Unlike Kvhtml_UseElement, it does not refuse a dead element. A reference taken before the
// element died can still be released.
KVHTML_RESULT KVCALL Kvhtml_UnuseElement(HELEMENT he) {
    return guarded([&]() -> KVHTML_RESULT {
        auto* e = reinterpret_cast<element*>(he);
        if (!e) return KVHTML_INVALID_HANDLE;
        core::document::unuse(e);
        return KVHTML_OK;
    });
}

// *out is cleared before the guard runs, so every failure leaves it null. A window with no view
// gives KVHTML_INVALID_HWND, and a view without a root gives KVHTML_OPERATION_FAILED.
KVHTML_RESULT KVCALL KvhtmlGetRootElement(HWND hwnd, HELEMENT* out) {
    if (!out) return KVHTML_INVALID_PARAMETER;
    *out = nullptr;
    return guarded([&]() -> KVHTML_RESULT {
        view* v = view::of(hwnd, false);
        if (!v) return KVHTML_INVALID_HWND;
        *out = handle(v->doc.root());
        return *out ? KVHTML_OK : KVHTML_OPERATION_FAILED;
    });
}

KVHTML_RESULT KVCALL KvhtmlSelectElements(HELEMENT he, LPCSTR selector, KvhtmlElementCallback callback, LPVOID param) {
    return on_element(he, [&](element& e) -> KVHTML_RESULT {
        if (!selector || !callback) return KVHTML_INVALID_PARAMETER;
        return select_under(e, selector, callback, param);
    });
}

// The wide selector is narrowed to UTF-8 and then takes the same path as the narrow call.
KVHTML_RESULT KVCALL KvhtmlSelectElementsW(HELEMENT he, LPCWSTR selector, KvhtmlElementCallback callback, LPVOID param) {
    return on_element(he, [&](element& e) -> KVHTML_RESULT {
        if (!selector || !callback) return KVHTML_INVALID_PARAMETER;
        return select_under(e, narrow(selector), callback, param);
    });
}

// The walk counts e as level 0 and depth 0 means no limit. Depth 2 tests e and its parent only.
// With no match, found is left as on_element gave it and the call still returns KVHTML_OK.
KVHTML_RESULT KVCALL KvhtmlSelectParent(HELEMENT he, LPCSTR selector, UINT depth, HELEMENT* out) {
    return on_element(he, out, [&](element& e, HELEMENT& found) -> KVHTML_RESULT {
        if (!selector) return KVHTML_INVALID_PARAMETER;
        auto sel = core::compiled_selector(selector);
        if (!sel) return KVHTML_INVALID_FORMAT;
        UINT level = 0;
        // Each test gets a null third argument.
        for (element* p = &e; p && (depth == 0 || level < depth); p = p->parent, ++level) {
            if (core::matches(*sel, p, nullptr)) {
                found = handle(p);
                break;
            }
        }
        return KVHTML_OK;
    });
}

KVHTML_RESULT KVCALL KvhtmlVisitElements(HELEMENT he, LPCSTR tag, LPCSTR attribute, LPCWSTR value,
                                         KvhtmlElementCallback callback, LPVOID param, UINT depth) {
    return on_element(he, [&](element& e) -> KVHTML_RESULT {
        if (!callback) return KVHTML_INVALID_PARAMETER;
        // Tag and attribute name are lowercased ASCII. An empty string, from a null argument,
        // means no filter on that part.
        std::string want_tag = tag ? core::lower_ascii(tag) : std::string();
        std::string want_name = attribute ? core::lower_ascii(attribute) : std::string();
        std::string want_value = value ? narrow(value) : std::string();
        std::vector<element*> found;
        std::vector<std::pair<element*, UINT>> stack;
        // Children go on in reverse so that they pop in document order, giving a pre-order walk. e
        // itself is never tested, and its children are level 1.
        for (auto it = e.kids.rbegin(); it != e.kids.rend(); ++it) stack.emplace_back(*it, 1);
        while (!stack.empty()) {
            auto [x, level] = stack.back();
            stack.pop_back();
            bool ok = want_tag.empty() || x->tag == want_tag;
            if (ok && !want_name.empty()) {
                const std::string* a = x->attribute(want_name);
                // A null value accepts any value of the attribute. A value given without an
                // attribute name is never checked.
                ok = a && (!value || *a == want_value);
            }
            if (ok) found.push_back(x);
            // Depth 1 keeps the walk to direct children: level 1 is not below 1, so nothing deeper
            // is pushed.
            if (depth == 0 || level < depth)
                for (auto it = x->kids.rbegin(); it != x->kids.rend(); ++it) stack.emplace_back(*it, level + 1);
        }
        call_back_each(found, callback, param);
        return KVHTML_OK;
    });
}

// Counts element children only: text nodes are in nodes, not kids.
KVHTML_RESULT KVCALL KvhtmlGetChildrenCount(HELEMENT he, UINT* count) {
    return on_element(he, [&](element& e) -> KVHTML_RESULT {
        if (!count) return KVHTML_INVALID_PARAMETER;
        *count = static_cast<UINT>(e.kids.size());
        return KVHTML_OK;
    });
}

KVHTML_RESULT KVCALL KvhtmlGetNthChild(HELEMENT he, UINT n, HELEMENT* out) {
    return on_element(he, out, [&](element& e, HELEMENT& child) -> KVHTML_RESULT {
        // n is zero-based, so n equal to the count is out of range.
        if (n >= e.kids.size()) return KVHTML_INVALID_PARAMETER;
        child = handle(e.kids[n]);
        return KVHTML_OK;
    });
}

KVHTML_RESULT KVCALL KvhtmlGetParentElement(HELEMENT he, HELEMENT* out) {
    return on_element(he, out, [&](element& e, HELEMENT& parent) -> KVHTML_RESULT {
        // For a parentless element, handle of null is written, as KvhtmlGetRootElement's null
        // check shows, and the call still succeeds.
        parent = handle(e.parent);
        return KVHTML_OK;
    });
}

KVHTML_RESULT KVCALL KvhtmlGetElementIndex(HELEMENT he, UINT* index) {
    return on_element(he, [&](element& e) -> KVHTML_RESULT {
        if (!index) return KVHTML_INVALID_PARAMETER;
        *index = e.parent ? e.index : 0;
        return KVHTML_OK;
    });
}

KVHTML_RESULT KVCALL KvhtmlGetElementType(HELEMENT he, KvhtmlStringReceiverA receiver, LPVOID param) {
    return on_element(he, [&](element& e) -> KVHTML_RESULT {
        if (!receiver) return KVHTML_INVALID_PARAMETER;
        std::string tag = e.tag;  // the receiver may change the element
        receiver(tag.c_str(), static_cast<UINT>(tag.size()), param);
        return KVHTML_OK;
    });
}

KVHTML_RESULT KVCALL KvhtmlGetElementUID(HELEMENT he, UINT* uid) {
    return on_element(he, [&](element& e) -> KVHTML_RESULT {
        if (!uid) return KVHTML_INVALID_PARAMETER;
        *uid = e.uid;
        return KVHTML_OK;
    });
}

KVHTML_RESULT KVCALL KvhtmlGetElementByUID(HWND hwnd, UINT uid, HELEMENT* out) {
    if (!out) return KVHTML_INVALID_PARAMETER;
    *out = nullptr;
    return guarded([&]() -> KVHTML_RESULT {
        view* v = view::of(hwnd, false);
        if (!v) return KVHTML_INVALID_HWND;
        *out = handle(v->doc.by_uid(uid));
        // An unknown uid is reported as a bad parameter, with *out left null.
        return *out ? KVHTML_OK : KVHTML_INVALID_PARAMETER;
    });
}

KVHTML_RESULT KVCALL KvhtmlGetElementHwnd(HELEMENT he, HWND* out, BOOL root_window) {
    return on_element(he, out, [&](element& e, HWND& window) -> KVHTML_RESULT {
        // A view is only found for an element in a window's document, so one from
        // KvhtmlCreateElement fails here until inserted.
        view* v = view::of(&e);
        if (!v) return KVHTML_OPERATION_FAILED;  // made, not yet in a window's document
        // GA_ROOT climbs to the top-level window holding the view's window.
        window = root_window ? GetAncestor(v->hwnd, GA_ROOT) : v->hwnd;
        return KVHTML_OK;
    });
}

KVHTML_RESULT KVCALL KvhtmlIsElementVisible(HELEMENT he, BOOL* visible) {
    return on_element(he, [&](element& e) -> KVHTML_RESULT {
        if (!visible) return KVHTML_INVALID_PARAMETER;
        // Pending work is flushed first, so visibility reflects the current tree and styles.
        flush_all(&e);
        *visible = core::is_visible(&e) ? TRUE : FALSE;  // false for one deleted by the flush
        return KVHTML_OK;
    });
}

KVHTML_RESULT KVCALL KvhtmlGetAttributeByName(HELEMENT he, LPCSTR name, KvhtmlStringReceiverW receiver, LPVOID param) {
    return on_element(he, [&](element& e) -> KVHTML_RESULT {
        if (!name || !receiver) return KVHTML_INVALID_PARAMETER;
        // The name is lowercased before lookup. A missing attribute is KVHTML_OK_NOT_HANDLED, and
        // the receiver is never called.
        const std::string* v = e.attribute(core::lower_ascii(name));
        if (!v) return KVHTML_OK_NOT_HANDLED;
        give(receiver, *v, param);
        return KVHTML_OK;
    });
}

KVHTML_RESULT KVCALL KvhtmlSetAttributeByName(HELEMENT he, LPCSTR name, LPCWSTR value) {
    return on_element(he, [&](element& e) -> KVHTML_RESULT {
        // An empty name is refused, but an empty value is stored as an empty attribute.
        if (!name || !*name) return KVHTML_INVALID_PARAMETER;
        std::string n = core::lower_ascii(name);
        // A null value removes the attribute instead of setting it.
        if (value) e.set_attribute(n, narrow(value));
        else e.remove_attribute(n);
        // The document is told which attribute changed before the flush, so the flush sees the new
        // value.
        e.doc->attributes_changed(&e, n);
        flush_of(&e);
        return KVHTML_OK;
    });
}

KVHTML_RESULT KVCALL KvhtmlGetAttributeCount(HELEMENT he, UINT* count) {
    return on_element(he, [&](element& e) -> KVHTML_RESULT {
        if (!count) return KVHTML_INVALID_PARAMETER;
        *count = static_cast<UINT>(e.attributes.size());
        return KVHTML_OK;
    });
}

KVHTML_RESULT KVCALL KvhtmlGetNthAttribute(HELEMENT he, UINT n, KvhtmlStringReceiverA name, KvhtmlStringReceiverW value, LPVOID param) {
    return on_element(he, [&](element& e) -> KVHTML_RESULT {
        // Zero-based index into the attribute list. Either receiver may be null to skip that half.
        if (n >= e.attributes.size()) return KVHTML_INVALID_PARAMETER;
        auto a = e.attributes[n];  // a copy: the receivers may change the element
        if (name) name(a.first.c_str(), static_cast<UINT>(a.first.size()), param);
        if (value) give(value, a.second, param);
        return KVHTML_OK;
    });
}

KVHTML_RESULT KVCALL KvhtmlGetStyleAttribute(HELEMENT he, LPCSTR name, KvhtmlStringReceiverW receiver, LPVOID param) {
    return on_element(he, [&](element& e) -> KVHTML_RESULT {
        if (!name || !receiver) return KVHTML_INVALID_PARAMETER;
        // The flush can run host code that deletes e, hence the liveness check before touching
        // e.doc.
        flush_all(&e);
        if (!still_alive(e)) return KVHTML_INVALID_HANDLE;
        std::string v = e.doc->styles->specified(*e.doc, &e, name);
        // An empty specified value is treated as no value set: KVHTML_OK_NOT_HANDLED.
        if (v.empty()) return KVHTML_OK_NOT_HANDLED;
        give(receiver, v, param);
        return KVHTML_OK;
    });
}

KVHTML_RESULT KVCALL KvhtmlSetStyleAttribute(HELEMENT he, LPCSTR name, LPCWSTR value) {
    return on_element(he, [&](element& e) -> KVHTML_RESULT {
        if (!name || !*name) return KVHTML_INVALID_PARAMETER;
        std::string n = core::lower_ascii(name);
        auto& list = e.style_overrides;
        // Any override for this name is removed first. A null value then just clears it, and a new
        // value replaces it rather than adding a second entry.
        list.erase(std::remove_if(list.begin(), list.end(), [&](auto& o) { return o.first == n; }), list.end());
        if (value) {
            // The value is expanded into a throwaway block only to test it. What is kept is the
            // name and the raw text.
            core::declaration_block probe;
            std::string v = narrow(value);
            if (!core::expand_declaration(n, v, false, probe)) return KVHTML_INVALID_PARAMETER;
            list.emplace_back(n, v);
        }
        // Marks e dirty so the flush recomputes its style from the new overrides.
        e.doc->mark_dirty(&e);
        flush_of(&e);
        return KVHTML_OK;
    });
}

KVHTML_RESULT KVCALL KvhtmlGetElementState(HELEMENT he, UINT* state) {
    return on_element(he, [&](element& e) -> KVHTML_RESULT {
        if (!state) return KVHTML_INVALID_PARAMETER;
        *state = e.state;
        return KVHTML_OK;
    });
}

KVHTML_RESULT KVCALL KvhtmlSetElementState(HELEMENT he, UINT bits_to_set, UINT bits_to_clear, BOOL update) {
    return on_element(he, [&](element& e) -> KVHTML_RESULT {
        // Clearing happens before setting, so a bit named in both ends up set. For state 0110, set
        // 0001 and clear 0100, the result is 0011.
        e.state = (e.state & ~bits_to_clear) | bits_to_set;
        // An empty name reports a state change rather than a named attribute.
        e.doc->attributes_changed(&e, "");
        // With update false, nothing is flushed here and the change waits for a later flush.
        if (update) flush_of(&e);
        return KVHTML_OK;
    });
}

KVHTML_RESULT KVCALL KvhtmlGetElementInnerText16(HELEMENT he, KvhtmlStringReceiverW receiver, LPVOID param) {
    return on_element(he, [&](element& e) -> KVHTML_RESULT {
        if (!receiver) return KVHTML_INVALID_PARAMETER;
        give(receiver, e.inner_text(), param);
        return KVHTML_OK;
    });
}

KVHTML_RESULT KVCALL KvhtmlSetElementInnerText16(HELEMENT he, LPCWSTR text, UINT length) {
    return on_element(he, [&](element& e) -> KVHTML_RESULT {
        // A null text with zero length is allowed and empties the element. length counts UTF-16
        // units.
        if (!text && length) return KVHTML_INVALID_PARAMETER;
        core::set_text(*e.doc, &e, narrow(text, length));
        flush_of(&e);
        return KVHTML_OK;
    });
}

KVHTML_RESULT KVCALL KvhtmlGetElementHtml(HELEMENT he, BOOL outer, KvhtmlBytesReceiver receiver, LPVOID param) {
    return on_element(he, [&](element& e) -> KVHTML_RESULT {
        if (!receiver) return KVHTML_INVALID_PARAMETER;
        // outer nonzero includes e's own start and end tags; otherwise only its content.
        std::string html = core::to_html(e, outer != FALSE);
        receiver(reinterpret_cast<const BYTE*>(html.data()), static_cast<UINT>(html.size()), param);
        return KVHTML_OK;
    });
}

KVHTML_RESULT KVCALL KvhtmlSetElementHtml(HELEMENT he, const BYTE* html, UINT size, UINT mode) {
    return on_element(he, [&](element& e) -> KVHTML_RESULT {
        // A null buffer is allowed only with size 0. The bytes are decoded into text before
        // parsing.
        if (!html && size) return KVHTML_INVALID_PARAMETER;
        core::document& doc = *e.doc;
        element* parent = e.parent;
        core::held_element keep(parent);  // replacing e tells the host, which may delete more
        std::string text = core::decode_bytes(std::string_view(reinterpret_cast<const char*>(html), size));
        // mode goes through as an int. A parse or mode failure is reported as a bad parameter.
        if (!core::set_html(doc, &e, text, static_cast<int>(mode))) return KVHTML_INVALID_PARAMETER;
        // Modes from KVHTML_SOH_REPLACE up replace e itself, so the parent is flushed instead. A
        // parentless e is flushed directly.
        flush_of(parent && mode >= KVHTML_SOH_REPLACE ? parent : &e);
        return KVHTML_OK;
    });
}

KVHTML_RESULT KVCALL KvhtmlCreateElement(LPCSTR tag, LPCWSTR text, HELEMENT* out) {
    if (!out) return KVHTML_INVALID_PARAMETER;
    *out = nullptr;
    return guarded([&]() -> KVHTML_RESULT {
        if (!tag || !*tag) return KVHTML_INVALID_PARAMETER;
        // New elements live in the shared limbo document, with no window, until inserted.
        core::document& limbo = view::limbo();
        element* e = limbo.create_element(tag);
        // Null or empty text leaves the element with no text node.
        if (text && *text) core::set_text(limbo, e, narrow(text));
        *out = handle(e);
        return KVHTML_OK;
    });
}

KVHTML_RESULT KVCALL KvhtmlCloneElement(HELEMENT he, HELEMENT* out) {
    return on_element(he, out, [&](element& e, HELEMENT& copy) -> KVHTML_RESULT {
        // The copy is made by e's own document.
        copy = handle(e.doc->clone(&e));
        return KVHTML_OK;
    });
}

KVHTML_RESULT KVCALL KvhtmlInsertElement(HELEMENT he, HELEMENT parent_handle, UINT index) {
    return on_element(he, [&](element& e) -> KVHTML_RESULT {
        // The parent handle gets the same liveness check as he. A refused insert is reported as a
        // bad parameter.
        element* parent = live(parent_handle);
        if (!parent) return KVHTML_INVALID_HANDLE;
        if (!parent->doc->insert(parent, &e, index)) return KVHTML_INVALID_PARAMETER;
        // e is flushed after the insert, so the flush happens at its new place.
        flush_of(&e);
        return KVHTML_OK;
    });
}

KVHTML_RESULT KVCALL KvhtmlDeleteElement(HELEMENT he) {
    // The guard's hold lets the shell outlive the call.
    return on_element(he, [&](element& e) -> KVHTML_RESULT {
        // The window is read before destroy, because afterwards the element may no longer lead to
        // it.
        HWND hwnd = window_of(&e);
        e.doc->destroy(&e);
        flush_window(hwnd);
        return KVHTML_OK;
    });
}

KVHTML_RESULT KVCALL KvhtmlDetachElement(HELEMENT he) {
    return on_element(he, [&](element& e) -> KVHTML_RESULT {
        // Detaching an element that has no parent is a no-op that succeeds.
        if (!e.parent) return KVHTML_OK;
        HWND hwnd = window_of(&e);
        e.doc->detach(&e);
        flush_window(hwnd);
        return KVHTML_OK;
    });
}

KVHTML_RESULT KVCALL KvhtmlSortElements(HELEMENT parent_handle, UINT first, UINT last, KvhtmlElementComparator comparator, LPVOID param) {
    return on_element(parent_handle, [&](element& e) -> KVHTML_RESULT {
        // first equal to last is allowed; only a reversed range is refused.
        if (!comparator || first > last) return KVHTML_INVALID_PARAMETER;
        // False when the comparator changed the tree: nothing was reordered.
        bool sorted = e.doc->sort(&e, first, last,
                                  [&](element* a, element* b) { return comparator(handle(a), handle(b), param); });
        // The flush runs even when sorting was refused, since the comparator may have changed the
        // tree.
        flush_of(&e);
        return sorted ? KVHTML_OK : KVHTML_OPERATION_FAILED;
    });
}

// The BOOL is ignored. The element is always marked dirty and fully flushed.
KVHTML_RESULT KVCALL KvhtmlUpdateElement(HELEMENT he, BOOL) {
    return on_element(he, [&](element& e) -> KVHTML_RESULT {
        e.doc->mark_dirty(&e);
        flush_all(&e);
        return KVHTML_OK;
    });
}

KVHTML_RESULT KVCALL KvhtmlScrollToView(HELEMENT he, UINT) {
    // Nothing scrolls before the layout exists; the element is checked.
    return on_element(he, [](element&) -> KVHTML_RESULT { return KVHTML_OK; });
}

KVHTML_RESULT KVCALL KvhtmlElementSetExpando(HELEMENT he, LPVOID expando, KvhtmlExpandoFinalizer finalizer) {
    return on_element(he, [&](element& e) -> KVHTML_RESULT {
        e.expando = expando;
        // The finalizer is stored as a plain pointer beside the expando.
        e.expando_finalizer = reinterpret_cast<void*>(finalizer);
        return KVHTML_OK;
    });
}

KVHTML_RESULT KVCALL KvhtmlElementGetExpando(HELEMENT he, LPVOID* expando) {
    return on_element(he, expando, [&](element& e, LPVOID& out) -> KVHTML_RESULT {
        out = e.expando;
        return KVHTML_OK;
    });
}

KVHTML_RESULT KVCALL KvhtmlGetMinWidth(HELEMENT he, INT* width) {
    // The output is zeroed before the handle is checked, so it holds 0 on every path.
    if (width) *width = 0;
    return on_element(he, [](element&) -> KVHTML_RESULT { return KVHTML_NOT_SUPPORTED; });
}

KVHTML_RESULT KVCALL KvhtmlGetMinHeight(HELEMENT he, INT, INT* height) {
    // As with the width, the height is zeroed whatever the handle.
    if (height) *height = 0;
    return on_element(he, [](element&) -> KVHTML_RESULT { return KVHTML_NOT_SUPPORTED; });
}

}  // extern "C"
