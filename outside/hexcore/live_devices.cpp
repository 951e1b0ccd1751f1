/*
 * Reads the present devices of the running system into device records through SetupAPI, installs a
 * driver for a hardware id, and checks afterwards that the install took. live_inventory walks the
 * device list; for each device it reads ids and texts with the property helpers and reads the
 * installed driver from the driver registry key through driver_of. install_live either calls
 * UpdateDriverForPlugAndPlayDevicesW itself or, in a 32-bit process on 64-bit Windows, runs the
 * hexcoreinstall.exe helper. verify_live_install then takes a fresh inventory and compares each
 * device's driver version with the expected one.
 */
#include "outside/hexcore/live_devices.hpp"

#include <windows.h>
#include <newdev.h>
#include <setupapi.h>
#include <objbase.h>

#include <algorithm>
#include <cstdio>

#include "outside/hexcore/catalog.hpp"
#include "outside/hexcore/text.hpp"
#include "tessel/handle.hpp"

namespace hexcore {
namespace {

// Device instance ids are at most 200 characters.
constexpr DWORD max_instance_id = 200;

struct device_list_traits {
    using pointer = HDEVINFO;
    static pointer empty() noexcept { return INVALID_HANDLE_VALUE; }
    // Both null and INVALID_HANDLE_VALUE count as no list, so a failed SetupDiGetClassDevsW is
    // caught whichever of the two it returns.
    static bool is_empty(pointer h) noexcept { return h == nullptr || h == INVALID_HANDLE_VALUE; }
    static void close(pointer h) noexcept { ::SetupDiDestroyDeviceInfoList(h); }
};
using device_list = tessel::unique_handle<device_list_traits>;

device_list present_devices() {
    device_list set(::SetupDiGetClassDevsW(nullptr, nullptr, nullptr, DIGCF_ALLCLASSES | DIGCF_PRESENT));
    if (!set) throw data_error("The devices cannot be listed: " + system_text(::GetLastError()));
    return set;
}

std::vector<wchar_t> property(HDEVINFO set, SP_DEVINFO_DATA& data, DWORD which) {
    DWORD type = 0, size = 0;
    ::SetupDiGetDeviceRegistryPropertyW(set, &data, which, &type, nullptr, 0, &size);
    if (size == 0) return {};
    // Two extra zeroed characters keep the text terminated even when the stored value lacks its
    // own terminator, and they give a multi-string its closing double null.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 2, 0);
    if (!::SetupDiGetDeviceRegistryPropertyW(set, &data, which, &type, reinterpret_cast<PBYTE>(buffer.data()), size,
                                             nullptr))
        return {};
    return buffer;
}

std::wstring text_property(HDEVINFO set, SP_DEVINFO_DATA& data, DWORD which) {
    const std::vector<wchar_t> b = property(set, data, which);
    return b.empty() ? std::wstring() : std::wstring(b.data());
}

std::vector<std::wstring> multi_property(HDEVINFO set, SP_DEVINFO_DATA& data, DWORD which) {
    const std::vector<wchar_t> b = property(set, data, which);
    std::vector<std::wstring> out;
    // Walks null-separated strings until it reaches an empty one, so "A\0B\0\0" gives {"A", "B"}.
    // The empty check stops an absent property from dereferencing an empty vector's data.
    for (const wchar_t* p = b.data(); !b.empty() && *p; p += wcslen(p) + 1) out.emplace_back(p);
    return out;
}

std::wstring registry_text(HKEY key, const wchar_t* name) {
    wchar_t buffer[512] = {};
    // The size leaves out the last character, which stays zero as the terminator. Values that are
    // not REG_SZ, that fail to read or that are too long for the buffer come back empty.
    DWORD size = sizeof buffer - sizeof(wchar_t), type = 0;
    if (::RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return {};
    return buffer;
}

installed_driver driver_of(HDEVINFO set, SP_DEVINFO_DATA& data) {
    installed_driver d;
    // SetupAPI says "no key" with INVALID_HANDLE_VALUE, not null.
    const HKEY opened = ::SetupDiOpenDevRegKey(set, &data, DICS_FLAG_GLOBAL, 0, DIREG_DRV, KEY_READ);
    if (opened == INVALID_HANDLE_VALUE) return d;
    const tessel::registry_key key(opened);
    d.version_text = registry_text(key.get(), L"DriverVersion");
    d.provider = registry_text(key.get(), L"ProviderName");
    const std::wstring date = registry_text(key.get(), L"DriverDate");
    // A driver whose version is missing or cannot be parsed is reported as no driver at all, and
    // the provider text read above is dropped.
    if (d.version_text.empty() || !parse_version(d.version_text.c_str(), d.ver)) return installed_driver();
    d.present = true;
    // A date that does not parse leaves d.date at its default, and the driver still counts as
    // present.
    parse_driver_date(date, d.date);
    return d;
}

bool wow64() {
    BOOL result = FALSE;
    using fn = BOOL(WINAPI*)(HANDLE, PBOOL);
    // IsWow64Process is looked up at run time; when kernel32 does not export it, the process is
    // treated as not running under WOW64.
    auto is_wow64 = reinterpret_cast<fn>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "IsWow64Process")));
    return is_wow64 && is_wow64(::GetCurrentProcess(), &result) && result;
}

}  // namespace

