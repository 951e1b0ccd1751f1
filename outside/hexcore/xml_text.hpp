// How the engine reads its XML data (catalog, device profile): one set of
// parse flags for all of it, and the text of an element.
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

// The element's own text: its character data and CDATA sections in order.
// One part is returned in place; several are joined into `joined`, which is
// left empty otherwise.
std::string_view element_text(pugi::xml_node element, std::string& joined);

}  // namespace hexcore
