/*
 * Loads language tables: each XML file with a language root becomes a translation_table that holds
 * its id, its names and its phrase texts keyed by phrase key. read_all_tables lists the .xml files
 * of a folder, sorts them and reads each one. table_path gives the file name expected for a
 * language id.
 */
#include "outside/nexolib/translation_table.hpp"

#include <windows.h>

#include <algorithm>

#include <pugixml.hpp>

#include "outside/nexolib/xml_file.hpp"
#include "tessel/handle.hpp"

namespace nexolib {

translation_table read_translation_table(const std::wstring& path) {
    pugi::xml_document doc;
    const pugi::xml_node root = load_xml_root(path, doc, "language");
    translation_table t;
    t.path = path;
    t.id = wide(root.attribute("id").value());
    t.name = wide(root.attribute("name").value());
    t.english_name = wide(root.attribute("english_name").value());
    // Only the id is required; both names may be empty.
    if (t.id.empty()) throw error(path + L": the language has no id");
    for (const pugi::xml_node phrase : root.children("phrase")) {
        const std::wstring key = wide(phrase.attribute("key").value());
        // Phrases without a key are skipped, and when a key repeats, the last text is kept.
        if (key.empty()) continue;
        // Text and CDATA parts together, so a phrase may carry markup in a
        // CDATA section.
        std::string text;
        // Only direct text children count, so text inside a nested element is dropped.
        for (const pugi::xml_node part : phrase.children())
            if (part.type() == pugi::node_pcdata || part.type() == pugi::node_cdata) text += part.value();
        t.phrases[key] = wide(text.c_str());
    }
    return t;
}

std::wstring table_path(const std::wstring& folder, const std::wstring& language_id) {
    return with_slash(folder) + language_id + L".xml";
}

std::vector<translation_table> read_all_tables(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    const tessel::find_handle find(::FindFirstFileW((with_slash(folder) + L"*.xml").c_str(), &found));
    if (find) {
        do {
            // Subfolders that match the pattern are skipped.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(found.cFileName);
        } while (::FindNextFileW(find.get(), &found));
    }
    // Sorting makes the table order independent of the order in which the file system lists the
    // files.
    std::sort(names.begin(), names.end());
    std::vector<translation_table> tables;
    // A single unreadable or malformed file throws, and then no table is returned; a missing
    // folder or one with no matches gives an empty list.
    for (const std::wstring& name : names) tables.push_back(read_translation_table(with_slash(folder) + name));
    return tables;
}

}  // namespace nexolib
