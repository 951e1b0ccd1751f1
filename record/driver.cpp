/*
 * Gives the driver record its key, its text form and its copy from an engine record. Each of these
 * passes a small visitor to visit_driver_fields, so all three follow the same field list.
 * line_writer prints each field as an indented name=value line, and record_copier copies each
 * engine field into a fresh driver.
 */
#include "record/driver.hpp"

#include <cwchar>

#include "record/driver_fields.hpp"
#include "tessel/format.hpp"

namespace hx {
namespace {

template <std::size_t N>
std::wstring fixed_text(const wchar_t (&text)[N]) {
    // wcsnlen stops at N, so an unterminated array of 39 units yields exactly 39 characters.
    return std::wstring(text, ::wcsnlen(text, N));
}

// One "   name=value" line per field.
struct line_writer {
    const driver& d;
    std::wostream& out;
    void line(const wchar_t* label, const auto& value) { out << L"   " << label << L'=' << value << std::endl; }
    void number(const wchar_t* name, auto field, auto) { line(name, d.*field); }
    void text(const wchar_t* name, auto field, auto) { line(name, d.*field); }
    // Dates are printed through date_text instead of as a raw SYSTEMTIME.
    void date(const wchar_t* name, auto field, auto) { line(name, date_text(d.*field)); }
};

// Strings up to their terminator, never past their array.
struct record_copier {
    const hx_engine_driver& r;
    driver d;
    void number(const wchar_t*, auto field, auto record_field) { d.*field = r.*record_field; }
    void text(const wchar_t*, auto field, auto record_field) { d.*field = fixed_text(r.*record_field); }
    void date(const wchar_t*, auto field, auto record_field) { d.*field = r.*record_field; }
};

}  // namespace

std::wstring driver_key(const driver& d) {
    // The cast to unsigned prints negative ids as two's complement: -1 gives ffffffff.
    return tessel::format(L"%08x.%08x.%s", static_cast<unsigned>(d.device_id), static_cast<unsigned>(d.device_driver_id),
                          d.device_description.c_str());
}

std::wstring date_text(const SYSTEMTIME& t) {
    // No zero padding and no seconds: the 7th of May 2010 at midnight gives 2010/5/7/0:0.
    return tessel::format(L"%d/%d/%d/%d:%d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
}

std::wostream& write_driver(const driver& d, std::wostream& out) {
    out << std::endl;
    out << L"   id=" << driver_key(d) << L' ' << std::endl;
    visit_driver_fields(line_writer{d, out});
    return out;
}

driver from_engine_record(const hx_engine_driver& r) {
    record_copier c{r, {}};
    visit_driver_fields(c);
    return c.d;
}

}  // namespace hx
