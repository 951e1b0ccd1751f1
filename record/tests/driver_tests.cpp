/*
 * Checks the driver record's key, text form and engine copy against fixed expected values. The key
 * tests cover hex formatting of negative and large ids, and they check that only the two ids and
 * the description shape the key. The text test compares the opening lines, both dates and the last
 * line, and it counts line feeds. The copy test fills an engine record by hand, including one
 * unterminated string array.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "record/driver.hpp"
#include "support.hpp"
#include "tessel/unicode.hpp"

#include <algorithm>

namespace {

TEST(driver_key, formats_ids_as_eight_hex_digits_and_the_description) {
    struct row {
        std::int32_t device_id, driver_id;
        const wchar_t* description;
        const wchar_t* key;
    } rows[] = {
        {255, 4096, L"Mouse", L"000000ff.00001000.Mouse"},
        {-1, 0, L"", L"ffffffff.00000000."},
        {0x7FFFFFFF, -2, L"Caf\x00E9 %s", L"7fffffff.fffffffe.Caf\x00E9 %s"},
    };
    for (const row& r : rows) {
        hx::driver d;
        d.device_id = r.device_id;
        d.device_driver_id = r.driver_id;
        d.device_description = r.description;
        // -2 prints as fffffffe, and a "%s" in the description comes out literally because the
        // description is passed as an argument, not as part of the format.
        EXPECT_EQ(hx::driver_key(d), r.key);
    }
}

TEST(driver_key, records_that_differ_only_in_the_available_version_share_it) {
    hx::driver a, b;
    a.device_id = b.device_id = 3;
    a.device_description = b.device_description = L"Disk";
    a.available_driver_version = L"1.0";
    b.available_driver_version = L"2.0";
    // Only device_id, device_driver_id and the description enter the key, so the two versions do
    // not separate the records.
    EXPECT_EQ(hx::driver_key(a), hx::driver_key(b));
}

TEST(write_driver, writes_every_field_in_order) {
    hx::driver d;
    d.device_id = -1;
    d.device_driver_id = 16;
    d.device_description = L"Mouse";
    // The third SYSTEMTIME member is the weekday, so the day printed below is 7, not 3.
    d.installed_driver_release_date = SYSTEMTIME{2010, 5, 3, 7, 0, 0, 59, 999};
    std::wostringstream out;
    hx::write_driver(d, out);
    const std::wstring text = out.str();
    const wchar_t* expected_start =
        L"\n   id=ffffffff.00000010.Mouse \n   device_id=-1\n   device_driver_id=16\n   device_description=Mouse\n"
        L"   device_manufacturer=\n   device_type=0\n";
    // The id line ends with a space before its line feed, and unset fields print as empty text or
    // 0.
    EXPECT_EQ(text.substr(0, std::wcslen(expected_start)), expected_start);
    EXPECT_NE(text.find(L"\n   installed_driver_release_date=2010/5/7/0:0\n"), std::wstring::npos);
    // An unset date prints as all zeros.
    EXPECT_NE(text.find(L"\n   available_driver_release_date=0/0/0/0:0\n"), std::wstring::npos);
    EXPECT_TRUE(text.ends_with(L"\n   available_driver_inf_description=\n"));
    // 2 leading lines and 22 fields.
    EXPECT_EQ(std::count(text.begin(), text.end(), L'\n'), 24);
}

TEST(from_engine_record, copies_fields_and_stops_strings_at_their_array) {
    hx_engine_driver r;
    // Zeroing the record first terminates every string array that is not written below.
    std::memset(&r, 0, sizeof r);
    r.device_id = 7;
    r.device_driver_id = 9;
    std::wcscpy(r.device_description, L"Display");
    std::wcscpy(r.installed_driver_version, L"1.2.3.4");
    r.installed_driver_version_build = 4;
    r.available_driver_release_date.wYear = 2024;
    // An unterminated GUID array is cut at its 39 units, not read past.
    for (wchar_t& c : r.device_class_guid) c = L'G';
    std::wcscpy(r.available_driver_inf_description, L"Display driver");
    const hx::driver d = hx::from_engine_record(r);
    EXPECT_EQ(d.device_id, 7);
    EXPECT_EQ(d.device_driver_id, 9);
    EXPECT_EQ(d.device_description, L"Display");
    EXPECT_EQ(d.installed_driver_version, L"1.2.3.4");
    EXPECT_EQ(d.installed_driver_version_build, 4);
    EXPECT_EQ(d.available_driver_release_date.wYear, 2024);
    EXPECT_EQ(d.device_class_guid, std::wstring(39, L'G'));
    EXPECT_EQ(d.available_driver_inf_description, L"Display driver");
}

}  // namespace
