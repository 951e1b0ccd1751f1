// Selector texts: parsing never fails; a valid selector finds, in document
// order, exactly the elements it matches one by one, with or without the
// id index.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "outside/kvhtml/core/page.hpp"
#include "outside/kvhtml/core/selector.hpp"
#include "outside/kvhtml/core/style.hpp"

using namespace kvhtml::core;

namespace {

// The id x appears twice, on a b and on a p, so the id index is tested with duplicates. A data
// attribute, lang and form controls give attribute and state selectors something to find.
const char page_markup[] =
    "<div id=top class='a b' lang=en-GB><ul id=list><li id=one class=a>1</li><li class='b c'>2<b id=x>bold</b></li>"
    "<li data-k=Value>3</li><li></li></ul><p id=x>dup id</p><div><span class=a><i></i></span></div>"
    "<input id=c type=checkbox checked disabled><select><option>o</option><option selected>p</option></select></div>";

// Loaded and restyled once per process; every input then reads the same document, and nothing
// below changes it.
document& page() {
    static document doc;
    static bool loaded = false;
    if (!loaded) {
        load_page(doc, page_markup, "", {});
        doc.styles->restyle(doc);
        element* c = doc.by_id("c")->front();
        // Replaces the element's state bits with exactly checked and focus, so state
        // pseudo-classes have one known match.
        c->state = state_checked | state_focus;
        loaded = true;
    }
    return doc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = parse_selector(text);
    auto cached = compiled_selector(text);
    // The cached compiler must accept and reject exactly the texts the parser does.
    if (static_cast<bool>(parsed) != static_cast<bool>(cached)) std::abort();
    if (!parsed) return 0;
    for (auto& c : parsed->items) {
        // A complex selector has one combinator between each pair of adjacent compound parts.
        if (c.parts.size() != c.combinators.size() + 1) std::abort();
        for (auto& part : c.parts) (void)compound_key(part);
    }
    document& doc = page();
    // Under the root and under each element of the page.
    std::vector<element*> scopes;
    // Every element, the root included, serves in turn as a scope.
    doc.each_element([&](element* e) { scopes.push_back(e); });
    for (element* scope : scopes) {
        std::vector<element*> found;
        select_all(doc, scope, *parsed, found);
        std::vector<element*> expected;
        doc.each_element([&](element* e) {
            // The expected list is built in each_element order and leaves out the scope itself.
            // The vector comparison therefore checks both membership and order.
            if (e != scope && scope->contains(e) && matches(*parsed, e, scope)) expected.push_back(e);
        });
        if (found != expected) {
            std::fprintf(stderr, "select_all found %zu, one by one %zu\n", found.size(), expected.size());
            std::abort();
        }
    }
    return 0;
}
