// Program code that the engine calls (event procedures, behaviours,
// receivers of results, comparators) runs in here: an exception must never
// unwind into kvhtml.dll, which cannot let it through (on 32-bit each module
// even unwinds on its own). It is logged under the scope's name, and the
// engine gets `failed`.
#pragma once

#include "tessel/log.hpp"

namespace kvhtml {

template <class Result, class Body>
Result from_engine(const char* scope, Result failed, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        log_exception(scope);
    }
    return failed;
}

template <class Body>
void from_engine(const char* scope, Body&& body) noexcept {
    try {
        body();
    } catch (...) {
        log_exception(scope);
    }
}

}  // namespace kvhtml
