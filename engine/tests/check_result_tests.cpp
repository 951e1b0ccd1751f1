/*
 * Checks hx::check_result on a success and on failing codes. A zero result neither throws nor
 * logs. Any other code throws a tessel::exception_w whose message names the call and the code, and
 * logs that message at level 3 as "<call> <message>".
 */
#include <gtest/gtest.h>

#include "engine/check_result.hpp"
#include "support.hpp"
#include "tessel/exception.hpp"
#include "tessel/unicode.hpp"

namespace {

TEST(check_result, names_the_call_and_the_code) {
    test_support::log_capture capture;
    EXPECT_NO_THROW(hx::check_result(0, L"hxStartScan"));
    EXPECT_TRUE(capture.texts().empty());
    struct row {
        std::int32_t code;
        const wchar_t* ending;
    } rows[] = {
        {0xEADEED, L"HX_RESULT_ERROR_UNEXPECTED"},
        {1, L"HX_RESULT_ERROR_OPERATION_ALREADY_IN_PROGRESS"},
        {4, L"HX_RESULT_ERROR_NO_SCAN_RESULTS_AVAILABLE"},
        {7, L""},
    };
    // The last row shows that a code with no known name, 7, leaves the message ending straight
    // after "error code ".
    for (const row& r : rows) {
        const std::wstring message =
            std::wstring(L"Hexcore engine indicates that call to hxStartScan failed with error code ") + r.ending;
        try {
            hx::check_result(r.code, L"hxStartScan");
            ADD_FAILURE() << "no exception for " << r.code;
        } catch (const tessel::exception_w& e) {
            EXPECT_EQ(e.message_w(), message);
        }
        EXPECT_EQ(capture.texts().back(), tessel::unicode::to_utf8(L"<hxStartScan> <" + message + L">"));
        EXPECT_EQ(capture.levels().back(), 3);
    }
}

}  // namespace
