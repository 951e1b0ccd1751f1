#include "outside/nexolib/tips_update.hpp"

#include <windows.h>
#include <shlobj.h>

#include <thread>

#include "outside/nexolib/library_log.hpp"
#include "outside/nexolib/xml_file.hpp"
#include "tessel/file.hpp"
#include "tessel/http.hpp"

namespace nexolib {
namespace {

// Tip files are a few kilobytes; anything much larger is not a tip file.
constexpr std::size_t largest_tip_file = 16u << 20;

// Written under a temporary name and moved over the old file, so that a
// reader sees either the old file or the whole new one.
void place(const std::wstring& folder, const std::wstring& file, const std::string& bytes) {
    ::SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    tessel::replace_file(with_slash(folder) + file, bytes);
}

}  // namespace

std::vector<tip_source> tip_sources(const suite_data& suite) {
    std::vector<tip_source> sources;
    for (const product& p : suite.products)
        if (!p.tips.from.empty() && !p.tips.to.empty() && !p.tips.files.empty()) sources.push_back(p.tips);
    if (sources.empty()) throw error(L"the suite data names no tip files to update");
    return sources;
}

void update_tip_file(const tip_source& source, const std::wstring& file) {
    std::wstring from;
    std::string bytes;
    if (tessel::is_http_url(source.from)) {
        from = source.from + (source.from.back() == L'/' ? L"" : L"/") + file;
        bytes = tessel::http_get_all(from, L"Nexolib/1.0", largest_tip_file);
    } else {
        from = with_slash(source.from) + file;
        bytes = tessel::read_file(from);
    }
    place(source.to, file, bytes);
    log_line(0, L"Tips update: " + from + L" placed in " + source.to);
}

void start_tips_update(std::vector<tip_source> sources) {
    std::thread([sources = std::move(sources)] {
        for (const tip_source& source : sources) {
            for (const std::wstring& file : source.files) {
                try {
                    update_tip_file(source, file);
                } catch (...) {
                    log_line(3, L"Tips update failed: " + current_error_text());
                }
            }
        }
        log_line(0, L"Tips update finished");
    }).detach();
}

}  // namespace nexolib
