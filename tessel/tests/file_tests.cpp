/*
 * Tests read_file, replace_file and expand_environment against real files, each test in its own
 * temporary folder. Reads are checked for empty, small and just-over-a-megabyte files, and for
 * missing paths with the error's not_found flag and text. A file a writer holds open must still
 * read, and a file over max_file_size must be refused. Replacement must leave no .tmp file behind,
 * keep the old entry when it fails, and never let a concurrent reader see a mixed or short file.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "support.hpp"
#include "tessel/file.hpp"
#include "tessel/handle.hpp"

namespace {

using test_support::temp_folder;

// Looks only at the folder's direct entries: the replace tests treat any entry with the extension
// .tmp as a temporary left behind.
bool temporaries_left(const std::wstring& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == L".tmp") return true;
    return false;
}

TEST(read_file, reads_whole_files_of_any_size_and_says_why_it_cannot) {
    temp_folder dir(L"file-read");
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {{"empty", ""}, {"small", "abc\r\n\0x"}, {"a megabyte and one", std::string((1 << 20) + 1, 'q')}};
    for (const auto& c : cases) {
        // The same file is rewritten for each case, so every read follows a fresh write.
        test_support::write_file(dir / L"f.bin", c.bytes);
        EXPECT_EQ(tessel::read_file(dir / L"f.bin"), c.bytes) << c.name;
    }

    const struct {
        const wchar_t* path;
        bool not_found;
    } missing[] = {{L"nothing.xml", true}, {L"no-folder\\nothing.xml", true}, {L"", false}};
    for (const auto& m : missing) {
        try {
            tessel::read_file(dir / m.path);
            ADD_FAILURE() << "read " << testing::PrintToString(std::wstring(m.path));
        } catch (const tessel::file_error& e) {
            EXPECT_EQ(e.not_found(), m.not_found) << e.what();
            // Every failure text must say "cannot be opened" and name the full path it tried.
            EXPECT_NE(e.message_w().find(L"cannot be opened"), std::wstring::npos) << e.what();
            EXPECT_NE(e.message_w().find(dir / m.path), std::wstring::npos) << e.what();
        }
    }
}

TEST(read_file, reads_a_file_that_another_program_holds_open_for_writing) {
    temp_folder dir(L"file-held");
    const std::wstring path = dir / L"held.xml";
    // The writer's handle stays open through the read, so read_file must open with sharing that
    // admits an existing writer. 9 is the length of "<ignore/>".
    const tessel::handle writer(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                              CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(writer);
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(writer.get(), "<ignore/>", 9, &written, nullptr));
    EXPECT_EQ(tessel::read_file(path), "<ignore/>");
}

TEST(read_file, refuses_files_over_the_limit_without_reading_them) {
    temp_folder dir(L"file-large");
    const std::wstring path = dir / L"large.bin";
    {
        const tessel::handle file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(file);
        LARGE_INTEGER size{};
        // Moving the pointer one byte past the limit and setting the end grows the file without
        // writing any data; read_file must refuse it by size alone.
        size.QuadPart = static_cast<LONGLONG>(tessel::max_file_size) + 1;
        ASSERT_TRUE(::SetFilePointerEx(file.get(), size, nullptr, FILE_BEGIN));
        ASSERT_TRUE(::SetEndOfFile(file.get()));
    }
    try {
        tessel::read_file(path);
        ADD_FAILURE() << "read a file over the limit";
    } catch (const tessel::file_error& e) {
        // Code 0: refusing the size is not a system error.
        EXPECT_EQ(e.code(), 0u);
        EXPECT_NE(e.message_w().find(L"larger than"), std::wstring::npos) << e.what();
    }
}

TEST(replace_file, creates_and_replaces_and_leaves_nothing_behind) {
    temp_folder dir(L"file-replace");
    const std::wstring path = dir / L"tips.xml";
    tessel::replace_file(path, "first");
    EXPECT_EQ(tessel::read_file(path), "first");
    // Replacing with nothing, then with something longer, checks that each version replaces the
    // whole file.
    tessel::replace_file(path, "");
    EXPECT_EQ(tessel::read_file(path), "");
    tessel::replace_file(path, "second, longer");
    EXPECT_EQ(tessel::read_file(path), "second, longer");
    EXPECT_FALSE(temporaries_left(dir.path()));
}

TEST(replace_file, a_failure_keeps_the_old_file_and_removes_the_temporary) {
    temp_folder dir(L"file-replace-fail");
    // A folder in the target's place: the bytes are written, the move fails.
    ASSERT_TRUE(::CreateDirectoryW((dir / L"taken").c_str(), nullptr));
    EXPECT_THROW(tessel::replace_file(dir / L"taken", "bytes"), tessel::file_error);
    EXPECT_TRUE(std::filesystem::is_directory(dir / L"taken"));
    EXPECT_FALSE(temporaries_left(dir.path()));
    // No folder to write into: nothing is created.
    EXPECT_THROW(tessel::replace_file(dir / L"missing\\tips.xml", "bytes"), tessel::file_error);
    EXPECT_FALSE(std::filesystem::exists(dir / L"missing"));
}

// A reader that reads while another thread replaces the file over and over
// sees one whole version each time, never a mixture or a short file.
TEST(replace_file, readers_see_the_old_or_the_whole_new_file) {
    temp_folder dir(L"file-replace-race");
    const std::wstring path = dir / L"list.xml";
    // The two versions differ in size and letter, so any mixture or short read matches neither.
    const std::string versions[] = {std::string(256 * 1024, 'a'), std::string(300 * 1024, 'b')};
    tessel::replace_file(path, versions[0]);
    std::atomic<bool> finished{false};
    int replaced = 0;
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i) {
            try {
                // i % 2 alternates the versions, starting with the one already in place.
                tessel::replace_file(path, versions[i % 2]);
                ++replaced;
            } catch (const tessel::file_error& e) {
                ADD_FAILURE() << e.what();
            }
        }
        finished = true;
    });
    int reads = 0, mixed = 0, missing = 0;
    // The reader keeps going until the writer thread has made all 200 attempts.
    while (!finished) {
        try {
            const std::string seen = tessel::read_file(path);
            if (seen != versions[0] && seen != versions[1]) ++mixed;
            ++reads;
        } catch (const tessel::file_error& e) {
            // Windows may refuse an open while the name changes hands; the
            // name itself is never missing.
            if (e.not_found()) ++missing;
        }
    }
    writer.join();
    EXPECT_EQ(mixed, 0) << "of " << reads << " reads";
    EXPECT_EQ(missing, 0);
    // replaced is read only after join, so the writer's counts are complete.
    EXPECT_EQ(replaced, 200);
    // Ensures at least one read overlapped the writer, so the zero counts above mean something.
    EXPECT_GT(reads, 0);
}

// Windows expands up to 32K characters in all; anything below that comes
// back whole, however much longer than the text it is.
TEST(expand_environment, expands_known_names_to_long_values_and_keeps_the_rest) {
    const std::wstring long_value(10000, L'x');
    // 10000 characters, twice plus "!", expands to 20001 characters, far beyond the text's own
    // length but below the 32K bound.
    ASSERT_TRUE(::SetEnvironmentVariableW(L"KELVANE_FILE_TEST_LONG", long_value.c_str()));
    ASSERT_TRUE(::SetEnvironmentVariableW(L"KELVANE_FILE_TEST", L"C:\\Data"));
    const struct {
        std::wstring text, expected;
    } cases[] = {
        {L"%KELVANE_FILE_TEST%\\Tips", L"C:\\Data\\Tips"},
        {L"%KELVANE_FILE_TEST_UNSET%\\Tips", L"%KELVANE_FILE_TEST_UNSET%\\Tips"},
        {L"no names", L"no names"},
        {L"", L""},
        {L"50% off", L"50% off"},
        {L"%KELVANE_FILE_TEST_LONG%!%KELVANE_FILE_TEST_LONG%", long_value + L"!" + long_value},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(tessel::expand_environment(c.text) == c.expected) << testing::PrintToString(c.text.substr(0, 40));
}

}  // namespace
