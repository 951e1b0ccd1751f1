// Style sheets, declaration lists and single properties: parsing never
// fails, and a page styled with whatever came through stays sound.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "outside/kvhtml/core/css.hpp"
#include "outside/kvhtml/core/page.hpp"
#include "outside/kvhtml/core/style.hpp"
#include "outside/kvhtml/core/tree_check.hpp"
#include "outside/kvhtml/core/fuzz/fuzz_input.hpp"

using namespace kvhtml::core;
using kvhtml::core::fuzzing::fuzz_input;

namespace {

// A fixed page with ids, classes, an inline style, a checked input and an empty span, so the
// fuzzed rules have varied elements to match.
const char page_markup[] =
    "<div id=top class='a b' title=x><ul><li id=one>1</li><li class=b>2<b>bold</b></li><li key=k>3</li></ul>"
    "<p style='color: red; margin: 1px 2px'>text</p><input type=checkbox checked><span></span></div>";

// Longhands and shorthands alike. One is picked for expand_declaration and style_overrides, and
// every element has all of them read back.
const char* const names[] = {"color", "margin", "border", "font", "background", "flex", "behavior", "display",
                             "padding-left", "border-radius", "list-style", "text-decoration", "gap", "inset"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    fuzz_input in(data, size);
    // Input is consumed in this order: one byte for the name, a length byte plus up to 64 bytes of
    // value, then all the rest as the style sheet text.
    std::string name = in.one_of(names);
    std::string value = in.text(64);
    std::string_view css = in.rest();

    declaration_block one;
    expand_declaration(name, value, false, one);
    declaration_block list = parse_declarations(css);
    stylesheet sheet = parse_stylesheet(css);
    // Each parsed rule must keep at least one selector and a declaration block, whatever the text
    // was.
    for (auto& rule : sheet.rules) {
        if (rule.selectors.items.empty() || !rule.declarations) std::abort();
    }

    document doc;
    load_page(doc, page_markup, "", {});
    // Added after load_page, since load_page clears the author sheets.
    doc.styles->add_sheet(std::make_shared<const stylesheet>(std::move(sheet)));
    // The root's first child gets the first 200 bytes of the same text as its style attribute, so
    // the inline parser sees it too.
    doc.root()->kids[0]->set_attribute("style", std::string(css.substr(0, 200)));
    doc.root()->kids[0]->style_overrides = {{name, value}};
    doc.mark_dirty(doc.root());
    doc.styles->restyle(doc, [](element&, const std::string&) {});
    doc.each_element([&](element* e) {
        for (const char* n : names) (void)doc.styles->specified(doc, e, n);
    });
    if (!tree_fault(doc).empty()) std::abort();
    return 0;
}
