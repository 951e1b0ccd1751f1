/*
 * Keeps the ignore list read from an XML file. Loading happens once, in the constructor, and fills
 * entries_ with the trimmed text of each item element under the ignore root, in document order. A
 * missing, unreadable or malformed file is logged and leaves the list empty. dump writes the
 * entries with their indexes for logs.
 */
#include "store/drivers_black_list.hpp"

#include <windows.h>

#include <boost/algorithm/string/trim.hpp>
#include <pugixml.hpp>

#include "tessel/config.hpp"
#include "tessel/file.hpp"
#include "tessel/log.hpp"
#include "tessel/unicode.hpp"

namespace {

// The whole file (read with full sharing, so that a writer holding it open
// does not hide the list), or the parse status of a file that cannot be
// read.
pugi::xml_parse_status read_whole_file(const std::wstring& path, std::string& bytes) {
    try {
        bytes = tessel::read_file(path);
        return pugi::status_ok;
    } catch (const tessel::file_error& e) {
        // A missing file and any other read failure are told apart only through the status logged
        // by load.
        return e.not_found() ? pugi::status_file_not_found : pugi::status_io_error;
    }
}

}  // namespace

std::wstring drivers_black_list::default_path() {
    return tessel::config::common_appdata_folder() + tessel::config::company_name() + L"\\" +
           tessel::config::product_name() + L"\\Blacklist\\Ignore.xml";
}

// The default constructor loads from default_path at once.
drivers_black_list::drivers_black_list() : drivers_black_list(default_path()) {}

drivers_black_list::drivers_black_list(std::wstring path) : path_(std::move(path)) { load(); }

void drivers_black_list::load() {
    log_info(L"DRV BLACK LIST: %s", path_.c_str());
    // Clearing first means a failed load leaves no entries from an earlier load.
    entries_.clear();
    try {
        std::string bytes;
        pugi::xml_document doc;
        pugi::xml_parse_status status = read_whole_file(path_, bytes);
        // Parsing runs only when the read succeeded, so status holds either the read failure or
        // the parse failure.
        if (status == pugi::status_ok) status = doc.load_buffer(bytes.data(), bytes.size()).status;
        if (status != pugi::status_ok) {
            log_info(L"Failed to load %s xml: %d", path_.c_str(), static_cast<int>(status));
            return;
        }
        for (const pugi::xpath_node& item : doc.select_nodes("/ignore/item")) {
            // The leading text or CDATA; an element or nothing gives "".
            const pugi::xml_node first = item.node().first_child();
            const bool text = first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata;
            // An item whose first child is an element, or that has no child, yields an empty entry
            // that is still added; duplicates are kept too.
            std::wstring entry = text ? tessel::unicode::from_utf8(first.value()) : std::wstring();
            boost::algorithm::trim(entry);
            entries_.push_back(entry);
        }
    } catch (...) {
        // An exception partway through keeps the entries added before it.
        log_exception("drivers_black_list::load");
    }
}

std::wostream& drivers_black_list::dump(std::wostream& out) const {
    out << L"DRV BLACK LIST SIZE=" << entries_.size() << L' ' << std::endl;
    // Each entry is printed as DRVi: {text}, where i is its zero-based index.
    for (std::size_t i = 0; i < entries_.size(); ++i) out << L"DRV" << i << L": {" << entries_[i] << L'}' << std::endl;
    out << L"DRV BLACK LIST END " << std::endl;
    return out;
}
