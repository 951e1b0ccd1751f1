/*
 * Ties each host window to a view that owns its document: views live in a process-wide map keyed
 * by HWND, created on demand by of and destroyed by forget. Loading parses the page, fetching its
 * style sheets through fetch, then restyles the whole document, and that restyle is where
 * behaviours named by styles reach the host as attach notifications. A data request goes first to
 * the host callback, which may answer by calling supply while the callback runs; otherwise res:
 * URIs are read from the module's resources and the rest from disk. Events posted for later are
 * queued with their elements held and delivered on a registered window message, and element death
 * or detachment reaches handlers as detach initialization calls and runs expando finalizers.
 */
#include "outside/kvhtml/view.hpp"

#include "outside/kvhtml/guard.hpp"

#include <map>

#include "outside/kvhtml/core/events.hpp"
#include "outside/kvhtml/core/page.hpp"
#include "outside/kvhtml/core/style.hpp"
#include "outside/kvhtml/core/text.hpp"
#include "tessel/file.hpp"

namespace kvhtml::engine {

namespace {

// A function-local static, constructed on first use.
std::map<HWND, std::unique_ptr<view>>& views() {
    static std::map<HWND, std::unique_ptr<view>> all;
    return all;
}

std::optional<std::string> read_resource(const std::wstring& name) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC found = FindResourceW(module, name.c_str(), RT_HTML);
    // An HTML resource is preferred, with raw data as the fallback under the same name.
    if (!found) found = FindResourceW(module, name.c_str(), RT_RCDATA);
    if (!found) return std::nullopt;
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) return std::nullopt;
    return std::string(static_cast<const char*>(data), SizeofResource(module, found));
}

// A page or sheet from disk; one that cannot be read is not there.
std::optional<std::string> read_disk_file(const std::wstring& path) {
    try {
        // Only file_error means the file is missing; any other exception propagates to the
        // export's guard.
        return tessel::read_file(path);
    } catch (const tessel::file_error&) {
        return std::nullopt;
    }
}

}  // namespace

std::wstring widen(const std::string& utf8) {
    // Each UTF-16 unit is copied into a wchar_t, relying on wchar_t being 16 bits on Windows.
    std::u16string w = core::utf8_to_utf16(utf8);
    return std::wstring(w.begin(), w.end());
}

std::string narrow(const wchar_t* text, size_t length) {
    if (!text) return {};
    return core::utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}

BOOL call_proc(const core::handler_entry& h, element* owner, UINT group, void* params) {
    // A handler entry without a procedure counts as not handled.
    if (!h.proc) return FALSE;
    auto proc = reinterpret_cast<KvhtmlElementEventProc>(h.proc);
    // The program's procedures catch their own exceptions; should one get
    // through all the same, the event counts as not handled.
    return guarded<BOOL>(FALSE, [&] { return proc(h.tag, handle(owner), group, params); });
}

// The document reports dying and detaching elements through hooks, so it must point at this view.
view::view(HWND w) : hwnd(w) { doc.hooks = this; }

view::~view() {
    for (auto& p : posted_) {
        // Releases the holds taken by post for events that were never delivered.
        core::document::unuse(p.target);
        if (p.source) core::document::unuse(p.source);
    }
    posted_.clear();
    doc.clear();  // while this object can still hear about it
    doc.hooks = nullptr;
}

view* view::of(HWND hwnd, bool create) {
    // A destroyed or invalid window yields null, even if its entry is still in the map.
    if (!hwnd || !IsWindow(hwnd)) return nullptr;
    auto& all = views();
    auto it = all.find(hwnd);
    if (it != all.end()) return it->second.get();
    if (!create) return nullptr;
    return all.emplace(hwnd, std::make_unique<view>(hwnd)).first->second.get();
}

view* view::of(element* e) {
    if (!e || !e->doc) return nullptr;
    // dynamic_cast gives null for documents whose hooks are not a view, such as limbo's.
    return dynamic_cast<view*>(e->doc->hooks);
}

void view::forget(HWND hwnd) {
    auto& all = views();
    auto it = all.find(hwnd);
    if (it == all.end()) return;
    // The view is moved out before the erase and destroyed when this function returns, so lookups
    // during its destruction no longer find it.
    std::unique_ptr<view> gone = std::move(it->second);
    all.erase(it);
}

