#include "outside/kvhtml/guard.hpp"

#include <string>

namespace kvhtml::engine {

void note_failure(const char* what) noexcept {
    // Nothing here may throw in turn: a failed message is no message.
    try {
        std::string line = std::string("kvhtml: a call failed: ") + (what ? what : "") + "\n";
        OutputDebugStringA(line.c_str());
    } catch (...) {
    }
}

}  // namespace kvhtml::engine
