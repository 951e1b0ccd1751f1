/*
 * Runs guarded over a table of bodies: one that returns, one throwing a standard exception, one
 * throwing a non-exception value, and one whose failure handler also throws. For each it checks
 * whether the handler ran, the text the handler got and the log lines written.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "outside/hexcore/engine_log.hpp"
#include "outside/hexcore/guard.hpp"
#include "support.hpp"

namespace {

TEST(guard, lets_nothing_out_and_logs_what_it_caught) {
    test_support::temp_folder folder(L"hexcore-guard");
    struct row {
        const char* name;
        void (*body)();
        bool failure_throws;
        const char* failure_text;  // null: on_failure must not run
        std::vector<std::string> log;  // the ends of the log's lines
    } rows[] = {
        {"nothing thrown", [] {}, false, nullptr, {}},
        {"standard exception", [] { throw std::runtime_error("disk gone"); }, false, "disk gone",
         {"hxStartScan failed: disk gone"}},
        {"anything else", [] { throw 42; }, false, "unknown error", {"hxStartScan failed: unknown error"}},
        {"the failure's own failure", [] { throw 42; }, true, "unknown error",
         {"hxStartScan failed: unknown error", "hxStartScan failed: report lost"}},
    };
    int n = 0;
    for (const row& r : rows) {
        hexcore::engine_log log;
        // Each row logs to its own file (log0, log1 and so on), so lines from earlier rows cannot
        // be counted.
        const std::wstring base = folder / (L"log" + std::to_wstring(n++));
        log.open(base);
        std::string seen;
        bool ran = false;
        hexcore::guarded(&log, "hxStartScan", r.body, [&](const char* what) {
            ran = true;
            seen = what;
            if (r.failure_throws) throw std::runtime_error("report lost");
        });
        EXPECT_EQ(ran, r.failure_text != nullptr) << r.name;
        if (r.failure_text) {
            EXPECT_EQ(seen, r.failure_text) << r.name;
        }
        std::vector<std::string> lines = test_support::lines(test_support::read_file(base + L".log"));
        // A final line end yields an empty last element, which is dropped before counting.
        if (!lines.empty() && lines.back().empty()) lines.pop_back();
        ASSERT_EQ(lines.size(), r.log.size()) << r.name;
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].ends_with(r.log[i])) << r.name << ": " << lines[i];
    }
}

}  // namespace
