// Reading one XML file of the library, with errors that name the file and,
// for malformed XML, the line.
#pragma once

#include <pugixml.hpp>

#include <stdexcept>
#include <string>

namespace nexolib {

// An error whose text is meant for NX_Last_Error_Description.
class error : public std::runtime_error {
public:
    explicit error(const std::wstring& text);
    const std::wstring& text() const { return text_; }

private:
    std::wstring text_;
};

// The text of the exception being handled: an error's own text, a file or
// download failure's message, or what a standard exception says. Call it
// inside a catch block only.
std::wstring current_error_text();

// Loads path into doc; throws tessel::file_error "<path>: cannot be ..."
// for a file that cannot be read, error "<path>: malformed XML ..." for one
// that is not XML.
void load_xml(const std::wstring& path, pugi::xml_document& doc);

// Loads path into doc and returns its root element, which must be named
// root_name; throws error "<path>: the root element is not "<root_name>"".
pugi::xml_node load_xml_root(const std::wstring& path, pugi::xml_document& doc, const char* root_name);

std::wstring wide(const char* utf8);

// Folder with a trailing backslash.
std::wstring with_slash(std::wstring folder);

}  // namespace nexolib
