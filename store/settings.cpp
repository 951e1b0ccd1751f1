/*
 * Keeps the user's options and counters as typed values under the Settings key of
 * HKEY_CURRENT_USER. Construction fills defaults and then loads. If the key is missing, load
 * writes the defaults, which creates the key, and schedules run at logon. Counters and flags go
 * through the registry2 key wrapper, while the language is read and written with direct registry
 * calls that throw a formatted error. load and save catch and log every error, so a bad value ends
 * that call without failing the caller. last_scan_text turns the stored Unix seconds into local
 * date text.
 */
#include "store/settings.hpp"

#include <windows.h>
#include <oleauto.h>

#include <vector>

#include "store/list_registry.hpp"
#include "tessel/config.hpp"
#include "tessel/format.hpp"
#include "tessel/handle.hpp"
#include "tessel/log.hpp"
#include "tessel/registry2.hpp"
#include "tessel/system_message.hpp"

using tessel::registry2::key;

namespace {

// Formats the message as the prefix, the decimal code, " / ", and then the system's text for that
// code.
[[noreturn]] void throw_language_error(const wchar_t* what, LONG error) {
    throw tessel::exception_w(L"%s%d / %s", what, static_cast<int>(error),
                              tessel::system_message(static_cast<unsigned long>(error)).c_str());
}

}  // namespace

settings::settings(std::wstring default_language)
    : key_path_(L"Software\\" + tessel::config::company_name() + L"\\" + tessel::config::product_name() +
                L"\\Settings"),
      default_language_(std::move(default_language)) {
    // Defaults come first, so a value that load fails to read keeps its default.
    set_defaults();
    load();
}

void settings::set_defaults() {
    m_total_scans = 0;
    m_total_updates = 0;
    m_last_scan = 0;
    m_auto_scan = true;
    m_display_devices = true;
    m_number_of_found_updates = -1;
    m_language = default_language_;
}

void settings::load() {
    // A missing key marks a first run; when the key already exists, run at logon is never switched
    // on again here.
    if (!store::key_exists(key_path_)) {
        set_defaults();
        save();
        set_run_at_logon(true);
        return;
    }
    try {
        const key root(HKEY_CURRENT_USER);
        const key k(root, key_path_, false);
        // A throw from any read skips the remaining ones, so they keep the values they had before
        // this call.
        m_total_scans = static_cast<std::int32_t>(k.read_dword(L"TotalScans"));
        m_total_updates = static_cast<std::int32_t>(k.read_dword(L"TotalUpdates"));
        m_last_scan = static_cast<std::int64_t>(k.read_qword(L"LastScanTime"));
        // Any stored number other than 1 reads as false.
        m_auto_scan = k.read_dword(L"AutoScan") == 1;
        m_display_devices = k.read_dword(L"DisplayDevices") == 1;
        // Stored sign-extended to 64 bits; the low 32 bits are the number.
        m_number_of_found_updates = static_cast<std::int32_t>(static_cast<std::uint32_t>(k.read_qword(L"NumberOfFoundUpdates")));
        load_language();
    } catch (...) {
        log_exception("settings::load");
    }
}

// Read with plain registry calls: the text up to the first zero character
// of a REG_SZ. Anything else falls back to "EN" with an error.
void settings::load_language() {
    tessel::registry_key handle;
    LONG rc = ::RegOpenKeyExW(HKEY_CURRENT_USER, key_path_.c_str(), 0, KEY_READ, handle.put());
    std::wstring text;
    if (rc == ERROR_SUCCESS) {
        DWORD largest = 0;
        rc = ::RegQueryInfoKeyW(handle.get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                &largest, nullptr, nullptr);
        if (rc == ERROR_SUCCESS) {
            // largest is the byte size of the biggest value in the key. The two extra zero
            // characters guarantee termination even for unterminated data; 5 bytes gives 5/2 + 2 =
            // 4 characters.
            std::vector<wchar_t> buffer(largest / sizeof(wchar_t) + 2, L'\0');
            // Passing largest rather than the full buffer size keeps the read from overwriting the
            // trailing zeros.
            DWORD size = largest;
            DWORD type = 0;
            rc = ::RegQueryValueExW(handle.get(), L"Language", nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &size);
            // A number stored under the name is no language code.
            if (rc == ERROR_SUCCESS && type != REG_SZ && type != REG_EXPAND_SZ) rc = ERROR_DATATYPE_MISMATCH;
            // The copy stops at the first zero character, so embedded zeros cut the text short.
            if (rc == ERROR_SUCCESS) text = buffer.data();
        }
    }
    if (rc != ERROR_SUCCESS) {
        // The fallback is set before the throw, so after load's catch the language is still
        // usable.
        m_language = L"EN";
        throw_language_error(L"Error reading user language: ", rc);
    }
    m_language = text;
}