core::document& view::limbo() {
    // Elements made but never inserted die here, finalizers and all.
    struct limbo_hooks : core::document_hooks {
        void element_dying(element& e) override { element_died(e); }
    };
    static limbo_hooks hooks;
    static core::document made;
    made.hooks = &hooks;
    return made;
}

UINT view::posted_message() {
    // The ID is registered once per process, and registering the same name always yields the same
    // message ID.
    static UINT id = RegisterWindowMessageW(L"KvhtmlPostedEvent");
    return id;
}

bool view::load(const BYTE* bytes, UINT size, LPCWSTR base_url) {
    // Null or empty input fails without touching the current document.
    if (!bytes || !size) return false;
    std::string base = narrow(base_url);
    core::load_page(doc, std::string_view(reinterpret_cast<const char*>(bytes), size), base,
                    [this](const std::string& url) { return fetch(url, KVHTML_DATA_STYLE); });
    // The whole document is restyled before the host hears that loading is complete.
    flush();
    if (callback) {
        KVHTML_NOTIFICATION n{KVHTML_DOCUMENT_COMPLETE, hwnd};
        callback(&n, callback_param);
    }
    // Success means the page produced a root element.
    return doc.root() != nullptr;
}

void view::flush(bool changed_only) {
    doc.styles->restyle(doc, [this](element& e, const std::string& name) { attach_behavior(e, name); }, changed_only);
}

std::optional<std::string> view::fetch(const std::string& url, UINT data_type) {
    std::wstring uri = widen(url);
    if (callback) {
        KVHTML_LOAD_DATA_NOTIFICATION n{KVHTML_LOAD_DATA, hwnd, uri.c_str(), nullptr, 0, data_type, nullptr};
        // Clearing first keeps data supplied for an earlier request from being taken as this one's
        // answer.
        supplied_.reset();
        const std::wstring* outer = requested_uri_;
        // The outer request is saved and restored, so a fetch started from inside the host
        // callback leaves this request's pointer intact. requested_uri_ points at the local uri
        // only while the callback runs.
        requested_uri_ = &uri;
        UINT answer = callback(reinterpret_cast<KVHTML_NOTIFICATION*>(&n), callback_param);
        requested_uri_ = outer;
        std::optional<std::string> data = std::move(supplied_);
        supplied_.reset();
        // Discard wins even if the host supplied data first.
        if (answer == KVHTML_LOAD_DISCARD) return std::nullopt;
        // Supplied data counts even when empty; only when nothing was supplied does the engine's
        // own lookup follow.
        if (data) return data;
    }
    // Nothing supplied: the engine's own means.
    if (uri.compare(0, 4, L"res:") == 0) {
        std::wstring name = uri.substr(4);
        while (!name.empty() && (name[0] == L'/' || name[0] == L'\\')) name.erase(0, 1);
        return read_resource(name);
    }
    std::wstring path = uri;
    if (path.compare(0, 8, L"file:///") == 0) path = path.substr(8);
    else if (path.compare(0, 5, L"file:") == 0) path = path.substr(5);
    return read_disk_file(path);
}

bool view::supply(const std::wstring& uri, const BYTE* data, UINT size) {
    // Only during a request; the URI may differ in form (the host may
    // have resolved it), so it is not compared.
    (void)uri;
    // Data is accepted only while fetch waits on the callback, and a second supply in the same
    // request replaces the first.
    if (!requested_uri_) return false;
    supplied_ = std::string(reinterpret_cast<const char*>(data), size);
    return true;
}

bool view::send_behavior_event(element* target, UINT code, element* source, UINT_PTR reason) {
    KVHTML_BEHAVIOR_EVENT_PARAMS p{};
    // The reported target is the source when one was given, else the target itself.
    p.target = handle(source ? source : target);
    p.reason = reason;
    bool handled = core::route_event(target, &window_handler, KVHTML_HANDLE_BEHAVIOR_EVENT,
                                     [&](element* owner, const core::handler_entry& h, bool sinking) {
                                         p.cmd = code | (sinking ? KVHTML_SINKING : 0);
                                         // A null owner, as for the window handler, is reported as
                                         // the target element.
                                         p.he = handle(owner ? owner : target);
                                         return call_proc(h, owner ? owner : target, KVHTML_HANDLE_BEHAVIOR_EVENT, &p) != FALSE;
                                     });
    return handled;
}

