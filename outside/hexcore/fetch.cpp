/*
 * Copies a catalog item from a local path or an HTTP URL into a target file, or reads it whole
 * into memory, and resolves item locations against the catalog's own location. A source hides
 * whether bytes come from a file handle or from a tessel HTTP request, and open picks one with
 * is_url. download pulls 64 KiB chunks from that source, writes each to the target, feeds it to
 * the SHA-256 and reports progress to the callback. translated rewraps toolkit failures as
 * fetch_error, so callers see one error type with UTF-8 text.
 */
#include "outside/hexcore/fetch.hpp"

#include <windows.h>

#include <memory>
#include <vector>

#include "outside/hexcore/sha256.hpp"
#include "outside/hexcore/text.hpp"
#include "tessel/file.hpp"
#include "tessel/handle.hpp"
#include "tessel/http.hpp"

namespace hexcore {
namespace {

// Passed as the agent text to both HTTP calls in this file.
const wchar_t* const agent = L"Hexcore/1.0";

// The shared toolkit's failures carry their text in UTF-16; the engine's
// errors are UTF-8.
template <class F>
auto translated(F&& f) {
    // Only tessel::exception_w is converted; any other exception passes through unchanged, and the
    // result is whatever f returns.
    try {
        return f();
    } catch (const tessel::exception_w& e) {
        throw fetch_error(utf8(e.message_w()));
    }
}

// One readable source: a file or an HTTP response body.
class source {
public:
    virtual ~source() = default;
    virtual std::uint64_t total() const = 0;  // 0 when unknown
    // Bytes read, 0 at the end; throws fetch_error.
    virtual std::size_t read(char* buffer, std::size_t size) = 0;
};

class file_source : public source {
public:
    explicit file_source(const std::wstring& path) : path_(path) {
        // Opened for sequential reading while other readers may share the file; OPEN_EXISTING
        // makes a missing path fail here rather than create a file.
        handle_.reset(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!handle_) throw fetch_error("Unable to open " + utf8(path) + ": " + system_text(::GetLastError()));
        LARGE_INTEGER size{};
        // When the size query fails, total_ stays 0, which the source interface reads as an
        // unknown size.
        if (::GetFileSizeEx(handle_.get(), &size)) total_ = static_cast<std::uint64_t>(size.QuadPart);
    }
    std::uint64_t total() const override { return total_; }
    std::size_t read(char* buffer, std::size_t size) override {
        DWORD got = 0;
        // size is narrowed to DWORD; download passes 64 KiB buffers, which fit. ReadFile reporting
        // 0 bytes at the end of the file is what ends the download loop.
        if (!::ReadFile(handle_.get(), buffer, static_cast<DWORD>(size), &got, nullptr))
            throw fetch_error("Unable to read " + utf8(path_) + ": " + system_text(::GetLastError()));
        return got;
    }

private:
    std::wstring path_;
    tessel::handle handle_;
    std::uint64_t total_ = 0;
};

class http_source : public source {
public:
    explicit http_source(const std::wstring& url)
        : request_(translated([&] { return std::make_unique<tessel::http_get>(url, agent); })) {}
    std::uint64_t total() const override { return request_->length(); }
    std::size_t read(char* buffer, std::size_t size) override {
        return translated([&] { return request_->read(buffer, size); });
    }

private:
    std::unique_ptr<tessel::http_get> request_;
};

std::unique_ptr<source> open(const std::wstring& location) {
    if (is_url(location)) return std::make_unique<http_source>(location);
    return std::make_unique<file_source>(location);
}

}  // namespace

bool is_url(const std::wstring& location) { return tessel::is_http_url(location); }

std::wstring resolve_location(const std::wstring& catalog_location, const std::wstring& location) {
    const bool absolute = is_url(location) || (location.size() >= 2 && location[1] == L':') ||
                          location.starts_with(L"\\\\") || location.starts_with(L"/") ||
                          location.starts_with(L"\\");
    if (absolute) return location;
    std::wstring relative = location;
    if (is_url(catalog_location)) {
        for (wchar_t& c : relative)
            if (c == L'\\') c = L'/';
        // If the catalog location has no separator, find_last_of returns npos, and npos + 1 wraps
        // to 0, so the relative location is returned alone.
        return catalog_location.substr(0, catalog_location.find_last_of(L'/') + 1) + relative;
    }
    for (wchar_t& c : relative)
        if (c == L'/') c = L'\\';
    return catalog_location.substr(0, catalog_location.find_last_of(L"\\/") + 1) + relative;
}

std::string read_all(const std::wstring& location) {
    return translated([&] {
        // URL bodies are read with tessel::max_file_size as their limit.
        return is_url(location) ? tessel::http_get_all(location, agent, tessel::max_file_size) : tessel::read_file(location);
    });
}

download_result download(const std::wstring& location, const std::wstring& target,
                         const std::function<bool(std::uint64_t, std::uint64_t)>& progress) {
    download_result result;
    bool keep = false;
    tessel::handle out;
    // A failed or aborted download leaves no file behind; the file is
    // closed before it is deleted, since an open file cannot be.
    struct discard_unless_kept {
        tessel::handle& out;
        const std::wstring& target;
        const bool& keep;
        ~discard_unless_kept() {
            if (keep) return;
            const bool created = static_cast<bool>(out);
            out.reset();
            // Only a file this call created is deleted; when open or CreateFileW fails, out is
            // still empty and an existing target is left alone.
            if (created) ::DeleteFileW(target.c_str());
        }
    } discard{out, target, keep};

    // The source is opened before the target is created, so an unreachable source throws before
    // CREATE_ALWAYS can truncate an existing target.
    const std::unique_ptr<source> s = open(location);
    out.reset(::CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!out) throw fetch_error("Unable to create " + utf8(target) + ": " + system_text(::GetLastError()));
    sha256 hash;
    std::vector<char> buffer(1 << 16);
    // The first callback, with 0 bytes done, lets the caller cancel before any data moves; total
    // may be 0 when the size is unknown. A cancelled result returns with keep false, so the
    // partial target is deleted.
    if (!progress(0, s->total())) {
        result.cancelled = true;
        return result;
    }
    while (const std::size_t got = s->read(buffer.data(), buffer.size())) {
        DWORD written = 0;
        // A short write also counts as a failure, because the hash and size must describe exactly
        // what was stored.
        if (!::WriteFile(out.get(), buffer.data(), static_cast<DWORD>(got), &written, nullptr) || written != got)
            throw fetch_error("Unable to write " + utf8(target) + ": " + system_text(::GetLastError()));
        hash.add(buffer.data(), got);
        result.size += got;
        if (!progress(result.size, s->total())) {
            result.cancelled = true;
            return result;
        }
    }
    // The file is closed before keep is set, so it is fully written out before the result reports
    // success; a throw before this point still deletes it.
    out.reset();
    result.sha256 = hash.hex();
    keep = true;
    return result;
}

}  // namespace hexcore
