/*
 * Loads and saves pugixml documents through the tessel file toolkit, turning file and parse
 * failures into data_error messages that name the file, and collects an element's text. Saving
 * serialises the whole document into a string first, so replace_file receives the complete
 * contents in one call.
 */
#include "outside/hexcore/xml_text.hpp"

#include <sstream>

#include "outside/hexcore/catalog.hpp"
#include "outside/hexcore/text.hpp"
#include "tessel/file.hpp"

namespace hexcore {

bool load_xml_file(pugi::xml_document& doc, const std::wstring& path, const std::string& what) {
    std::string bytes;
    try {
        bytes = tessel::read_file(path);
    } catch (const tessel::file_error& e) {
        if (e.not_found()) return false;
        throw data_error(what + " " + utf8(path) + " cannot be read: " + utf8(e.message_w()));
    }
    // The parse runs on the in-memory copy, so the reported offset counts bytes into the file as
    // read.
    const pugi::xml_parse_result parsed = doc.load_buffer(bytes.data(), bytes.size(), xml_parse_flags);
    if (!parsed)
        throw data_error(what + " " + utf8(path) + " is malformed: " + parsed.description() + " at offset " +
                         std::to_string(parsed.offset));
    return true;
}

void save_xml_file(const pugi::xml_document& doc, const std::wstring& path, const std::string& what) {
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    try {
        tessel::replace_file(path, out.str());
    } catch (const tessel::file_error& e) {
        throw data_error(what + " " + utf8(path) + " cannot be written: " + utf8(e.message_w()));
    }
}

std::string_view element_text(pugi::xml_node element, std::string& joined) {
    joined.clear();
    std::string_view first;
    int parts = 0;
    for (pugi::xml_node n = element.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_pcdata && n.type() != pugi::node_cdata) continue;
        if (++parts == 1) {
            first = n.value();
            continue;
        }
        // Only when a second part appears is the first copied out. For example, "a", CDATA "b",
        // "c" ends as joined "abc".
        if (parts == 2) joined.assign(first);
        joined += n.value();
    }
    // A single part is a view into the node's own value, valid only while the document keeps that
    // node unchanged.
    return parts > 1 ? std::string_view(joined) : first;
}

}  // namespace hexcore
