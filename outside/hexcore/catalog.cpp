/*
 * Loads an XML catalog of packages from a byte buffer, which pugixml parses in place. It validates
 * each package's attributes and builds two sorted indexes: hardware-id entries ordered by a
 * case-insensitive hash, and package ids paired with their positions. bytes_ owns the buffer that
 * the document, the package fields and the index views point into. A load replaces all of this
 * state, and find binary-searches the id index.
 */
#include "outside/hexcore/catalog.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "outside/hexcore/xml_text.hpp"

namespace hexcore {
namespace {

// Folds ASCII letters only; every other byte is returned unchanged.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

template <class T>
bool parse_number(const char* text, T& out) {
    const char* end = text + std::strlen(text);
    auto [p, error] = std::from_chars(text, end, out);
    // The whole string must be the number. "12" succeeds, while "12a" stops at 'a' and fails. An
    // empty string fails because p equals text, and a value out of T's range fails through the
    // error code.
    return error == std::errc() && p == end && p != text;
}

bool hex_digest(const char* text) {
    std::size_t n = 0;
    for (; text[n]; ++n) {
        const char c = text[n];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    }
    // Exactly 64 hex digits in either case; a 63- or 65-digit string fails.
    return n == 64;
}

// The package attributes, read in one pass over them rather than one
// search per name: catalogs hold a hundred thousand packages.
struct package_attributes {
    // Each field starts as "" so that an absent attribute reads as empty and fails whatever check
    // requires it.
    const char *id = "", *version = "", *date = "", *size = "", *sha256 = "", *location = "", *provider = "",
               *description = "";

    explicit package_attributes(pugi::xml_node n) {
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
            const char* name = a.name();
            const char* value = a.value();
            // Switching on the first letter means at most two strcmp calls per attribute. Unknown
            // names are ignored, and a repeated attribute keeps its last value.
            switch (name[0]) {
            case 'i': if (!std::strcmp(name, "id")) id = value; break;
            case 'v': if (!std::strcmp(name, "version")) version = value; break;
            case 'd':
                if (!std::strcmp(name, "date")) date = value;
                else if (!std::strcmp(name, "description")) description = value;
                break;
            case 's':
                if (!std::strcmp(name, "size")) size = value;
                else if (!std::strcmp(name, "sha256")) sha256 = value;
                break;
            case 'l': if (!std::strcmp(name, "location")) location = value; break;
            case 'p': if (!std::strcmp(name, "provider")) provider = value; break;
            default: break;
            }
        }
    }
};

}  // namespace

std::uint64_t catalog::id_hash(std::string_view id) {
    std::uint64_t h = 14695981039346656037ull;
    // Each byte is upper-cased before it is mixed in, so "abc" and "ABC" hash the same.
    for (char c : id) h = (h ^ static_cast<unsigned char>(upper(c))) * 1099511628211ull;
    return h;
}

bool catalog::same_id(std::string_view a, std::string_view b) {
    // Uses the same folding as id_hash, so any two ids that same_id accepts also have equal
    // hashes.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

void catalog::load(std::string bytes, const std::string& where) {
    // The buffer is stored before parsing, because the in-place parse and every pointer and view
    // kept below refer into bytes_.
    bytes_ = std::move(bytes);
    packages_.clear();
    index_.clear();
    by_id_.clear();
    joined_texts_.clear();
    const pugi::xml_parse_result parsed =
        document_.load_buffer_inplace(bytes_.data(), bytes_.size(), xml_parse_flags);
    if (!parsed)
        throw data_error("The catalog " + where + " is malformed: " + parsed.description() + " at offset " +
                         std::to_string(parsed.offset));
    const pugi::xml_node root = document_.child("catalog");
    if (!root) throw data_error("The catalog " + where + " has no catalog element");
    std::size_t count = 0;
    // Counts every child, not only package elements, so the reserve may be larger than needed.
    for (pugi::xml_node n = root.first_child(); n; n = n.next_sibling()) ++count;
    packages_.reserve(count);
    index_.reserve(count * 2);
    for (pugi::xml_node n = root.child("package"); n; n = n.next_sibling("package")) {
        package p;
        const auto bad = [&](const char* what) {
            // The number is the 1-based position of the failing package among the packages read so
            // far.
            return data_error("The catalog " + where + " has a package with " + what + " (package " +
                              std::to_string(packages_.size() + 1) + ")");
        };
        const package_attributes a(n);
        if (!parse_number(a.id, p.id)) throw bad("no valid id");
        p.version_text = a.version;
        if (!parse_version(p.version_text, p.ver)) throw bad("no valid version");
        if (!parse_date(a.date, p.date)) throw bad("no valid date");
        if (!parse_number(a.size, p.size)) throw bad("no valid size");
        p.sha256 = a.sha256;
        if (!hex_digest(p.sha256)) throw bad("no valid sha256");
        p.location = a.location;
        if (!*p.location) throw bad("no location");
        p.provider = a.provider;
        p.description = a.description;
        // The position this package takes at the push_back below; its hardware-id entries refer to
        // it.
        const auto index = static_cast<std::uint32_t>(packages_.size());
        for (pugi::xml_node id = n.child("hardware-id"); id; id = id.next_sibling("hardware-id")) {
            std::string joined;
            std::string_view text = element_text(id, joined);
            if (text.empty()) throw bad("an empty hardware-id");
            // When element_text had to join the text into `joined`, that string is moved into
            // joined_texts_ so the view outlives this loop.
            if (!joined.empty()) text = joined_texts_.emplace_back(std::move(joined));
            index_.push_back(entry{id_hash(text), index, text});
        }
        by_id_.emplace_back(p.id, index);
        packages_.push_back(p);
    }
    // The entries are ordered by hash only. Equal hashes end up next to each other, so a lookup
    // must still compare the text itself.
    std::sort(index_.begin(), index_.end(), [](const entry& a, const entry& b) { return a.hash < b.hash; });
    std::sort(by_id_.begin(), by_id_.end());
    // After sorting, duplicate ids are adjacent, so one pass finds any id listed twice.
    for (std::size_t i = 1; i < by_id_.size(); ++i)
        if (by_id_[i].first == by_id_[i - 1].first)
            throw data_error("The catalog " + where + " lists the package id " + std::to_string(by_id_[i].first) +
                             " twice");
}

const package* catalog::find(std::int32_t id) const {
    // The pair (id, 0) orders no later than any entry with that id, so lower_bound lands on its
    // first pair if one exists.
    auto it = std::lower_bound(by_id_.begin(), by_id_.end(), std::make_pair(id, std::uint32_t{0}));
    if (it == by_id_.end() || it->first != id) return nullptr;
    return &packages_[it->second];
}

}  // namespace hexcore
