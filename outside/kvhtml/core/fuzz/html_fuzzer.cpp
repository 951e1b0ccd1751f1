// Markup in any encoding: the parser never fails and gives a sound tree,
// which the writer, the text walk, the selectors and the cascade all take.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "outside/kvhtml/core/html.hpp"
#include "outside/kvhtml/core/page.hpp"
#include "outside/kvhtml/core/selector.hpp"
#include "outside/kvhtml/core/style.hpp"
#include "outside/kvhtml/core/tree_check.hpp"

using namespace kvhtml::core;

namespace {

void require(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "broken: %s\n", what.c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    document doc;
    // The first few linked sheets are the page's own text, so that imports
    // and links nest; a sheet that imports itself many times over would
    // otherwise keep a fuzzer busy for the eight levels allowed.
    int fetches = 0;
    load_page(doc, bytes, "page.html", [&](const std::string&) {
        return ++fetches <= 16 ? std::optional<std::string>(bytes) : std::nullopt;
    });
    require(doc.root() && doc.root()->tag == "html", "the root is one html element");
    require(tree_fault(doc).empty(), tree_fault(doc));
    size_t behaviours = 0;
    doc.styles->restyle(doc, [&](element&, const std::string&) { ++behaviours; });

    std::string html = to_html(*doc.root(), true);
    std::string text = doc.root()->inner_text();
    std::vector<element*> all;
    select_all(doc, doc.root(), *compiled_selector("*"), all);
    size_t counted = 0;
    doc.each_element([&](element* e) { counted += e->dead ? 0 : 1; });
    require(all.size() + 1 == counted, "every element is found by *");

    // What the writer gives parses again into a sound tree.
    document again;
    load_page(again, html, "", {});
    require(tree_fault(again).empty(), tree_fault(again));
    for (element* e : all) (void)is_visible(e);
    return 0;
}
