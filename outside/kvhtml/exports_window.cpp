// Window-level calls: the message hook, the host callback, loading pages
// and their data, the window-level event handler.
#include "outside/kvhtml/guard.hpp"

using namespace kvhtml::engine;

extern "C" {

// handled is cleared before the guard runs, so a call that throws still leaves the host to pass
// the message to its default procedure. Only the posted-event message is claimed as handled; for
// every other message the result is 0 and the flag stays FALSE.
LRESULT KVCALL KvhtmlProcND(HWND hwnd, UINT msg, WPARAM, LPARAM, BOOL* handled) {
    if (handled) *handled = FALSE;
    return guarded<LRESULT>(0, [&]() -> LRESULT {
        if (msg == view::posted_message()) {
            // Passing false means a message for a window that has no view delivers nothing and
            // creates nothing.
            if (view* v = view::of(hwnd, false)) v->deliver_posted();
            if (handled) *handled = TRUE;
            return 0;
        }
        // WM_NCDESTROY is the last message a window receives, and forget destroys its view,
        // including the document and any queued events.
        if (msg == WM_NCDESTROY) view::forget(hwnd);
        // Painting and input belong to the layout side.
        return 0;
    });
}

void KVCALL KvhtmlSetCallback(HWND hwnd, KvhtmlHostCallback callback, LPVOID param) {
    guarded(0, [&] {
        // Unlike the calls here that pass false, this lookup leaves the create flag at its
        // default.
        if (view* v = view::of(hwnd)) {
            v->callback = callback;
            v->callback_param = param;
        }
        return 0;
    });
}

BOOL KVCALL KvhtmlLoadHtml(HWND hwnd, const BYTE* html, UINT size, LPCWSTR base_url) {
    return guarded<BOOL>(FALSE, [&]() -> BOOL {
        view* v = view::of(hwnd);
        return v && v->load(html, size, base_url) ? TRUE : FALSE;
    });
}

BOOL KVCALL KvhtmlDataReady(HWND hwnd, LPCWSTR uri, const BYTE* data, UINT size) {
    return guarded<BOOL>(FALSE, [&]() -> BOOL {
        view* v = view::of(hwnd, false);
        // Data may be null only when size is zero, so an empty answer is accepted.
        if (!v || !uri || (!data && size)) return FALSE;
        return v->supply(uri, data, size) ? TRUE : FALSE;
    });
}

KVHTML_RESULT KVCALL KvhtmlWindowAttachEventHandler(HWND hwnd, KvhtmlElementEventProc proc, LPVOID tag, UINT subscription) {
    return guarded([&]() -> KVHTML_RESULT {
        view* v = view::of(hwnd);
        if (!v) return KVHTML_INVALID_HWND;
        if (!proc) return KVHTML_INVALID_PARAMETER;
        // A window has one handler slot, so attaching replaces any earlier handler. The false flag
        // marks it as not coming from a behaviour.
        v->window_handler = {reinterpret_cast<void*>(proc), tag, subscription, false};
        return KVHTML_OK;
    });
}

KVHTML_RESULT KVCALL KvhtmlWindowDetachEventHandler(HWND hwnd, KvhtmlElementEventProc proc, LPVOID tag) {
    return guarded([&]() -> KVHTML_RESULT {
        view* v = view::of(hwnd, false);
        if (!v) return KVHTML_INVALID_HWND;
        // Both proc and tag must match the attached handler; otherwise the handler stays and the
        // call fails.
        if (v->window_handler.proc != reinterpret_cast<void*>(proc) || v->window_handler.tag != tag)
            return KVHTML_INVALID_PARAMETER;
        v->window_handler = {};
        return KVHTML_OK;
    });
}

}  // extern "C"
