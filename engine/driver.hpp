// The driver record as the engine adapter sees it, and the states that
// accompany the engine's progress reports.
#pragma once

#include <cstdint>

#include "bindings/hexcore.h"
#include "record/driver.hpp"

namespace hx {

// The state that accompanies a progress report; other values pass through.
enum class engine_state : std::int32_t {
    scan_found_driver = 2,
    download_started = 3,
    downloading = 4,
    download_finishing = 5,
    download_verified = 6,
    installing = 7,
    installed = 8,
    download_failed = 9,
    install_failed = 10,
};

}  // namespace hx
