// The eleven exported functions: each one hands over to the process's one
// engine through the library's guard, so no exception crosses into the
// caller; an internal failure returns HX_RESULT_ERROR_UNEXPECTED.
#include <windows.h>

#include <atomic>

#include "bindings/hexcore.h"
#include "outside/hexcore/core.hpp"
#include "outside/hexcore/guard.hpp"

namespace {

// Finds the module that holds this function without changing its reference count, and keeps its
// folder with the trailing backslash: a module path "D:\eng\x.dll" gives "D:\eng\".
std::wstring library_folder() {
    HMODULE self = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&library_folder), &self);
    wchar_t path[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileNameW(self, path, MAX_PATH);
    std::wstring p(path, n);
    return p.substr(0, p.find_last_of(L'\\') + 1);
}

// Null until engine() first runs, so failures before then are not written to the engine's log.
std::atomic<hexcore::core*> made{nullptr};

// Made on first use and never destroyed: its threads may outlive any
// orderly shutdown of the process.
hexcore::core& engine() {
    // The function-local static is set up once, even when several threads race, and the same
    // assignment publishes the engine through made.
    static hexcore::core* instance = made = new hexcore::core(library_folder());
    return *instance;
}

template <class Body>
int32_t exported(const char* name, Body body) noexcept {
    int32_t result = HX_RESULT_ERROR_UNEXPECTED;
    // Reads made instead of calling engine(), so setting up the guard never creates the engine;
    // body does that itself.
    hexcore::core* e = made;
    hexcore::guarded(e ? &e->log() : nullptr, name, [&] { result = body(); },
                     [&](const char*) { result = HX_RESULT_ERROR_UNEXPECTED; });
    return result;
}

}  // namespace

extern "C" {

int32_t HXCALL hxEngineInit(const wchar_t* application_id, const wchar_t* log_base_path) noexcept {
    return exported("hxEngineInit", [&] { return engine().init(application_id, log_base_path); });
}
int32_t HXCALL hxSetOperationStartCallback(hx_start_callback callback) noexcept {
    // The callback setters return 0 whenever body completes, and the callback may be null.
    return exported("hxSetOperationStartCallback", [&] { engine().set_callbacks(callback); return 0; });
}
int32_t HXCALL hxSetOperationProgressCallback(hx_progress_callback callback) noexcept {
    return exported("hxSetOperationProgressCallback", [&] { engine().set_callbacks(callback); return 0; });
}
int32_t HXCALL hxSetOperationCompleteCallback(hx_complete_callback callback) noexcept {
    return exported("hxSetOperationCompleteCallback", [&] { engine().set_callbacks(callback); return 0; });
}
int32_t HXCALL hxSetOperationErrorCallback(hx_error_callback callback) noexcept {
    return exported("hxSetOperationErrorCallback", [&] { engine().set_callbacks(callback); return 0; });
}
int32_t HXCALL hxStartScan(void) noexcept {
    return exported("hxStartScan", [] { return engine().start_scan(); });
}
int32_t HXCALL hxCancelScan(void) noexcept {
    return exported("hxCancelScan", [] { return engine().cancel_scan(); });
}
int32_t HXCALL hxGetLastScanSummary(hx_scan_summary* summary) noexcept {
    return exported("hxGetLastScanSummary", [&] { return engine().summary(summary); });
}
int32_t HXCALL hxGetLastScanResults(const hx_engine_driver** results) noexcept {
    return exported("hxGetLastScanResults", [&] { return engine().results(results); });
}
int32_t HXCALL hxStartDriversUpdate(const int32_t* device_driver_ids, int32_t count, const wchar_t* restore_point) noexcept {
    return exported("hxStartDriversUpdate",
                    [&] { return engine().start_update(device_driver_ids, count, restore_point); });
}
int32_t HXCALL hxCancelDriversUpdate(void) noexcept {
    return exported("hxCancelDriversUpdate", [] { return engine().cancel_update(); });
}

}  // extern "C"
