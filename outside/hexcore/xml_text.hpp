// How the engine reads and writes its XML data (configuration, catalog,
// device profile): one set of parse flags for all of it, whole-file reads
// and replacing writes through the shared file toolkit, and the text of an
// element.
#pragma once

#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace hexcore {

// Whatever a well-formed file may write a value with: entity and character
// references and CDATA sections, with line ends and attribute white space
// normalised as XML prescribes.
inline constexpr unsigned int xml_parse_flags =
    pugi::parse_escapes | pugi::parse_cdata | pugi::parse_eol | pugi::parse_wconv_attribute;

// Reads and parses the file named path. Returns false when there is no
// such file; throws data_error "<what> <path> cannot be read: <reason>" or
// "<what> <path> is malformed: <reason> at offset <n>".
bool load_xml_file(pugi::xml_document& doc, const std::wstring& path, const std::string& what);

// Replaces the file with the document (UTF-8, indented): a reader sees the
// old file or the whole new one. Throws data_error.
void save_xml_file(const pugi::xml_document& doc, const std::wstring& path, const std::string& what);

// The element's own text: its character data and CDATA sections in order.
// One part is returned in place; several are joined into `joined`, which is
// left empty otherwise.
std::string_view element_text(pugi::xml_node element, std::string& joined);

}  // namespace hexcore
