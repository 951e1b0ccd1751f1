// The engine's codes as the adapter's types: the progress states as
// hx::engine_state, tied to the interface's names, and the codes of the
// error callback as hx::engine_error. Values without a name pass through
// both unchanged.
#pragma once

#include <cstdint>

#include "bindings/hexcore.h"

namespace hx {

// The state that accompanies a progress report.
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

// The code of an error report.
enum class engine_error : std::int32_t {
    download_failed = HX_ERROR_DOWNLOAD_FAILED,
    install_failed = HX_ERROR_INSTALL_FAILED,
    catalog = HX_ERROR_CATALOG,
    inventory = HX_ERROR_INVENTORY,
    restore_point = HX_ERROR_RESTORE_POINT,
    unexpected = HX_ERROR_UNEXPECTED,
};

#define HX_SAME_STATE(name, code) \
    static_assert(static_cast<std::int32_t>(engine_state::name) == (code), "engine_state::" #name)
HX_SAME_STATE(scan_found_driver, HX_STATE_FOUND_DRIVER);
HX_SAME_STATE(download_started, HX_STATE_DOWNLOAD_STARTED);
HX_SAME_STATE(downloading, HX_STATE_DOWNLOADING);
HX_SAME_STATE(download_finishing, HX_STATE_DOWNLOAD_FINISHING);
HX_SAME_STATE(download_verified, HX_STATE_DOWNLOAD_VERIFIED);
HX_SAME_STATE(installing, HX_STATE_INSTALLING);
HX_SAME_STATE(installed, HX_STATE_INSTALLED);
HX_SAME_STATE(download_failed, HX_STATE_DOWNLOAD_FAILED);
HX_SAME_STATE(install_failed, HX_STATE_INSTALL_FAILED);
#undef HX_SAME_STATE

}  // namespace hx
