// The program's driver record: one device with its installed driver and the
// newer driver available for it. Copied by value everywhere. Its fields are
// listed once, in driver_fields.hpp; everything that goes through them all
// (copying from the engine, the text form, the registry lists) uses that
// list.
#pragma once

#include <windows.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "bindings/hexcore.h"

namespace hx {

struct driver {
    std::int32_t device_id = 0;
    std::int32_t device_driver_id = 0;
    std::wstring device_description;
    std::wstring device_manufacturer;
    std::int32_t device_type = 0;
    std::wstring device_class;
    std::wstring device_class_guid;
    std::wstring installed_driver_provider;
    std::wstring installed_driver_version;
    std::int32_t installed_driver_version_major = 0;
    std::int32_t installed_driver_version_minor = 0;
    std::int32_t installed_driver_version_release = 0;
    std::int32_t installed_driver_version_build = 0;
    SYSTEMTIME installed_driver_release_date{};
    std::wstring available_driver_provider;
    std::wstring available_driver_version;
    std::int32_t available_driver_version_major = 0;
    std::int32_t available_driver_version_minor = 0;
    std::int32_t available_driver_version_release = 0;
    std::int32_t available_driver_version_build = 0;
    SYSTEMTIME available_driver_release_date{};
    std::wstring available_driver_inf_description;
};

// "%08x.%08x.%s" of device_id, device_driver_id and device_description:
// equal keys mean the same driver everywhere.
std::wstring driver_key(const driver& d);

// The multi-line text form used in log lines and list dumps.
std::wostream& write_driver(const driver& d, std::wostream& out);

// Copies an engine record field by field (strings up to their terminator,
// never past their array).
driver from_engine_record(const hx_engine_driver& record);

// The text form of a release date: year/month/day/hour:minute.
std::wstring date_text(const SYSTEMTIME& date);

}  // namespace hx
