/*
 * Saves and loads a scan's results as one binary file: a four-byte tag, a format number, the
 * summary struct and an entry count, then each entry's raw record followed by its instance id and
 * matched id. Structs are copied byte for byte, and each text is stored as a 32-bit count of
 * UTF-16 units followed by those units. read_results_file accepts a file only when every part
 * reads back and the entry count agrees with the summary.
 */
#include "outside/hexcore/results_file.hpp"

#include <windows.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "outside/hexcore/text.hpp"
#include "tessel/file.hpp"

namespace hexcore {
namespace {

constexpr char magic[4] = {'H', 'X', 'L', 'S'};
constexpr std::uint32_t format_version = 1;

void put(std::string& out, const void* data, std::size_t size) { out.append(static_cast<const char*>(data), size); }

void put_text(std::string& out, const std::wstring& text) {
    // The count is in characters, not bytes.
    const auto n = static_cast<std::uint32_t>(text.size());
    put(out, &n, sizeof n);
    put(out, text.data(), n * sizeof(wchar_t));
}

struct reader {
    const std::string& bytes;
    std::size_t at = 0;
    bool get(void* data, std::size_t size) {
        // Comparing against the remaining length, rather than computing at + size, cannot
        // overflow, since at cannot pass bytes.size().
        if (bytes.size() - at < size) return false;
        std::memcpy(data, bytes.data() + at, size);
        at += size;
        return true;
    }
    bool get_text(std::wstring& text) {
        std::uint32_t n = 0;
        // Counts above 4096 are refused before the resize, so a damaged length cannot request a
        // huge allocation; a file with such a count reads as absent.
        if (!get(&n, sizeof n) || n > 4096) return false;
        text.resize(n);
        return get(text.data(), n * sizeof(wchar_t));
    }
};

}  // namespace

void write_results_file(const std::wstring& path, const hx_scan_summary& summary,
                        const std::vector<scan_entry>& entries) {
    std::string out;
    put(out, magic, sizeof magic);
    put(out, &format_version, sizeof format_version);
    put(out, &summary, sizeof summary);
    const auto count = static_cast<std::uint32_t>(entries.size());
    put(out, &count, sizeof count);
    for (const scan_entry& e : entries) {
        put(out, &e.record, sizeof e.record);
        put_text(out, e.instance_id);
        put_text(out, e.matched_id);
    }
    std::error_code ignored;
    // Errors are ignored here; a folder that could not be made shows up as a replace_file failure.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    try {
        tessel::replace_file(path, out);
    } catch (const tessel::file_error& e) {
        throw std::runtime_error(utf8(e.message_w()));
    }
}

bool read_results_file(const std::wstring& path, hx_scan_summary& summary, std::vector<scan_entry>& entries) {
    std::string bytes;
    try {
        bytes = tessel::read_file(path);
    } catch (const tessel::file_error&) {
        return false;  // no results yet, or none that can be read
    }
    reader r{bytes};
    char m[4];
    std::uint32_t v = 0, count = 0;
    hx_scan_summary s{};
    if (!r.get(m, 4) || std::memcmp(m, magic, 4) != 0 || !r.get(&v, 4) || v != format_version || !r.get(&s, sizeof s) ||
        !r.get(&count, 4))
        return false;
    std::vector<scan_entry> list;
    for (std::uint32_t i = 0; i < count; ++i) {
        scan_entry e{};
        if (!r.get(&e.record, sizeof e.record) || !r.get_text(e.instance_id) || !r.get_text(e.matched_id)) return false;
        list.push_back(std::move(e));
    }
    // The entries read must number exactly the summary's result_count; bytes after the last entry
    // are not examined.
    if (static_cast<std::int32_t>(list.size()) != s.result_count) return false;
    // The outputs are assigned only once everything has checked out, so on false the caller's
    // summary and entries are unchanged.
    summary = s;
    entries = std::move(list);
    return true;
}

}  // namespace hexcore
