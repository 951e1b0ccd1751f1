// The cascade keeps each distinct value once; values that no style and no
// sheet uses any more are let go, however many the host sets.
#include <gtest/gtest.h>

#include "outside/kvhtml/core/tests/helpers.hpp"

namespace kvhtml::core::testing {
namespace {

TEST(style_values, values_no_longer_used_are_released) {
    struct source_case {
        const char* name;
        property shown;
        void (*set)(document&, element*, int);
    };
    const source_case sources[] = {
        {"host value", property::width,
         [](document& d, element* e, int i) {
             e->style_overrides = {{"width", std::to_string(i) + "px"}};
             d.mark_dirty(e);
         }},
        {"style attribute", property::margin_left,
         [](document& d, element* e, int i) {
             e->set_attribute("style", "margin-left: " + std::to_string(i) + "px");
             d.attributes_changed(e, "style");
         }},
    };
    for (const auto& s : sources) {
        SCOPED_TRACE(s.name);
        page p("<style>.k { color: green }</style><div id=a class=k><b id=b></b></div>");
        element* a = p.id("a");
        size_t before = p.doc.styles->pooled_values();
        for (int i = 0; i < 50000; ++i) {
            s.set(p.doc, a, i);
            p.doc.styles->restyle(p.doc);
        }
        EXPECT_LT(p.doc.styles->pooled_values(), before + 10000);
        // What is still in use reads as set.
        EXPECT_EQ(p.style("a", property::color), "green");
        EXPECT_EQ(p.style("b", property::color), "green");
        s.set(p.doc, a, 7);
        EXPECT_EQ(p.style("a", s.shown), "7px");
    }
}

}  // namespace
}  // namespace kvhtml::core::testing
