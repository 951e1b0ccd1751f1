// Whole-file reads and writes, and environment expansion: the small file
// toolkit that every module uses instead of its own CreateFile loops.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "tessel/exception.hpp"

namespace tessel {

// A file that cannot be read or written. The message names the file and
// the reason; code() is the system's error code (0 when the file was
// merely too large).
class file_error : public exception_w {
public:
    file_error(std::wstring message, unsigned long code) : exception_w(std::move(message)), code_(code) {
        add_kind(L"file_error");
    }
    unsigned long code() const noexcept { return code_; }
    // The file or a folder on its path does not exist.
    bool not_found() const noexcept { return code_ == ERROR_FILE_NOT_FOUND || code_ == ERROR_PATH_NOT_FOUND; }

private:
    unsigned long code_;
};

// Files larger than this are refused rather than read into memory: the
// largest file the program reads (a driver catalog) is a few tens of MiB.
inline constexpr std::size_t max_file_size = 256u << 20;

// The whole file. It is opened with full sharing, so that a writer or a
// mover holding it does not hide it. Throws file_error.
std::string read_file(const std::wstring& path);

// Replaces (or creates) the file with bytes: they are written beside it
// under a temporary name, flushed and moved over it, so that a reader sees
// either the old file or the whole new one, never a part. A move refused
// because a reader holds the old file is tried again for about a second.
// The temporary file is removed when anything fails. Throws file_error.
void replace_file(const std::wstring& path, std::string_view bytes);

// %NAME% references replaced by the environment's values; names that are
// not set stay as they are. Text that cannot be expanded comes back as is.
std::wstring expand_environment(const std::wstring& text);

}  // namespace tessel
