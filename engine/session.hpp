// The process-wide engine session: the flags that decide which engine
// callbacks are passed on, and the registry of handlers they go to. The
// flags are atomics and the registry is locked, because the callbacks run
// on the engine's threads.
#pragma once

#include <atomic>
#include <cstdint>

#include "bindings/hexcore.h"
#include "engine/callback_handler.hpp"
#include "engine/handler_list.hpp"

namespace hx {

struct session_state {
    std::atomic<bool> scan_running{false};
    std::atomic<bool> update_running{false};
    std::atomic<bool> scan_cancel_requested{false};
    std::atomic<bool> update_cancel_requested{false};
    std::atomic<bool> scan_failed{false};
    std::atomic<bool> update_failed{false};
    std::atomic<std::int64_t> start_time{0};
    std::atomic<std::int32_t> found_count{0};
    // Changed when an adapter is made or ended, read by the callbacks.
    handler_list handlers;

    void reset();
};

session_state& session();

// The four callbacks registered with the engine. Nothing escapes them: a
// failure is logged under the callback's name.
void HXCALL on_started(std::int32_t operation, const wchar_t* text) noexcept;
void HXCALL on_progress(double progress, const wchar_t* text, std::int32_t state,
                        const hx_engine_driver* record) noexcept;
void HXCALL on_complete(std::int32_t operation) noexcept;
void HXCALL on_error(std::int32_t operation, const wchar_t* text, std::int32_t code) noexcept;

// The progress fraction the updating list shows for an update report.
double stage_fraction(const std::wstring& text, engine_state state);

}  // namespace hx
