#include "store/driver_values.hpp"

#include <cstdint>

#include "record/driver_fields.hpp"

namespace store {
namespace {

// The record's own field list drives both directions, so writing and
// reading can never disagree about names or order. Release dates are not
// stored.
struct writer {
    tessel::registry2::key& item;
    const hx::driver& d;
    void number(const wchar_t* name, auto field, auto) { item.write_dword(name, static_cast<std::uint32_t>(d.*field)); }
    void text(const wchar_t* name, auto field, auto) { item.write_string(name, d.*field); }
    void date(const wchar_t*, auto, auto) {}
};

struct reader {
    const tessel::registry2::key& item;
    hx::driver& d;
    void number(const wchar_t* name, auto field, auto) { d.*field = static_cast<std::int32_t>(item.read_dword(name)); }
    void text(const wchar_t* name, auto field, auto) { d.*field = item.read_string(name); }
    void date(const wchar_t*, auto, auto) {}
};

}  // namespace

void write_driver_values(tessel::registry2::key& item, const hx::driver& d) { hx::visit_driver_fields(writer{item, d}); }

void read_driver_values(const tessel::registry2::key& item, hx::driver& d) { hx::visit_driver_fields(reader{item, d}); }

}  // namespace store
