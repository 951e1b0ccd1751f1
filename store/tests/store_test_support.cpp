/*
 * Provides the store tests' helpers: naming the program, building a fully filled driver record,
 * and reading and writing HKCU values directly, with gtest checks on the calls that must succeed.
 * comparer and setter are visitors handed to hx::visit_driver_fields, which calls number, text or
 * date with each field's name and member pointer. Record comparison and raw writing therefore
 * follow the same field list. delete_logon_task removes the scheduler task by name and manages COM
 * itself.
 */
#include "store_test_support.hpp"

#include <gtest/gtest.h>

#include <mstask.h>

#include "record/driver_fields.hpp"
#include "support.hpp"
#include "tessel/config.hpp"

namespace store_test {

void use_product_names() {
    // set_names comes first so that init runs with the Orvena and Tamsin names in place.
    tessel::config::set_names(L"Orvena", L"Tamsin");
    tessel::config::init(nullptr);
}

hx::driver sample_driver(std::int32_t device_id, std::int32_t driver_id, const std::wstring& description) {
    hx::driver d;
    d.device_id = device_id;
    d.device_driver_id = driver_id;
    d.device_description = description;
    d.device_manufacturer = L"Orvena Devices";
    // Negative values here and in the available build check that signed numbers survive the DWORD
    // storage setter uses.
    d.device_type = -7;
    d.device_class = L"Net";
    d.device_class_guid = L"{4d36e972-e325-11ce-bfc1-08002be10318}";
    d.installed_driver_provider = L"Old Provider";
    d.installed_driver_version = L"1.2.3.4";
    d.installed_driver_version_major = 1;
    d.installed_driver_version_minor = 2;
    d.installed_driver_version_release = 3;
    d.installed_driver_version_build = 4;
    d.installed_driver_release_date.wYear = 2009;
    d.installed_driver_release_date.wMonth = 6;
    d.installed_driver_release_date.wDay = 1;
    // Ends in a non-ASCII character, so wide text storage is exercised.
    d.available_driver_provider = L"New Provider \x00E9";
    d.available_driver_version = L"5.6.7.8";
    d.available_driver_version_major = 5;
    d.available_driver_version_minor = 6;
    d.available_driver_version_release = 7;
    d.available_driver_version_build = -8;
    // Only the year of the available date is set; setter skips date fields when storing.
    d.available_driver_release_date.wYear = 2012;
    d.available_driver_inf_description = L"Network adapter (inf)";
    return d;
}

namespace {

struct comparer {
    const hx::driver& r;
    const hx::driver& o;
    static std::string label(const wchar_t* name) { return testing::PrintToString(std::wstring(name)); }
    // The trailing unnamed parameter comes from the visitor and is not used.
    void number(const wchar_t* name, auto field, auto) { EXPECT_EQ(r.*field, o.*field) << label(name); }
    void text(const wchar_t* name, auto field, auto) { EXPECT_EQ(r.*field, o.*field) << label(name); }
    // Release dates are not stored.
    void date(const wchar_t* name, auto field, auto) { EXPECT_EQ((r.*field).wYear, 0) << label(name); }
};

struct setter {
    const std::wstring& path;
    const hx::driver& d;
    // The cast to DWORD means device_type -7 is written as 0xFFFFFFF9.
    void number(const wchar_t* name, auto field, auto) { set_dword(path, name, static_cast<DWORD>(d.*field)); }
    void text(const wchar_t* name, auto field, auto) { set_string(path, name, d.*field); }
    // Dates have no registry value, so nothing is written.
    void date(const wchar_t*, auto, auto) {}
};

}  // namespace

void expect_same_stored_fields(const hx::driver& r, const hx::driver& o) { hx::visit_driver_fields(comparer{r, o}); }

void store_item(const std::wstring& path, const hx::driver& d) { hx::visit_driver_fields(setter{path, d}); }

std::map<std::wstring, DWORD> value_types(const std::wstring& path) {
    std::map<std::wstring, DWORD> types;
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return types;
    // Enumerates by index until the call fails, which ends the loop after the last value or at a
    // name too long for the 256-character buffer.
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD length = 256, type = 0;
        if (::RegEnumValueW(key, i, name, &length, nullptr, &type, nullptr, nullptr) != ERROR_SUCCESS) break;
        // length comes back as the name's character count without the terminator.
        types[std::wstring(name, length)] = type;
    }
    ::RegCloseKey(key);
    return types;
}

