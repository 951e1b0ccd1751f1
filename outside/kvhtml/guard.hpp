// The one guard every export runs in. No exception leaves the library: a
// C++ exception cannot cross into the program (on 32-bit each module even
// unwinds on its own), so anything thrown becomes an error result. Calls
// on an element check its handle here, and keep the element allocated
// for the length of the call, since the host's callbacks may delete it.
#pragma once

#include <exception>

#include "outside/kvhtml/view.hpp"

namespace kvhtml::engine {

// Says what went wrong where a debugger can see it.
void note_failure(const char* what) noexcept;

template <class Result, class Body>
Result guarded(Result failed, Body&& body) noexcept {
    try {
        return body();
    } catch (const std::exception& x) {
        note_failure(x.what());
    } catch (...) {
        note_failure("an unknown exception");
    }
    return failed;
}

template <class Body>
KVHTML_RESULT guarded(Body&& body) noexcept {
    return guarded<KVHTML_RESULT>(KVHTML_OPERATION_FAILED, body);
}

// body(element&) runs only for a live element.
template <class Body>
KVHTML_RESULT on_element(HELEMENT he, Body&& body) noexcept {
    return guarded([&]() -> KVHTML_RESULT {
        element* e = live(he);
        if (!e) return KVHTML_INVALID_HANDLE;
        core::held_element hold(e);
        return body(*e);
    });
}

// For calls that give back one value: without a place for it the call
// fails first; the place is emptied before the handle is looked at, and
// body(element&, Out&) fills it.
template <class Out, class Body>
KVHTML_RESULT on_element(HELEMENT he, Out* out, Body&& body) noexcept {
    if (!out) return KVHTML_INVALID_PARAMETER;
    *out = Out{};
    return on_element(he, [&](element& e) { return body(e, *out); });
}

}  // namespace kvhtml::engine
