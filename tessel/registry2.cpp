/*
 * Implements the key class: keys are opened asking for read and write rights, falling back to
 * read-only when access is denied, or created with read and write rights. Each typed read first
 * calls query to check that the value exists and has the expected type, then reads it into a
 * buffer of the size it expects, so a read that returns has passed every check. Writes pass the
 * bytes straight to the system. Every failure throws one of the header's exception kinds, with key
 * or value names converted to the ANSI code page by ansi.
 */
#include "tessel/registry2.hpp"

#include <vector>

#include "tessel/file.hpp"
#include "tessel/unicode.hpp"

namespace tessel::registry2 {
namespace {

// The rights every key asks for first: reading, creating subkeys and setting values.
constexpr REGSAM read_write = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;

// Names appear in exception texts in the ANSI code page.
std::string ansi(const std::wstring& name) {
    // Any failure of the conversion gives "?", so building an exception text never throws a second
    // exception of its own.
    try {
        return unicode::to_narrow(name, CP_ACP, false);
    } catch (...) {
        return "?";
    }
}

// Opens path under parent for reading and writing, or for reading only
// where writing is refused. The slot is written only on success: a failed
// call may leave anything in its out-parameter.
LONG open_key(HKEY parent, const wchar_t* path, registry_key& out) {
    HKEY opened = nullptr;
    LONG rc = ::RegOpenKeyExW(parent, path, 0, read_write, &opened);
    // Only a refusal of access earns the read-only retry; every other error goes back to the
    // caller unchanged.
    if (rc == ERROR_ACCESS_DENIED) rc = ::RegOpenKeyExW(parent, path, 0, KEY_READ, &opened);
    if (rc == ERROR_SUCCESS) out.reset(opened);
    return rc;
}

}  // namespace

key::key(HKEY root) {
    // A null path opens the root itself. The error text shows the root handle as a number because
    // there is no name to show.
    const LONG rc = open_key(root, nullptr, handle_);
    if (rc != ERROR_SUCCESS)
        throw key_error("RegOpenKeyEx() failed: handle %i (%i)", static_cast<int>(reinterpret_cast<INT_PTR>(root)),
                        static_cast<int>(rc));
}

key::key(const key& parent, const std::wstring& path, bool create) {
    // RegCreateKeyExW opens the key when it already exists. It asks for read and write rights with
    // no read-only fallback, so creating under a key the caller may not write to throws.
    if (create) {
        HKEY created = nullptr;
        const LONG rc = ::RegCreateKeyExW(parent.handle(), path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                          read_write, nullptr, &created, nullptr);
        if (rc != ERROR_SUCCESS)
            throw key_error("RegCreateKeyEx() failed: key \"%s\" (%i)", ansi(path).c_str(), static_cast<int>(rc));
        handle_.reset(created);
        return;
    }
    const LONG rc = open_key(parent.handle(), path.c_str(), handle_);
    if (rc != ERROR_SUCCESS)
        throw key_error("RegOpenKeyEx() failed: key \"%s\" (%i)", ansi(path).c_str(), static_cast<int>(rc));
}

void key::query(const std::wstring& name, DWORD expected_type, DWORD& size) const {
    DWORD type = 0;
    size = 0;
    // Null data asks only for type and size. Any failure sets type 0, so a missing value and an
    // unreadable one both report "Not found", as does a value whose type is REG_NONE, which is 0.
    if (::RegQueryValueExW(handle_.get(), name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) type = 0;
    if (type == 0) throw value_error("Not found: value \"%s\"", ansi(name).c_str());
    // A REG_EXPAND_SZ value passes where REG_SZ is expected; read_string expands it afterwards.
    // Example: asking for a DWORD from a string value throws "expected 4 found 1".
    const bool accepted = type == expected_type || (expected_type == REG_SZ && type == REG_EXPAND_SZ);
    if (!accepted)
        throw type_mismatch("Type mismatch: value \"%s\" expected %i found %i", ansi(name).c_str(),
                            static_cast<int>(expected_type), static_cast<int>(type));
}

void key::read_fixed(const std::wstring& name, DWORD type, void* data, DWORD size) const {
    DWORD reported = 0;
    query(name, type, reported);
    // The size query only reported is ignored. got starts at the caller's buffer size, so the read
    // can never write past it.
    DWORD got = size;
    DWORD found_type = 0;
    const LONG rc = ::RegQueryValueExW(handle_.get(), name.c_str(), nullptr, &found_type, static_cast<BYTE*>(data), &got);
    // Checked before rc: a stored value larger than the buffer fails with ERROR_MORE_DATA and sets
    // got to the size it needs, and a smaller one succeeds with a smaller got. Both therefore
    // report a size mismatch. Example: a 2-byte value read as a DWORD gives got 2, not 4.
    if (got != size)
        throw size_mismatch("Size mismatch: value \"%s\" expected %i found %i", ansi(name).c_str(),
                            static_cast<int>(size), static_cast<int>(got));
    if (rc != ERROR_SUCCESS)
        throw value_error("RegQueryValueEx() failed: value \"%s\" (%i)", ansi(name).c_str(), static_cast<int>(rc));
}

std::uint32_t key::read_dword(const std::wstring& name) const {
    std::uint32_t value = 0;
    read_fixed(name, REG_DWORD, &value, sizeof value);
    return value;
}

std::uint64_t key::read_qword(const std::wstring& name) const {
    std::uint64_t value = 0;
    read_fixed(name, REG_QWORD, &value, sizeof value);
    return value;
}

std::wstring key::read_string(const std::wstring& name) const {
    DWORD size = 0;
    query(name, REG_SZ, size);
    // One spare character: a value stored without its NUL still reads into a
    // buffer that can hold one.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1);
    DWORD got = size;
    DWORD type = 0;
    const LONG rc =
        ::RegQueryValueExW(handle_.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()), &got);
    // The value can change between the two queries: a longer value gives ERROR_MORE_DATA and a
    // shorter one gives a different got. Both count as a size mismatch.
    if (rc == ERROR_MORE_DATA || got != size)
        throw size_mismatch("Size mismatch: value \"%s\" expected %i found %i", ansi(name).c_str(),
                            static_cast<int>(size), static_cast<int>(got));
    if (rc != ERROR_SUCCESS)
        throw value_error("RegQueryValueEx() failed: value \"%s\" (%i)", ansi(name).c_str(), static_cast<int>(rc));

    // Only the bytes actually read become text; the spare character is never part of it.
    std::wstring text(buffer.data(), got / sizeof(wchar_t));
    // One trailing NUL is dropped. A value stored without one keeps all its characters, so "abc"
    // comes back as "abc" either way.
    if (!text.empty() && text.back() == L'\0') text.pop_back();
    // The type comes from the second query, the one whose bytes were read.
    if (type == REG_EXPAND_SZ) {
        text = expand_environment(text);
    }
    return text;
}

void key::write(const std::wstring& name, DWORD type, const void* data, DWORD size) {
    const LONG rc = ::RegSetValueExW(handle_.get(), name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
    if (rc != ERROR_SUCCESS)
        throw value_error("RegSetValueEx() failed: value \"%s\" (%i)", ansi(name).c_str(), static_cast<int>(rc));
}

void key::write_string(const std::wstring& name, const std::wstring& value) {
    // The size counts the terminating NUL: "abc" writes (3 + 1) * 2 = 8 bytes, and an empty string
    // writes 2.
    write(name, REG_SZ, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void key::write_dword(const std::wstring& name, std::uint32_t value) { write(name, REG_DWORD, &value, sizeof value); }

void key::write_qword(const std::wstring& name, std::uint64_t value) { write(name, REG_QWORD, &value, sizeof value); }

std::set<std::wstring> key::subkey_names() const {
    std::set<std::wstring> names;
    for (DWORD index = 0;; ++index) {
        wchar_t name[260] = {};
        // length is in characters, both in and out. A subkey name that does not fit makes the call
        // fail, which throws key_error.
        DWORD length = 260;
        const LONG rc = ::RegEnumKeyExW(handle_.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        if (rc != ERROR_SUCCESS)
            throw key_error("RegEnumKeyEx() failed: handle %i (%i)", static_cast<int>(reinterpret_cast<INT_PTR>(handle_.get())),
                            static_cast<int>(rc));
        if (length > 0 && name[length - 1] == L'\0') --length;
        // Names are sorted by the set, and a name seen twice is kept once.
        names.emplace(name, length);
    }
    return names;
}

}  // namespace tessel::registry2
