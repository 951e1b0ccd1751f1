/*
 * Supplies the library's error type and the helpers that read its XML files. load_xml reads a
 * file's bytes and parses them, turning a parse failure into an error that names the file and
 * line, and load_xml_root also checks the name of the root element. current_error_text maps
 * whichever exception is being handled to display text.
 */
#include "outside/nexolib/xml_file.hpp"

#include <windows.h>

#include <algorithm>
#include <new>

#include "tessel/file.hpp"
#include "tessel/format.hpp"
#include "tessel/unicode.hpp"

namespace nexolib {

// The narrow what() text is fixed; the wide text is kept for callers through text().
error::error(const std::wstring& text) : std::runtime_error("nexolib error"), text_(text) {}

// Never throws: this also turns exception texts into error texts.
std::wstring wide(const char* utf8) {
    // Null input and invalid UTF-8 both give an empty string.
    if (!utf8) return {};
    try {
        return tessel::unicode::from_utf8(utf8);
    } catch (...) {
        return {};
    }
}

std::wstring with_slash(std::wstring folder) {
    // An empty folder stays empty instead of becoming a lone backslash.
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
    return folder;
}

std::wstring current_error_text() {
    try {
        // Rethrowing the handled exception lets the order of the catch clauses pick the most
        // specific type; error comes before std::exception because it derives from it.
        throw;
    } catch (const error& e) {
        return e.text();
    } catch (const tessel::exception_w& e) {
        return e.message_w();
    } catch (const std::bad_alloc&) {
        return L"out of memory";
    } catch (const std::exception& e) {
        return wide(e.what());
    } catch (...) {
        return L"unknown error";
    }
}

void load_xml(const std::wstring& path, pugi::xml_document& doc) {
    const std::string bytes = tessel::read_file(path);
    const pugi::xml_parse_result result = doc.load_buffer(bytes.data(), bytes.size());
    if (!result) {
        // The offset counts bytes of the file as given; lines end with LF.
        const std::size_t offset = std::min(static_cast<std::size_t>(std::max<std::ptrdiff_t>(result.offset, 0)), bytes.size());
        const int line = 1 + static_cast<int>(std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));
        throw error(tessel::format(L"%s: malformed XML at line %d: %s", path.c_str(), line,
                                   wide(result.description()).c_str()));
    }
}

pugi::xml_node load_xml_root(const std::wstring& path, pugi::xml_document& doc, const char* root_name) {
    load_xml(path, doc);
    // child returns an empty node that tests false when the root has another name.
    const pugi::xml_node root = doc.child(root_name);
    if (!root) throw error(path + L": the root element is not \"" + wide(root_name) + L"\"");
    return root;
}

}  // namespace nexolib
