// The guard every export runs in, and calls whose own flush runs host code
// that deletes the element they work on.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "outside/kvhtml/guard.hpp"
#include "outside/kvhtml/tests/host.hpp"

namespace kvhtml_tests {
namespace {

using kvhtml::engine::guarded;
using kvhtml::engine::on_element;

// Both guard overloads must be noexcept at compile time. Out of memory, a standard exception and a
// thrown int all become KVHTML_OPERATION_FAILED.
TEST(kvhtml_guard, every_exception_becomes_an_error_result) {
    static_assert(noexcept(guarded([] { return KVHTML_RESULT{KVHTML_OK}; })));
    static_assert(noexcept(on_element(nullptr, [](kvhtml::engine::element&) { return KVHTML_RESULT{KVHTML_OK}; })));
    const std::pair<const char*, std::function<KVHTML_RESULT()>> bodies[] = {
        {"out of memory", []() -> KVHTML_RESULT { throw std::bad_alloc(); }},
        {"a standard exception", []() -> KVHTML_RESULT { throw std::runtime_error("x"); }},
        {"anything else", []() -> KVHTML_RESULT { throw 42; }},
    };
    for (const auto& [name, body] : bodies) EXPECT_EQ(guarded(body), KVHTML_OPERATION_FAILED) << name;
    // A non-failure result passes through the guard unchanged, and the BOOL overload yields the
    // failure value it was given.
    EXPECT_EQ(guarded([] { return KVHTML_RESULT{KVHTML_OK_NOT_HANDLED}; }), KVHTML_OK_NOT_HANDLED);
    EXPECT_EQ(guarded<BOOL>(FALSE, []() -> BOOL { throw 1; }), FALSE);
}

TEST(kvhtml_guard, checks_the_handle_and_the_place_for_the_answer_first) {
    host h;
    ASSERT_TRUE(h.load("<p id=p></p>"));
    HELEMENT p = find(root(h), "#p");
    int ran = 0;
    auto count = [&](kvhtml::engine::element&) -> KVHTML_RESULT {
        ++ran;
        return KVHTML_OK;
    };
    EXPECT_EQ(on_element(nullptr, count), KVHTML_INVALID_HANDLE);
    // out starts as a live handle, so the test can see it emptied even though the handle check
    // then fails.
    HELEMENT out = p;
    EXPECT_EQ(on_element(nullptr, &out, [&](kvhtml::engine::element&, HELEMENT&) { return KVHTML_RESULT{KVHTML_OK}; }),
              KVHTML_INVALID_HANDLE);
    EXPECT_EQ(out, nullptr);  // emptied before the handle was looked at
    // A missing place for the answer fails with KVHTML_INVALID_PARAMETER even for a live element,
    // because that check comes first.
    EXPECT_EQ(on_element(p, static_cast<HELEMENT*>(nullptr),
                         [&](kvhtml::engine::element&, HELEMENT&) { return KVHTML_RESULT{KVHTML_OK}; }),
              KVHTML_INVALID_PARAMETER);
    EXPECT_EQ(on_element(p, count), KVHTML_OK);
    EXPECT_EQ(ran, 1);
    // Between Use and Unuse the handle stays held. After the delete, on_element must report it
    // invalid without running the body, so ran stays 1.
    Kvhtml_UseElement(p);
    KvhtmlDeleteElement(p);
    EXPECT_EQ(on_element(p, count), KVHTML_INVALID_HANDLE);
    EXPECT_EQ(ran, 1);
    Kvhtml_UnuseElement(p);
}

// Each case gets a fresh host and document, so a deletion in one case cannot affect the next.
TEST(kvhtml_guard, reads_after_a_flush_that_deleted_the_element_fail_cleanly) {
    // Each call flushes the whole document first; the checked state just
    // set makes the element ask for a behaviour that deletes it.
    struct call_case {
        const char* name;
        KVHTML_RESULT expected;
        std::function<KVHTML_RESULT(HELEMENT)> call;
    };
    const call_case calls[] = {
        {"KvhtmlGetStyleAttribute", KVHTML_INVALID_HANDLE,
         [](HELEMENT he) {
             return KvhtmlGetStyleAttribute(he, "color", [](LPCWSTR, UINT, LPVOID) {}, nullptr);
         }},
        {"KvhtmlIsElementVisible", KVHTML_OK,
         [](HELEMENT he) {
             BOOL visible = TRUE;
             KVHTML_RESULT r = KvhtmlIsElementVisible(he, &visible);
             EXPECT_FALSE(visible);
             return r;
         }},
        {"KvhtmlUpdateElement", KVHTML_OK, [](HELEMENT he) { return KvhtmlUpdateElement(he, FALSE); }},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.name);
        host h;
        ASSERT_TRUE(h.load("<style>p:checked { behavior: self-delete; color: red }</style><div><p id=p></p></div>"));
        HELEMENT p = find(root(h), "#p");
        ASSERT_EQ(Kvhtml_UseElement(p), KVHTML_OK);
        // Setting the checked state makes the style rule match on the next flush. That flush,
        // inside the call under test, asks for "self-delete", and the host's callback deletes p.
        ASSERT_EQ(KvhtmlSetElementState(p, KVHTML_STATE_CHECKED, 0, FALSE), KVHTML_OK);
        // After the deletion, KvhtmlGetStyleAttribute reports the handle invalid.
        // KvhtmlIsElementVisible still succeeds but reports not visible, and KvhtmlUpdateElement
        // still succeeds.
        EXPECT_EQ(c.call(p), c.expected);
        EXPECT_EQ(find(root(h), "#p"), nullptr);
        // The element is gone from the tree, and any later call on its handle fails, even while
        // the hold keeps it allocated.
        EXPECT_EQ(KvhtmlGetElementState(p, nullptr), KVHTML_INVALID_HANDLE);
        Kvhtml_UnuseElement(p);
    }
}

}  // namespace
}  // namespace kvhtml_tests
