#include "tessel/file.hpp"

#include "tessel/format.hpp"
#include "tessel/handle.hpp"
#include "tessel/system_message.hpp"

namespace tessel {
namespace {

[[noreturn]] void fail(const std::wstring& path, const wchar_t* what, DWORD code) {
    throw file_error(format(L"%s: %s (error %u: %s)", path.c_str(), what, static_cast<unsigned>(code),
                            system_message(code).c_str()),
                     code);
}

// Writes all bytes; WriteFile takes at most 4 GiB less one at a time.
bool write_all(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD part = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), part, &written, nullptr)) return false;
        if (written == 0) {
            ::SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        bytes.remove_prefix(written);
    }
    return true;
}

}  // namespace

std::string read_file(const std::wstring& path) {
    const handle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) fail(path, L"cannot be opened", ::GetLastError());
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size)) fail(path, L"cannot be read", ::GetLastError());
    if (static_cast<std::uint64_t>(size.QuadPart) > max_file_size)
        throw file_error(format(L"%s: cannot be read (larger than %u MiB)", path.c_str(),
                                static_cast<unsigned>(max_file_size >> 20)),
                         0);
    std::string bytes(static_cast<std::size_t>(size.QuadPart), '\0');
    std::size_t used = 0;
    // A file that grows while it is read is read to its size at the start;
    // one that shrinks ends where it ends.
    while (used < bytes.size()) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), bytes.data() + used, static_cast<DWORD>(bytes.size() - used), &got, nullptr))
            fail(path, L"cannot be read", ::GetLastError());
        if (got == 0) break;
        used += got;
    }
    bytes.resize(used);
    return bytes;
}

void replace_file(const std::wstring& path, std::string_view bytes) {
    // Unique per writer, so that two writers never share a temporary file.
    const std::wstring temporary = format(L"%s.%u.%u.tmp", path.c_str(), static_cast<unsigned>(::GetCurrentProcessId()),
                                          static_cast<unsigned>(::GetCurrentThreadId()));
    bool written = false;
    DWORD code = 0;
    {
        const handle out(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!out) fail(temporary, L"cannot be created", ::GetLastError());
        written = write_all(out.get(), bytes) && ::FlushFileBuffers(out.get());
        if (!written) code = ::GetLastError();
    }
    // Closed first: an open file cannot be deleted.
    if (!written) {
        ::DeleteFileW(temporary.c_str());
        fail(temporary, L"cannot be written", code);
    }
    // A reader that holds the old file open makes Windows refuse the move
    // for that moment; readers hold files briefly, so try again for about
    // a second before giving up.
    for (int attempt = 0;; ++attempt) {
        if (::MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return;
        const DWORD code = ::GetLastError();
        const bool held = code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
        if (!held || attempt == 40) {
            ::DeleteFileW(temporary.c_str());
            fail(path, L"cannot be replaced", code);
        }
        ::Sleep(attempt < 10 ? 1 : 25);
    }
}

std::wstring expand_environment(const std::wstring& text) {
    // The size first; the value may change in between, so ask until it fits.
    std::wstring out(std::max<std::size_t>(text.size() + 1, 64), L'\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD n = ::ExpandEnvironmentStringsW(text.c_str(), out.data(), static_cast<DWORD>(out.size()));
        if (n == 0) return text;
        if (n <= out.size()) {
            out.resize(n - 1);
            return out;
        }
        out.resize(n);
    }
    return text;
}

}  // namespace tessel