// The result is ignored, so a missing key is not an error.
void delete_key(const std::wstring& path) { ::RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str()); }

bool key_exists(const std::wstring& path) {
    HKEY h = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
    ::RegCloseKey(h);
    return true;
}

DWORD value_type(const std::wstring& path, const wchar_t* name, DWORD* size) {
    DWORD type = 0, bytes = 0;
    // A null data pointer asks only for type and size; RRF_NOEXPAND reports expandable strings as
    // their own type.
    if (::RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &type, nullptr, &bytes) !=
        ERROR_SUCCESS)
        return 0;
    if (size) *size = bytes;
    return type;
}

namespace {
void set_value(const std::wstring& path, const wchar_t* name, DWORD type, const void* data, DWORD size) {
    HKEY h = nullptr;
    // Creates the key if it is missing; if that fails, ASSERT_EQ returns from this function before
    // the write.
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(::RegSetValueExW(h, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    ::RegCloseKey(h);
}
}  // namespace

void set_dword(const std::wstring& path, const wchar_t* name, DWORD value) {
    set_value(path, name, REG_DWORD, &value, sizeof value);
}
void set_qword(const std::wstring& path, const wchar_t* name, unsigned long long value) {
    set_value(path, name, REG_QWORD, &value, sizeof value);
}
void set_string(const std::wstring& path, const wchar_t* name, const std::wstring& value) {
    // The size includes the terminator: L"FR" is 3 characters, 6 bytes.
    set_value(path, name, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

DWORD get_dword(const std::wstring& path, const wchar_t* name) {
    DWORD value = 0, size = sizeof value;
    // RRF_RT_REG_DWORD makes a value of another type fail the check, and 0 is then returned.
    EXPECT_EQ(::RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size), ERROR_SUCCESS)
        << "value " << static_cast<const void*>(name);
    return value;
}

unsigned long long get_qword(const std::wstring& path, const wchar_t* name) {
    unsigned long long value = 0;
    DWORD size = sizeof value;
    EXPECT_EQ(::RegGetValueW(HKEY_CURRENT_USER, path.c_str(), name, RRF_RT_REG_QWORD, nullptr, &value, &size), ERROR_SUCCESS);
    return value;
}

void delete_value(const std::wstring& path, const wchar_t* name) {
    HKEY h = nullptr;
    // The key must exist, and deleting an absent value fails the expectation.
    ASSERT_EQ(::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_SET_VALUE, &h), ERROR_SUCCESS);
    EXPECT_EQ(::RegDeleteValueW(h, name), ERROR_SUCCESS);
    ::RegCloseKey(h);
}

int subkey_count(const std::wstring& path) {
    HKEY h = nullptr;
    // -1 marks a key that cannot be opened, to tell it apart from a key with no subkeys.
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return -1;
    DWORD count = 0;
    ::RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    ::RegCloseKey(h);
    return static_cast<int>(count);
}

void delete_logon_task() {
    // CoInitialize returns S_FALSE when COM is already started on the thread, as in the
    // run_at_logon fixture; that also counts as success and must be balanced.
    const HRESULT init = ::CoInitialize(nullptr);
    ITaskScheduler* scheduler = nullptr;
    if (SUCCEEDED(::CoCreateInstance(CLSID_CTaskScheduler, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskScheduler,
                                     reinterpret_cast<void**>(&scheduler)))) {
        // The result is ignored, so having no task is quiet.
        scheduler->Delete(L"Tamsin Auto Start");
        scheduler->Release();
    }
    if (SUCCEEDED(init)) ::CoUninitialize();
}

}  // namespace store_test
