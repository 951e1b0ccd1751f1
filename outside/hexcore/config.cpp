/*
 * Builds the engine's configuration from defaults and from hexcore.xml in the engine folder. The
 * catalog defaults to catalog\catalog.xml under the engine folder and the cache to Hexcore\Cache
 * under the common application-data folder. When load_xml_file reports a document, its inventory,
 * catalog, cache and restore-point elements override those defaults. Relative paths in the file
 * are taken from the engine folder, while URLs and absolute paths stand as written. A missing root
 * element, an unknown inventory source or restore-point mode, or a file inventory without a
 * profile throws data_error.
 */
#include "outside/hexcore/config.hpp"

#include <windows.h>
#include <shlobj.h>

#include <pugixml.hpp>

#include "outside/hexcore/catalog.hpp"
#include "outside/hexcore/fetch.hpp"
#include "outside/hexcore/text.hpp"
#include "outside/hexcore/xml_text.hpp"
#include "tessel/file.hpp"

namespace hexcore {
namespace {

// A drive-letter form such as "C:x" counts as absolute here, and so does any path that begins with
// a slash or a backslash.
bool is_absolute(const std::wstring& p) {
    return (p.size() >= 2 && p[1] == L':') || p.starts_with(L"\\\\") || p.starts_with(L"\\") ||
           p.starts_with(L"/");
}

std::wstring common_appdata() {
    wchar_t buffer[MAX_PATH] = {};
    // If the folder lookup fails, the fixed fallback path is used instead.
    if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer)))
        return L"C:\\ProgramData";
    return buffer;
}

}  // namespace

// Environment variables are expanded before the test. The folder is joined with no separator, so
// it must end in a backslash: folder "D:\eng\" and path "cat.xml" give "D:\eng\cat.xml".
std::wstring resolve_path(const std::wstring& folder, const std::wstring& path) {
    const std::wstring p = tessel::expand_environment(path);
    if (is_url(p) || is_absolute(p)) return p;
    return folder + p;
}

config read_config(const std::wstring& engine_folder) {
    config c;
    c.catalog = engine_folder + L"catalog\\catalog.xml";
    c.cache = common_appdata() + L"\\Hexcore\\Cache";
    const std::wstring path = engine_folder + L"hexcore.xml";
    pugi::xml_document doc;
    if (load_xml_file(doc, path, "The configuration")) {
        const pugi::xml_node root = doc.child("hexcore");
        if (!root) throw data_error("The configuration " + utf8(path) + " has no hexcore element");
        if (const pugi::xml_node n = root.child("inventory")) {
            // A missing source attribute reads as "live", so an inventory element without it
            // changes nothing.
            const std::string source = n.attribute("source").as_string("live");
            if (source == "file") {
                c.inventory = config::inventory_source::file;
                const std::wstring profile = wide(n.attribute("profile").value());
                if (profile.empty()) throw data_error("The configuration " + utf8(path) + " names no device profile");
                c.profile = resolve_path(engine_folder, profile);
            } else if (source != "live") {
                throw data_error("The configuration " + utf8(path) + " names an unknown inventory source " + source);
            }
        }
        // An empty or missing location attribute keeps the default catalog path.
        if (const pugi::xml_node n = root.child("catalog"); n && *n.attribute("location").value())
            c.catalog = resolve_path(engine_folder, wide(n.attribute("location").value()));
        if (const pugi::xml_node n = root.child("cache"); n && *n.attribute("folder").value())
            c.cache = resolve_path(engine_folder, wide(n.attribute("folder").value()));
        if (const pugi::xml_node n = root.child("restore-point")) {
            const std::string mode = n.attribute("mode").as_string("system");
            if (mode == "journal") c.restore = config::restore_mode::journal;
            else if (mode != "system")
                throw data_error("The configuration " + utf8(path) + " names an unknown restore-point mode " + mode);
            if (*n.attribute("folder").value()) c.journal = resolve_path(engine_folder, wide(n.attribute("folder").value()));
        }
    }
    while (!c.cache.empty() && c.cache.back() == L'\\') c.cache.pop_back();
    if (c.journal.empty()) c.journal = c.cache + L"\\Journal";
    return c;
}

}  // namespace hexcore
