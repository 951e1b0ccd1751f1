// Trees far deeper than any page (the parser flattens pages below 256
// levels, but inserts can go on) on a small stack: every walk over the
// tree must do without recursion.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>

#include "outside/kvhtml/core/html.hpp"
#include "outside/kvhtml/core/tests/helpers.hpp"
#include "outside/kvhtml/core/tree_check.hpp"

namespace kvhtml::core::testing {
namespace {

constexpr size_t levels = 10000;

// Runs work on a thread with a 1 MiB stack, the size of a Windows main thread.
void on_small_stack(const std::function<void()>& work) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 1 << 20), 0);
    pthread_t thread;
    auto run = [](void* p) -> void* {
        (*static_cast<const std::function<void()>*>(p))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&work)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// A chain of divs `levels` deep under #host, built from the bottom up as a
// host's inserts would (each insert is then cheap).
element* deep_chain(document& doc, element* host) {
    element* top = nullptr;
    for (size_t i = 0; i < levels; ++i) {
        element* e = doc.create_element(i % 2 ? "div" : "p");
        if (i == 0) e->set_attribute("id", "bottom");
        if (top) doc.insert(e, top, 0x7FFFFFFF);
        else doc.insert_before_node(e, doc.create_text("deep"), 0);
        top = e;
    }
    doc.insert(host, top, 0);
    return top;
}

TEST(deep_trees, every_walk_works_on_a_small_stack) {
    const std::pair<const char*, std::function<void(page&, element*)>> walks[] = {
        {"restyle with behaviours",
         [](page& p, element*) {
             size_t asked = 0;
             p.doc.mark_dirty(p.root());
             p.doc.styles->restyle(p.doc, [&](element&, const std::string&) { ++asked; });
             EXPECT_EQ(asked, levels / 2);
             EXPECT_EQ((*p.id("bottom")->style)[property::color], "red");
         }},
        {"serialise",
         [](page&, element* top) {
             std::string html = to_html(*top, true);
             EXPECT_EQ(html.size(), levels / 2 * (std::string("<div></div>").size() + std::string("<p></p>").size()) +
                                        std::string(" id=\"bottom\"deep").size());
         }},
        {"text", [](page&, element* top) { EXPECT_EQ(top->inner_text(), "deep"); }},
        {"clone and its end",
         [](page& p, element* top) {
             element* copy = p.doc.clone(top);
             EXPECT_EQ(subtree_fault(p.doc, copy), "");
             p.doc.destroy(copy);
         }},
        {"select", [](page& p, element*) { EXPECT_EQ(p.select("div p#bottom"), "bottom"); }},
        {"delete", [](page& p, element* top) { p.doc.destroy(top); }},
        {"end of the document", [](page&, element*) {}},
    };
    for (const auto& w : walks) {
        SCOPED_TRACE(w.first);
        const auto& walk = w.second;
        on_small_stack([&] {
            page p("<style>p { behavior: b } div p { color: red }</style><div id=host></div>");
            element* top = deep_chain(p.doc, p.id("host"));
            p.doc.styles->restyle(p.doc);
            walk(p, top);
            EXPECT_EQ(tree_fault(p.doc), "");
        });
    }
}

}  // namespace
}  // namespace kvhtml::core::testing
