/*
 * Helpers shared by the three registry driver lists. They build each list's HKEY_CURRENT_USER path
 * from the configured company and product names, probe and delete item keys, and turn a driver key
 * into a legal subkey name. They also walk a list's subkeys and read one item. for_each_item and
 * read_driver_item catch every exception raised inside them, including one thrown by each(), and
 * log it under the caller's scope.
 */
#include "store/list_registry.hpp"

#include <windows.h>

#include <cstdint>

#include "store/driver_values.hpp"
#include "tessel/config.hpp"
#include "tessel/format.hpp"
#include "tessel/handle.hpp"
#include "tessel/log.hpp"

namespace store {

std::wstring list_base_key(const wchar_t* suffix) {
    return L"Software\\" + tessel::config::company_name() + L"\\" + tessel::config::product_name() + suffix;
}

bool key_exists(const std::wstring& path) {
    tessel::registry_key handle;
    return ::RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, handle.put()) == ERROR_SUCCESS;
}

void delete_item_key(const std::wstring& base, const std::wstring& name) {
    if (name.empty()) return;
    ::RegDeleteTreeW(HKEY_CURRENT_USER, (base + name).c_str());
}

std::wstring item_name(const std::wstring& text) {
    std::wstring name = text;
    // Each backslash becomes a slash, so "PCI\VEN_8086 Bridge" is stored as one key named
    // "PCI/VEN_8086 Bridge".
    for (wchar_t& c : name)
        if (c == L'\\') c = L'/';
    // Registry key names end at 255 characters; a longer driver key keeps
    // its start and gets a hash of the whole text, the same on every call.
    constexpr std::size_t longest = 255;
    if (name.size() > longest) {
        std::uint32_t hash = 2166136261u;  // FNV-1a
        // The hash runs over the original text, not the slash-replaced name, so texts that differ
        // only in a slash versus a backslash still hash apart.
        for (const wchar_t c : text) hash = (hash ^ static_cast<std::uint32_t>(c)) * 16777619u;
        // 246 kept characters plus "~" and eight hex digits make exactly 255; a 318-character name
        // keeps its first 246 characters.
        name = name.substr(0, longest - 9) + tessel::format(L"~%08x", static_cast<unsigned>(hash));
    }
    return name;
}

void for_each_item(const std::wstring& base, const char* scope,
                   const std::function<void(const tessel::registry2::key& root, const std::wstring& name)>& each) {
    // Probing first turns a missing list into an empty one without going through the catch, so
    // nothing is logged.
    if (!key_exists(base)) return;
    try {
        const tessel::registry2::key root(HKEY_CURRENT_USER);
        const tessel::registry2::key list(root, base, false);
        // each gets only the bare subkey name, so callers join base and name themselves to open
        // the item.
        for (const std::wstring& name : list.subkey_names()) each(root, name);
    } catch (...) {
        log_exception(scope);
    }
}

hx::driver read_driver_item(const tessel::registry2::key& root, const std::wstring& path, const char* scope) {
    hx::driver d;
    try {
        const tessel::registry2::key item(root, path, false);
        read_driver_values(item, d);
    } catch (...) {
        log_exception(scope);
    }
    return d;
}

}  // namespace store
