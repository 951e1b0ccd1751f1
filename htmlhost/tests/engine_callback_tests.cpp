// Program code that the engine calls and that fails: the failure is logged
// under its scope, the engine's call completes, and nothing unwinds into it.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "htmlhost/behavior_value.hpp"
#include "htmlhost/engine_callback.hpp"
#include "htmlhost/tests/page_window.hpp"
#include "support.hpp"

namespace htmlhost_tests {
namespace {

using kvhtml::dom::element;

// Exactly one log line, naming the scope and the failure.
void expect_one_line(const test_support::log_capture& log, const char* scope, const char* failure) {
    // The assertion stops the test when there is not exactly one line, before indexing it.
    auto texts = log.texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find(scope), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find(failure), std::string::npos) << texts[0];
}

TEST(engine_callback, a_failure_is_logged_under_its_scope_and_answers_the_fallback) {
    // Checked at compile time: from_engine is noexcept, so nothing it wraps can throw across it.
    static_assert(noexcept(kvhtml::from_engine("x", 0, [] { return 1; })));
    test_support::log_capture log;
    // A throwing body returns the fallback -7 and logs one line.
    EXPECT_EQ(kvhtml::from_engine("scope::name", -7, []() -> int { throw std::runtime_error("went wrong"); }), -7);
    expect_one_line(log, "scope::name", "went wrong");
    EXPECT_EQ(kvhtml::from_engine("scope::name", -7, [] { return 3; }), 3);
    // A body that succeeds returns its own value and adds no log line.
    EXPECT_EQ(log.texts().size(), 1u);
}

TEST(engine_callback, a_failing_comparison_orders_as_equal_and_the_sort_completes) {
    page_window page("<ul id=u><li>c</li><li>bad</li><li>a</li><li>b</li></ul>");
    element u = page.root().find_first("#u");
    test_support::log_capture log;
    // Any comparison involving "bad" throws. Each such comparison orders the two items as equal,
    // and the sort still returns normally.
    EXPECT_NO_THROW(u.sort(0, 4, [](const element& x, const element& y) {
        if (x.get_text() == L"bad" || y.get_text() == L"bad") throw std::runtime_error("cannot compare");
        return x.get_text() < y.get_text();
    }));
    auto texts = log.texts();
    // Several comparisons may fail, so only the first line is checked, not the count.
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(texts[0].find("dom::element::sort"), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find("cannot compare"), std::string::npos) << texts[0];
    // The failing comparisons lose no child from the list.
    EXPECT_EQ(u.children_count(), 4u);
}

// A translator whose phrases cannot be had.
class failing_translator : public kvhtml::behavior_value {
public:
    // Throws on every call, so attached has already bound the element when it fails.
    std::string value_for_key(const std::wstring&) override { throw std::runtime_error("no phrase table"); }
};

TEST(engine_callback, a_failing_behaviour_is_logged_and_the_page_keeps_its_content) {
    failing_translator tr;
    test_support::log_capture log;
    page_window page("<style>[key] { behavior: value }</style><p id=a key=K1>page text</p>");
    // Only attached fails, so there is exactly one line.
    expect_one_line(log, "behavior_value::attached", "no phrase table");
    // set_html is never reached, so the paragraph keeps the page's text.
    EXPECT_EQ(page.root().find_first("#a").get_text(), L"page text");
}

}  // namespace
}  // namespace htmlhost_tests