// Reads the month-day-year form, so "3-12-2024" gives 2024-03-12. The parse fails on fewer than
// three numbers, a month outside 1..12, a day outside 1..31 or a year before 1980, and out is left
// untouched on failure. Year-first text such as "2024-03-12" fails because 2024 is read as the
// month.
bool parse_driver_date(const std::wstring& text, SYSTEMTIME& out) {
    unsigned m = 0, d = 0, y = 0;
    if (std::swscanf(text.c_str(), L"%u-%u-%u", &m, &d, &y) != 3 || m < 1 || m > 12 || d < 1 || d > 31 || y < 1980)
        return false;
    out = SYSTEMTIME{};
    out.wYear = static_cast<WORD>(y);
    out.wMonth = static_cast<WORD>(m);
    out.wDay = static_cast<WORD>(d);
    return true;
}

std::vector<device> live_inventory() {
    const device_list list = present_devices();
    std::vector<device> devices;
    SP_DEVINFO_DATA data{};
    data.cbSize = sizeof data;
    // Enumeration ends when SetupDiEnumDeviceInfo fails past the last index; data is reused for
    // each device.
    for (DWORD i = 0; ::SetupDiEnumDeviceInfo(list.get(), i, &data); ++i) {
        device d;
        wchar_t id[max_instance_id + 1] = {};
        // The buffer holds one more character than the size passed, so the id stays terminated. A
        // device whose id cannot be read is skipped.
        if (!::SetupDiGetDeviceInstanceIdW(list.get(), &data, id, max_instance_id, nullptr)) continue;
        d.instance_id = id;
        d.description = text_property(list.get(), data, SPDRP_FRIENDLYNAME);
        // The friendly name is preferred, and the device description fills in when there is none.
        if (d.description.empty()) d.description = text_property(list.get(), data, SPDRP_DEVICEDESC);
        d.manufacturer = text_property(list.get(), data, SPDRP_MFG);
        d.setup_class = text_property(list.get(), data, SPDRP_CLASS);
        wchar_t guid[40] = {};
        // 40 characters hold the 38-character braced GUID text and its terminator.
        if (::StringFromGUID2(data.ClassGuid, guid, 40)) d.class_guid = guid;
        d.hardware_ids = multi_property(list.get(), data, SPDRP_HARDWAREID);
        d.compatible_ids = multi_property(list.get(), data, SPDRP_COMPATIBLEIDS);
        d.driver = driver_of(list.get(), data);
        devices.push_back(std::move(d));
    }
    return devices;
}

void install_live(const std::wstring& engine_folder, const std::wstring& hardware_id, const std::wstring& inf) {
    // Only a 32-bit build running on 64-bit Windows hands the install to the helper. engine_folder
    // is joined directly, so it must end with a separator.
    if (sizeof(void*) == 4 && wow64()) {
        const std::wstring helper = engine_folder + L"hexcoreinstall.exe";
        // CreateProcessW may modify its command line, so a non-const string's buffer is passed.
        // The INF and the hardware id are each quoted.
        std::wstring command = L"\"" + helper + L"\" \"" + inf + L"\" \"" + hardware_id + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!::CreateProcessW(helper.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                              nullptr, &si, &pi))
            throw install_error("the install helper cannot be started: " + system_text(::GetLastError()));
        const tessel::handle thread(pi.hThread), process(pi.hProcess);
        ::WaitForSingleObject(process.get(), INFINITE);
        // Starting at 1 makes a failed GetExitCodeProcess count as an install failure; a nonzero
        // exit code is shown as the text of a system error code.
        DWORD code = 1;
        ::GetExitCodeProcess(process.get(), &code);
        if (code != 0) throw install_error("Windows did not install the driver: " + system_text(code));
        return;
    }
    BOOL reboot = FALSE;
    if (!::UpdateDriverForPlugAndPlayDevicesW(nullptr, hardware_id.c_str(), inf.c_str(), INSTALLFLAG_FORCE, &reboot))
        throw install_error("Windows did not install the driver: " + system_text(::GetLastError()));
}

// Runs after an install, because a success report from the system is not trusted on its own.
// Instance ids compare without case, and only the version, not the date, must equal expected.
void verify_live_install(const std::vector<std::wstring>& instance_ids, const version& expected) {
    const std::vector<device> now = live_inventory();
    for (const std::wstring& id : instance_ids) {
        const auto it = std::find_if(now.begin(), now.end(),
                                     [&](const device& d) { return ::lstrcmpiW(d.instance_id.c_str(), id.c_str()) == 0; });
        if (it == now.end()) throw install_error("the device " + utf8(id) + " is gone after the install");
        if (!it->driver.present || it->driver.ver != expected)
            throw install_error("Windows reported the install, but " + utf8(id) + " still has the driver version " +
                                (it->driver.present ? utf8(it->driver.version_text) : std::string("(none)")));
    }
}

}  // namespace hexcore
