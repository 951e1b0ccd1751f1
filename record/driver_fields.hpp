// The one list of the driver record's fields, in their order: the engine's
// record, the text form and the registry lists all follow it.
//
// visit_driver_fields(v) calls, for each field in order, one of
//   v.number(name, &driver::field, &hx_engine_driver::field)   32-bit integers
//   v.text(name, &driver::field, &hx_engine_driver::field)     strings
//   v.date(name, &driver::field, &hx_engine_driver::field)     release dates
// with the field's name as it appears in log lines and registry values.
#pragma once

#include "record/driver.hpp"

namespace hx {

template <class Visitor>
void visit_driver_fields(Visitor&& v) {
    using d = driver;
    using r = hx_engine_driver;
    v.number(L"device_id", &d::device_id, &r::device_id);
    v.number(L"device_driver_id", &d::device_driver_id, &r::device_driver_id);
    v.text(L"device_description", &d::device_description, &r::device_description);
    v.text(L"device_manufacturer", &d::device_manufacturer, &r::device_manufacturer);
    v.number(L"device_type", &d::device_type, &r::device_type);
    v.text(L"device_class", &d::device_class, &r::device_class);
    v.text(L"device_class_guid", &d::device_class_guid, &r::device_class_guid);
    v.text(L"installed_driver_provider", &d::installed_driver_provider, &r::installed_driver_provider);
    v.text(L"installed_driver_version", &d::installed_driver_version, &r::installed_driver_version);
    v.number(L"installed_driver_version_major", &d::installed_driver_version_major, &r::installed_driver_version_major);
    v.number(L"installed_driver_version_minor", &d::installed_driver_version_minor, &r::installed_driver_version_minor);
    v.number(L"installed_driver_version_release", &d::installed_driver_version_release,
             &r::installed_driver_version_release);
    v.number(L"installed_driver_version_build", &d::installed_driver_version_build, &r::installed_driver_version_build);
    v.date(L"installed_driver_release_date", &d::installed_driver_release_date, &r::installed_driver_release_date);
    v.text(L"available_driver_provider", &d::available_driver_provider, &r::available_driver_provider);
    v.text(L"available_driver_version", &d::available_driver_version, &r::available_driver_version);
    v.number(L"available_driver_version_major", &d::available_driver_version_major, &r::available_driver_version_major);
    v.number(L"available_driver_version_minor", &d::available_driver_version_minor, &r::available_driver_version_minor);
    v.number(L"available_driver_version_release", &d::available_driver_version_release,
             &r::available_driver_version_release);
    v.number(L"available_driver_version_build", &d::available_driver_version_build, &r::available_driver_version_build);
    v.date(L"available_driver_release_date", &d::available_driver_release_date, &r::available_driver_release_date);
    v.text(L"available_driver_inf_description", &d::available_driver_inf_description,
           &r::available_driver_inf_description);
}

}  // namespace hx
