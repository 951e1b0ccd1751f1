/*
 * Tests for the nx wrappers over the suite client library, run against suite, language and update
 * data that each test sets up. The failure helper turns a call into the text of what it threw, so
 * a test can check both the prefix the wrapper adds and the library's own detail inside it. The
 * tests cover the default language, suite handles shared by copies, phrases and the language list
 * of a localization, and an update that cannot start.
 */
#include <gtest/gtest.h>

#include "nexolib_test_support.hpp"
#include "suite/suite_client.hpp"
#include "support.hpp"
#include "tessel/exception.hpp"
#include "tessel/unicode.hpp"

namespace {

// Returns the UTF-8 message of a tessel::exception_w, a "wrong exception: " text for any other
// std::exception, or "no exception". An assertion on the text then fails with a readable message
// instead of ending the test. The exception_w clause comes first, so it wins if both clauses could
// match.
template <class F>
std::string failure(F f) {
    try {
        f();
    } catch (const tessel::exception_w& e) {
        return tessel::unicode::to_utf8(e.message_w());
    } catch (const std::exception& e) {
        return std::string("wrong exception: ") + e.what();
    }
    return "no exception";
}

// Suite data used by most tests: language FR, user u7, a site address, and product Tamsin at
// version 2.0 whose Help page path holds %Lang%.
const char* const suite =
    "<suite language=\"FR\"><user id=\"u7\"/><site address=\"https://www.orvena.com\"/>"
    "<product name=\"Tamsin\" version=\"2.0\"><page name=\"Help\" path=\"help?l=%Lang%\"/></product></suite>";

// The inner scope removes the first suite_file before the empty one is made. The failure must
// begin with the wrapper's prefix and still carry the library's detail, which names suite.xml.
TEST(suite_client, the_default_language_is_the_suites_or_a_clear_failure) {
    {
        const nexolib_test::suite_file file(suite);
        EXPECT_EQ(nx::default_language(L"Tamsin"), L"FR");
    }
    const nexolib_test::suite_file none{""};
    const std::string text = failure([] { nx::default_language(L"Tamsin"); });
    EXPECT_EQ(text.rfind("Failed to load suite data: ", 0), 0u) << text;
    EXPECT_NE(text.find("suite.xml"), std::string::npos) << text;
}

TEST(suite_client, reads_the_suite_through_shared_handles) {
    const nexolib_test::suite_file file(suite);
    const nx::lib_handle lib = nx::open_lib();
    nx::suite_handle s = nx::open_suite(lib, L"Tamsin");
    const nx::suite_handle copy = s;
    s.reset();  // the copy keeps the handle open
    EXPECT_EQ(nx::language(copy), L"FR");
    EXPECT_EQ(nx::user_id(copy), L"u7");
    EXPECT_EQ(nx::product_version(copy), L"2.0");
    // The site address and the page path are joined by a slash, and %Lang% becomes the suite's
    // language, FR.
    EXPECT_EQ(nx::account_url(copy, L"Help"), L"https://www.orvena.com/help?l=FR");
    EXPECT_NE(failure([&] { nx::account_url(copy, L"Missing"); }).find("unknown page \"Missing\""), std::string::npos);
    // A product that the suite does not list fails in open_suite itself, with the wrapper prefix
    // followed by the library's "no product" text.
    const std::string missing = failure([&] { nx::open_suite(lib, L"Other"); });
    EXPECT_EQ(missing.rfind("Failed to load suite data: ", 0), 0u) << missing;
    EXPECT_NE(missing.find("no product \"Other\""), std::string::npos) << missing;
}

TEST(suite_client, localization_errors_and_phrases) {
    // Two language files in a fresh folder: EN has phrase A, and DE has no phrases.
    test_support::temp_folder folder{L"suite_client_languages"};
    test_support::write_file(folder / L"EN.xml",
                             "<language id=\"EN\" name=\"English\" english_name=\"English\">"
                             "<phrase key=\"A\">a</phrase></language>");
    test_support::write_file(folder / L"DE.xml", "<language id=\"DE\" name=\"Deutsch\" english_name=\"German\"/>");
    const nx::lib_handle lib = nx::open_lib();
    const nx::localization_handle l = nx::open_localization(lib, L"EN", folder.path());
    EXPECT_EQ(nx::phrase(l, L"A"), L"a");
    EXPECT_EQ(nx::phrase(l, L"B"), L"") << "an unknown key is an empty phrase";
    // Phrases follow the last language loaded: after DE, key A is empty because DE defines none.
    nx::load_translations(l, L"DE");
    EXPECT_EQ(nx::phrase(l, L"A"), L"");
    // Both files are listed, expected in the order DE then EN.
    const std::vector<nx::language_info> languages = nx::supported_languages(l);
    ASSERT_EQ(languages.size(), 2u);
    EXPECT_EQ(languages[0].id, L"DE");
    EXPECT_EQ(languages[0].english_name, L"German");
    EXPECT_EQ(languages[1].name, L"English");

    // A malformed file added afterwards makes the language list fail, naming the file and line.
    // Opening that language fails with the wrapper's prefix.
    test_support::write_file(folder / L"XX.xml", "<language");
    EXPECT_NE(failure([&] { nx::supported_languages(l); }).find("XX.xml: malformed XML at line 1"), std::string::npos);
    const std::string bad = failure([&] { nx::open_localization(lib, L"XX", folder.path()); });
    EXPECT_EQ(bad.rfind("Failed to load localization: ", 0), 0u) << bad;
}

TEST(suite_client, an_update_without_tip_files_throws_the_library_error) {
    const nexolib_test::suite_file file(suite);
    // The suite data has no tip files, so start_update must pass on the library's error text.
    const nx::update_handle u = nx::open_update(nx::open_lib());
    EXPECT_NE(failure([&] { nx::start_update(u); }).find("no tip files"), std::string::npos);
}

}  // namespace
