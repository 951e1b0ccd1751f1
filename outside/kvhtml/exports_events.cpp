// Event calls: handlers on elements, sending and posting behaviour events,
// and named method calls. Each runs in the guard (guard.hpp).
#include "outside/kvhtml/core/events.hpp"
#include "outside/kvhtml/guard.hpp"

using namespace kvhtml;
using namespace kvhtml::engine;

extern "C" {

// The subscription mask is stored with the entry and later decides which calls reach this proc.
KVHTML_RESULT KVCALL KvhtmlAttachEventHandlerEx(HELEMENT he, KvhtmlElementEventProc proc, LPVOID tag, UINT subscription) {
    return on_element(he, [&](element& e) -> KVHTML_RESULT {
        if (!proc) return KVHTML_INVALID_PARAMETER;
        core::attach_handler(e, {reinterpret_cast<void*>(proc), tag, subscription, false});
        return KVHTML_OK;
    });
}

KVHTML_RESULT KVCALL KvhtmlDetachEventHandler(HELEMENT he, KvhtmlElementEventProc proc, LPVOID tag) {
    return on_element(he, [&](element& e) -> KVHTML_RESULT {
        // Detach matches on the proc and tag pair. No such pair gives KVHTML_INVALID_PARAMETER.
        return core::detach_handler(e, reinterpret_cast<void*>(proc), tag) ? KVHTML_OK : KVHTML_INVALID_PARAMETER;
    });
}

KVHTML_RESULT KVCALL KvhtmlSendEvent(HELEMENT he, UINT code, HELEMENT source, UINT_PTR reason, BOOL* handled) {
    // Cleared before any checks, so every failure leaves *handled as FALSE.
    if (handled) *handled = FALSE;
    return on_element(he, [&](element& e) -> KVHTML_RESULT {
        // A source is optional, but a non-null one must be live.
        if (source && !live(source)) return KVHTML_INVALID_HANDLE;
        view* v = view::of(&e);
        bool done = false;
        if (v) {
            done = v->send_behavior_event(&e, code, live(source), reason);
        } else {
            // Not in a window's document: only the element's own ancestors hear it.
            KVHTML_BEHAVIOR_EVENT_PARAMS p{};
            // The target is the raw source handle, or the element itself when there is no source.
            p.target = source ? source : he;
            p.reason = reason;
            done = core::route_event(&e, nullptr, KVHTML_HANDLE_BEHAVIOR_EVENT,
                                     [&](element* owner, const core::handler_entry& h, bool sinking) {
                                         // Handlers reached on the way down see the sinking bit
                                         // OR'd into the command.
                                         p.cmd = code | (sinking ? KVHTML_SINKING : 0);
                                         p.he = handle(owner);
                                         return call_proc(h, owner, KVHTML_HANDLE_BEHAVIOR_EVENT, &p) != FALSE;
                                     });
        }
        if (handled) *handled = done ? TRUE : FALSE;
        return KVHTML_OK;
    });
}

KVHTML_RESULT KVCALL KvhtmlPostEvent(HELEMENT he, UINT code, HELEMENT source, UINT_PTR reason) {
    return on_element(he, [&](element& e) -> KVHTML_RESULT {
        if (source && !live(source)) return KVHTML_INVALID_HANDLE;
        view* v = view::of(&e);
        // Posting needs the view's queue, so an element outside a window's document cannot post.
        if (!v) return KVHTML_OPERATION_FAILED;  // no window, no queue
        v->post({&e, live(source), code, reason});
        return KVHTML_OK;
    });
}

KVHTML_RESULT KVCALL KvhtmlCallBehaviorMethod(HELEMENT he, KVHTML_METHOD_PARAMS* params) {
    return on_element(he, [&](element& e) -> KVHTML_RESULT {
        if (!params) return KVHTML_INVALID_PARAMETER;
        if (params->method_id == KVHTML_NAMED_METHOD) {
            auto* call = reinterpret_cast<KVHTML_NAMED_CALL_PARAMS*>(params);
            // A named call is checked first: it needs a name, at most 8 arguments, and argv
            // whenever argc is nonzero.
            if (!call->name || call->argc > 8 || (call->argc && !call->argv)) return KVHTML_INVALID_PARAMETER;
        }
        // The element's own handlers, in order, until one takes the call.
        std::vector<core::handler_entry> handlers = e.handlers;
        for (auto& h : handlers) {
            // Stops once a handler has killed the element.
            if (e.dead) break;
            if (!(h.subscription & KVHTML_HANDLE_METHOD_CALL)) continue;
            if (call_proc(h, &e, KVHTML_HANDLE_METHOD_CALL, params)) return KVHTML_OK;
        }
        return KVHTML_OK_NOT_HANDLED;
    });
}

}  // extern "C"
