// The one guard at the library's edges, the exported functions and the
// bodies of the engine's own threads: nothing thrown inside gets past it.
#pragma once

#include <exception>
#include <string>

#include "outside/hexcore/engine_log.hpp"

namespace hexcore {

// The text of the exception being handled; call only inside a handler.
inline const char* current_failure() noexcept {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// Runs body(). When it throws, logs "<scope> failed: <text>" (log may be
// null) and runs on_failure(text), whose own failure is only logged.
template <class Body, class Failure>
void guarded(engine_log* log, const char* scope, Body&& body, Failure&& on_failure) noexcept {
    const auto note = [&](const char* what) noexcept {
        try {
            if (log) log->write(std::string(scope) + " failed: " + what);
        } catch (...) {
        }
    };
    try {
        body();
        return;
    } catch (...) {
        const char* what = current_failure();
        note(what);
        try {
            on_failure(what);
        } catch (...) {
            note(current_failure());
        }
    }
}

}  // namespace hexcore