void view::post(posted_event e) {
    // The holds keep both elements allocated until delivery or the view's destruction releases
    // them.
    core::document::use(e.target);
    if (e.source) core::document::use(e.source);
    posted_.push_back(e);
    // Only one message is outstanding at a time. If PostMessageW fails, the flag stays false, so
    // the next post tries again.
    if (!post_pending_) post_pending_ = PostMessageW(hwnd, posted_message(), 0, 0) != FALSE;
}

void view::deliver_posted() {
    // The flag is reset and the queue swapped out before delivery, so events posted by handlers go
    // into a fresh queue with a message of their own.
    post_pending_ = false;
    std::deque<posted_event> now;
    now.swap(posted_);
    for (auto& p : now) {
        // An event whose target or source has died is dropped, but its holds are still released.
        if (live(handle(p.target)) && (!p.source || live(handle(p.source))))
            send_behavior_event(p.target, p.code, p.source, p.reason);
        core::document::unuse(p.target);
        if (p.source) core::document::unuse(p.source);
    }
}

void view::attach_behavior(element& e, const std::string& name) {
    if (!callback) return;
    KVHTML_ATTACH_BEHAVIOR_NOTIFICATION n{KVHTML_ATTACH_BEHAVIOR, hwnd, handle(&e), name.c_str(), nullptr, nullptr, 0};
    callback(reinterpret_cast<KVHTML_NOTIFICATION*>(&n), callback_param);
    // Nothing is attached when the host named no procedure or deleted the element during the
    // notification.
    if (!n.element_proc || e.dead) return;
    // The true flag marks the handler as coming from a behaviour, so element_detaching removes it.
    core::handler_entry h{reinterpret_cast<void*>(n.element_proc), n.element_tag, n.subscription, true};
    core::attach_handler(e, h);
    KVHTML_INITIALIZATION_PARAMS init{KVHTML_BEHAVIOR_ATTACH};
    call_proc(h, &e, KVHTML_HANDLE_INITIALIZATION, &init);
}

void view::element_dying(element& e) { element_died(e); }

void element_died(element& e) {
    // Handlers are called from a copy, since a handler may change the element's list during its
    // detach call.
    std::vector<core::handler_entry> handlers = e.handlers;
    for (auto& h : handlers) {
        KVHTML_INITIALIZATION_PARAMS init{KVHTML_BEHAVIOR_DETACH};
        call_proc(h, &e, KVHTML_HANDLE_INITIALIZATION, &init);
    }
    if (e.expando_finalizer) {
        auto finalizer = reinterpret_cast<KvhtmlExpandoFinalizer>(e.expando_finalizer);
        void* expando = e.expando;
        // The finalizer and expando are cleared before the call, so a reentrant death cannot run
        // the finalizer twice.
        e.expando_finalizer = nullptr;
        e.expando = nullptr;
        finalizer(handle(&e), expando);
    }
}

void view::element_detaching(element& top) {
    // Walks the subtree depth-first with an explicit stack, removing only behaviour handlers;
    // other handlers stay attached.
    std::vector<element*> stack{&top};
    while (!stack.empty()) {
        element* e = stack.back();
        stack.pop_back();
        std::vector<core::handler_entry> handlers = e->handlers;
        for (auto& h : handlers) {
            if (!h.from_behavior) continue;
            // The handler is detached before its detach call, so the procedure cannot receive
            // events for this element afterwards.
            core::detach_handler(*e, h.proc, h.tag);
            KVHTML_INITIALIZATION_PARAMS init{KVHTML_BEHAVIOR_DETACH};
            call_proc(h, e, KVHTML_HANDLE_INITIALIZATION, &init);
        }
        e->behaviors.clear();
        for (element* k : e->kids) stack.push_back(k);
    }
}

void flush_of(element* e) {
    if (view* v = view::of(e)) v->flush(true);
}

HWND window_of(element* e) {
    view* v = view::of(e);
    return v ? v->hwnd : nullptr;
}

void flush_window(HWND hwnd) {
    // A null window or one without a view does nothing, and no view is created.
    if (hwnd)
        if (view* v = view::of(hwnd, false)) v->flush(true);
}

void flush_all(element* e) {
    if (view* v = view::of(e)) v->flush();
    else if (e->doc) e->doc->styles->restyle(*e->doc);
}

}  // namespace kvhtml::engine