void settings::write_language() const {
    tessel::registry_key handle;
    LONG rc = ::RegOpenKeyExW(HKEY_CURRENT_USER, key_path_.c_str(), 0, KEY_WRITE, handle.put());
    if (rc == ERROR_SUCCESS)
        rc = ::RegSetValueExW(handle.get(), L"Language", 0, REG_SZ, reinterpret_cast<const BYTE*>(m_language.c_str()),
                              static_cast<DWORD>((m_language.size() + 1) * sizeof(wchar_t)));
    if (rc != ERROR_SUCCESS) throw_language_error(L"Error while saving user language: ", rc);
}

void settings::save() {
    // The key is created separately when it is missing, because the write below opens it with
    // creation off.
    if (!store::key_exists(key_path_)) {
        try {
            const key root(HKEY_CURRENT_USER);
            const key created(root, key_path_, true);
        } catch (...) {
            log_exception("settings::save");
        }
    }
    try {
        const key root(HKEY_CURRENT_USER);
        key k(root, key_path_, false);
        k.write_dword(L"TotalScans", static_cast<std::uint32_t>(m_total_scans));
        k.write_dword(L"TotalUpdates", static_cast<std::uint32_t>(m_total_updates));
        k.write_qword(L"LastScanTime", static_cast<std::uint64_t>(m_last_scan));
        k.write_dword(L"AutoScan", m_auto_scan ? 1 : 0);
        k.write_dword(L"DisplayDevices", m_display_devices ? 1 : 0);
        // The sign extension stores -1 as all ones in 64 bits, and load takes back the low 32
        // bits.
        k.write_qword(L"NumberOfFoundUpdates",
                      static_cast<std::uint64_t>(static_cast<std::int64_t>(m_number_of_found_updates)));
        // The language goes last, so its failure is logged only after every numeric value has been
        // stored.
        write_language();
    } catch (...) {
        log_exception("settings::save");
    }
}

std::wstring settings::total_scans_text() const { return tessel::format(L"%d", m_total_scans); }
std::wstring settings::total_updates_text() const { return tessel::format(L"%d", m_total_updates); }

void settings::set_language(const std::wstring& language) {
    // save rewrites every value, not only the language.
    m_language = language;
    save();
}

std::wstring settings::last_scan_text(const std::function<std::wstring(const std::wstring& key)>& translate) const {
    // 0 is the never-scanned marker, so a scan stamped exactly at the Unix epoch also shows as
    // never scanned.
    if (m_last_scan == 0) return translate(L"COMPUTER_WAS_NEVER_SCANNED");
    // Calendar seconds to FILETIME (100 ns since 1601), then to local time.
    const std::int64_t ticks = (m_last_scan + 11644473600LL) * 10000000LL;
    FILETIME utc{static_cast<DWORD>(ticks & 0xFFFFFFFF), static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32)};
    SYSTEMTIME utc_time{}, local{};
    double date = 0;
    tessel::bstr text;
    // Negative times are refused before conversion, and a failure in any later step also gives the
    // fixed text.
    if (m_last_scan < 0 || !::FileTimeToSystemTime(&utc, &utc_time) ||
        !::SystemTimeToTzSpecificLocalTime(nullptr, &utc_time, &local) || !::SystemTimeToVariantTime(&local, &date) ||
        FAILED(::VarBstrFromDate(date, LOCALE_USER_DEFAULT, 0, text.put())))
        return L"Invalid DateTime";
    // The length comes from the BSTR itself, so no terminator search is needed.
    return std::wstring(text.get(), ::SysStringLen(text.get()));
}

void settings::dump() const {
    log_info("Kelvane settings start");
    log_info("m_total_scans=%d", m_total_scans);
    log_info("m_total_updates=%d", m_total_updates);
    log_info("m_last_scan=%d", static_cast<int>(static_cast<std::uint32_t>(m_last_scan)));
    log_info("m_auto_scan=%d", m_auto_scan ? 1 : 0);
    // This queries the task scheduler now rather than reading a stored value.
    log_info("run_at_logon=%d", run_at_logon() ? 1 : 0);
    log_info(L"m_language=%s", m_language.c_str());
    log_info("m_display_devices=%d", m_display_devices ? 1 : 0);
    log_info("m_number_of_found_updates=%d", m_number_of_found_updates);
    log_info("Kelvane settings end");
}
