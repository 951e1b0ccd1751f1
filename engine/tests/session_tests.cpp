/*
 * Drives the adapter against the scripted engine, playing the engine's part through the callbacks
 * the adapter registered, and checks what reaches a recording handler. It covers start-up order,
 * scan and update flows, cancellation, errors that silence later reports, stage fractions,
 * logging, refused calls, a refused init, log file numbering and library binding. The fixture
 * builds the scripted engine before the adapter, so the adapter's init and registrations land in
 * the fresh table. It also resets the session, so every test starts idle.
 */
#include <gtest/gtest.h>

#include "engine/engine.hpp"
#include "engine/engine_api.hpp"
#include "engine/key_set.hpp"
#include "engine/session.hpp"
#include "scripted_engine.hpp"
#include "support.hpp"
#include "tessel/config.hpp"
#include "tessel/exception.hpp"
#include "tessel/unicode.hpp"

namespace {

using events = std::vector<std::wstring>;

class session_test : public ::testing::Test {
protected:
    session_test() : folder_(L"engine-session") {
        tessel::config::set_names(L"Orvena", L"Tamsin");
        tessel::config::init_from(folder_ / L"Kelvane.exe", folder_.path(), folder_.path());
        // Made here, after engine_ has installed its table, so hxEngineInit and the four
        // registrations reach the scripted engine.
        adapter_ = std::make_unique<hx::engine>(handler_);
        hx::black_list_keys.replace({});
        hx::ignore_list_keys.replace({});
        // The session's flags are process-wide and outlive each test's adapter, so they are reset
        // explicitly.
        hx::session().reset();  // every test starts idle
    }
    // Ends the adapter explicitly before the members, the scripted engine among them, are
    // destroyed.
    ~session_test() override { adapter_.reset(); }

    // Plays the engine's part through the callbacks the adapter registered.
    void started(int op, const wchar_t* text) { engine_->start(op, text); }
    void progress(double p, const wchar_t* text, int state, const hx_engine_driver* r = nullptr) {
        engine_->progress(p, text, state, r);
    }
    void complete(int op) { engine_->complete(op); }
    void error(int op, const wchar_t* text, int code) { engine_->error(op, text, code); }

    test_support::temp_folder folder_;
    scripted::engine engine_;
    scripted::recorder handler_;
    std::unique_ptr<hx::engine> adapter_;
};

TEST_F(session_test, construction_initialises_the_engine_then_registers_the_callbacks_in_order) {
    EXPECT_EQ(engine_->calls, (std::vector<std::string>{"hxEngineInit", "start", "progress", "complete", "error"}));
    // The base is the Logs folder under the configured names, with number 0000 because the fresh
    // folder holds no logs.
    EXPECT_EQ(engine_->log_base, folder_.path() + L"Orvena\\Tamsin\\Logs\\HX.0000");
    ASSERT_EQ(hx::session().handlers.size(), 1u);
    adapter_.reset();
    EXPECT_EQ(hx::session().handlers.size(), 0u);
}

TEST_F(session_test, a_completed_scan_reaches_the_handler_with_its_found_count) {
    hx::start_scan();
    const hx_engine_driver mouse = scripted::record(1, 10, L"Mouse");
    const hx_engine_driver disk = scripted::record(2, 11, L"Disk");
    const hx_engine_driver pad = scripted::record(3, 12, L"Pad");
    // Disk is black-listed and Pad ignored. Traced below: Examining leaves the count at 0, Mouse
    // makes it 1, Disk and Pad keep it at 1, and Mouse again makes it 2, so a repeated record is
    // counted again.
    hx::black_list_keys.replace({hx::driver_key(hx::from_engine_record(disk))});
    hx::ignore_list_keys.replace({hx::driver_key(hx::from_engine_record(pad))});
    // A null text reaches the handler as an empty string, giving "scan_started()".
    started(0, nullptr);
    progress(0.25, L"Examining", HX_STATE_EXAMINING);
    progress(0.5, L"Mouse", HX_STATE_FOUND_DRIVER, &mouse);
    progress(0.6, L"Disk", HX_STATE_FOUND_DRIVER, &disk);
    progress(0.7, L"Pad", HX_STATE_FOUND_DRIVER, &pad);
    progress(0.8, L"Mouse again", HX_STATE_FOUND_DRIVER, &mouse);
    complete(0);
    EXPECT_EQ(handler_.events, (events{L"scan_started()", L"scan_progress(0.25,Examining,0)",
                                       L"scan_progress(0.50,Mouse,1)", L"scan_progress(0.60,Disk,1)",
                                       L"scan_progress(0.70,Pad,1)", L"scan_progress(0.80,Mouse again,2)",
                                       L"scan_completed"}));
    // The next scan counts from 0 again.
    handler_.events.clear();
    // A new scan resets the found count, so Mouse is 1 again, not 3.
    hx::start_scan();
    started(0, L"again");
    progress(0.5, L"Mouse", HX_STATE_FOUND_DRIVER, &mouse);
    EXPECT_EQ(handler_.events.back(), L"scan_progress(0.50,Mouse,1)");
}

TEST_F(session_test, a_cancelled_scan_ends_with_scan_cancelled_and_clears_the_request) {
    hx::start_scan();
    started(0, L"Scanning");
    // Sets the request flag and calls hxCancelScan. The complete callback then reports
    // scan_cancelled instead of scan_completed and clears the flag.
    hx::cancel_scan();
    EXPECT_TRUE(hx::session().scan_cancel_requested);
    complete(0);
    EXPECT_EQ(handler_.events, (events{L"scan_started(Scanning)", L"scan_cancelled"}));
    EXPECT_FALSE(hx::session().scan_cancel_requested);
    EXPECT_EQ(engine_->calls.back(), "hxCancelScan");
}

TEST_F(session_test, a_scan_error_is_passed_on_and_silences_what_follows) {
    test_support::log_capture log;
    hx::start_scan();
    started(0, L"Scanning");
    // After the error the scan is no longer running, so the later progress is only logged and the
    // complete callback passes nothing on.
    error(0, L"catalog unreadable", 77);
    progress(0.5, L"late", HX_STATE_EXAMINING);
    complete(0);
    EXPECT_EQ(handler_.events, (events{L"scan_started(Scanning)", L"scan_error(77,catalog unreadable)"}));
    EXPECT_TRUE(log.contains("hx::on_error(catalog unreadable)"));
    EXPECT_TRUE(log.contains("hx::on_progress: no scan nor update running"));
}

TEST_F(session_test, an_update_error_cancels_the_engine_and_nothing_follows_it) {
    test_support::log_capture log;
    hx::start_scan();
    hx::impl::update({4});
    started(1, L"Updating");
    progress(0.0, L"Downloading", HX_STATE_DOWNLOAD_STARTED);
    error(1, L"Driver 4: the download failed", HX_ERROR_DOWNLOAD_FAILED);
    progress(0.0, L"late", HX_STATE_INSTALLED);
    complete(1);
    // "Downloading" with state 3 maps to 0.2, the same as the stage_fraction row for state 3.
    EXPECT_EQ(handler_.events, (events{L"update_started(Updating)", L"update_progress(0.2,Downloading,3)",
                                       L"update_error(9,Driver 4: the download failed)"}));
    // The error makes the adapter cancel the engine's update itself.
    EXPECT_EQ(engine_->calls.back(), "hxCancelDriversUpdate");
    // The adapter's own cancel does not count as the user's.
    EXPECT_FALSE(hx::session().update_cancel_requested);
    EXPECT_TRUE(log.contains("hx::on_progress: no scan nor update running"));
}

TEST_F(session_test, an_update_reports_stage_fractions_and_ends_completed_or_cancelled) {
    hx::start_scan();
    hx::impl::update({4});
    started(1, L"Updating");
    const hx_engine_driver card = scripted::record(5, 4, L"Card");
    // The restore point text gives 0.1 whatever the state. Then installing (7) gives 0.6,
    // installed (8) gives 1.0, and the unknown state 42 also gives 1.0.
    progress(0.0, L"Creating Restore Point", HX_STATE_INSTALLED);
    progress(0.9, L"x", HX_STATE_INSTALLING, &card);
    progress(0.9, L"x", HX_STATE_INSTALLED, &card);
    progress(0.9, L"x", 42);
    complete(1);
    EXPECT_EQ(handler_.events, (events{L"update_started(Updating)", L"update_progress(0.1,Creating Restore Point,8)",
                                       L"update_progress(0.6,x,7)", L"update_progress(1.0,x,8)",
                                       L"update_progress(1.0,x,42)", L"update_completed"}));
    EXPECT_EQ(handler_.drivers[1].device_description, L"Card");
    // The report for state 42 carries no record, so its driver is default-built with device id 0.
    EXPECT_EQ(handler_.drivers[3].device_id, 0);  // no record: a default driver

    handler_.events.clear();
    hx::impl::update({4});
    started(1, L"Updating");
    hx::cancel_update();
    complete(1);
    EXPECT_EQ(handler_.events, (events{L"update_started(Updating)", L"update_cancelled"}));
    EXPECT_FALSE(hx::session().update_cancel_requested);
}

// A handler that lets an error escape must not unwind into the engine's
// frames: the callback logs it under its own name and returns.
TEST_F(session_test, an_error_escaping_a_handler_stays_in_the_callback) {
    struct throwing : hx::callback_handler {
        void scan_started(const std::wstring&) override { throw tessel::exception_w(L"handler broke"); }
    } bad;
    // Added straight to the registry, without an adapter, so it must be removed by hand before the
    // test ends.
    hx::session().handlers.add(bad);
    test_support::log_capture log;
    hx::start_scan();
    EXPECT_NO_THROW(started(0, L"Scanning"));
    hx::session().handlers.remove(bad);
    bool logged = false;
    for (const std::string& t : log.texts())
        if (t.starts_with("hx::on_started") && t.find("handler broke") != std::string::npos) logged = true;
    EXPECT_TRUE(logged);
    // The handler's failure does not undo the start: the scan stays marked running.
    EXPECT_TRUE(hx::session().scan_running);
}

// The restore point text is matched case-sensitively anywhere in the text and gives 0.1 for any
// state, even 99. Lower-case text falls back to the state: 3 to 7 give 0.2 to 0.6, while 8, 9, 0
// and -1 all give 1.0.
TEST(stage_fraction, follows_the_restore_point_text_then_the_state) {
    struct row {
        const wchar_t* text;
        int state;
        double fraction;
    } rows[] = {
        {L"Creating Restore Point", 3, 0.1}, {L"now Creating Restore Point...", 99, 0.1},
        {L"creating restore point", 3, 0.2}, {L"", 4, 0.3}, {L"", 5, 0.4}, {L"", 6, 0.5}, {L"", 7, 0.6},
        {L"", 8, 1.0}, {L"", 9, 1.0}, {L"", 0, 1.0}, {L"", -1, 1.0},
    };
    for (const row& r : rows)
        EXPECT_DOUBLE_EQ(hx::stage_fraction(r.text, static_cast<hx::engine_state>(r.state)), r.fraction)
            << "text " << testing::PrintToString(std::wstring(r.text)) << " state " << r.state;
}

TEST_F(session_test, progress_while_idle_reaches_no_handler) {
    test_support::log_capture log;
    progress(0.5, L"stray", HX_STATE_DOWNLOADING);
    EXPECT_TRUE(handler_.events.empty());
    // The call is logged with the fraction to six decimals, the text and the state, and -1 as its
    // last field when no record is given.
    EXPECT_TRUE(log.contains("hx::on_progress(0.500000, stray, 4, -1)"));
    EXPECT_TRUE(log.contains("hx::on_progress: no scan nor update running"));
}

TEST_F(session_test, update_calls_log_their_ids_and_an_empty_list_does_nothing) {
    test_support::log_capture log;
    engine_->calls.clear();
    // An empty list returns before any engine call or log line.
    hx::update_drivers({});
    EXPECT_TRUE(engine_->calls.empty());
    EXPECT_TRUE(log.texts().empty());
    hx::driver a, b;
    a.device_driver_id = 12;
    b.device_driver_id = 57;
    hx::update_drivers({a, b});
    // The ids are logged in order, each followed by a space.
    EXPECT_EQ(log.texts(), (std::vector<std::string>{"hxStartDriversUpdate", "hx::impl::update::ids: 12 57 "}));
    EXPECT_EQ(engine_->update_ids, (std::vector<std::int32_t>{12, 57}));
    EXPECT_EQ(engine_->restore_point, L"Kelvane: Updating Drivers");
}

TEST_F(session_test, refused_calls_raise_with_their_labels) {
    // Result 1 is the code named HX_RESULT_ERROR_OPERATION_ALREADY_IN_PROGRESS. The update calls'
    // labels carry a leading underscore that the scan calls' labels lack, and the test pins both
    // forms.
    engine_->result = 1;
    struct row {
        void (*call)();
        const wchar_t* label;
    } rows[] = {
        {hx::start_scan, L"hxStartScan"},
        {hx::cancel_scan, L"hxCancelScan"},
        {hx::cancel_update, L"_hxCancelDriversUpdate"},
        {[] { hx::impl::update({1}); }, L"_hxStartDriversUpdate"},
    };
    for (const row& r : rows) {
        try {
            r.call();
            ADD_FAILURE() << "no exception";
        } catch (const tessel::exception_w& e) {
            EXPECT_EQ(e.message_w(), std::wstring(L"Hexcore engine indicates that call to ") + r.label +
                                         L" failed with error code HX_RESULT_ERROR_OPERATION_ALREADY_IN_PROGRESS");
        }
    }
}

TEST(engine_init, a_refused_init_raises_and_registers_no_callbacks) {
    test_support::temp_folder folder(L"engine-init");
    tessel::config::set_names(L"Orvena", L"Tamsin");
    tessel::config::init_from(folder / L"Kelvane.exe", folder.path(), folder.path());
    scripted::engine engine;
    engine->result = HX_RESULT_ERROR_UNEXPECTED;
    scripted::recorder handler;
    EXPECT_THROW(hx::engine adapter(handler), tessel::exception_w);
    // The refused init throws before any callback is registered.
    EXPECT_EQ(engine->calls, (std::vector<std::string>{"hxEngineInit"}));
    // The handler is added before init and is not removed when init throws, so the test removes
    // it; remove returns true because it was found.
    ASSERT_EQ(hx::session().handlers.size(), 1u);  // the handler stays registered
    EXPECT_TRUE(hx::session().handlers.remove(handler));
}

TEST(engine_log_base, skips_every_number_whose_log_exists) {
    test_support::temp_folder folder(L"engine-log-base");
    const std::wstring logs = folder / L"Logs";
    // The Logs folder is created when missing.
    EXPECT_EQ(hx::engine_log_base(logs), logs + L"\\HX.0000");  // made when missing
    test_support::write_file(logs + L"\\HX.0000.log", "x");
    test_support::write_file(logs + L"\\HX.0002.log", "x");
    // A trailing backslash is accepted. With 0000 and 0002 taken, the lowest free number, 0001, is
    // chosen.
    EXPECT_EQ(hx::engine_log_base(logs + L"\\"), logs + L"\\HX.0001");
    test_support::write_file(logs + L"\\HX.0001.log", "x");
    // Once 0001 exists too, 0000 to 0002 are all taken, so 0003 follows.
    EXPECT_EQ(hx::engine_log_base(logs), logs + L"\\HX.0003");
}

TEST(bind_engine_library, names_the_missing_file_or_function) {
    test_support::temp_folder folder(L"engine-bind");
    try {
        hx::bind_engine_library(folder / L"hexcoreengine.dll");
        ADD_FAILURE() << "no exception";
    } catch (const tessel::exception_w& e) {
        // A missing file gives "Unable to load" with the path, followed by the system's reason.
        EXPECT_NE(e.message_w().find(L"Unable to load " + (folder / L"hexcoreengine.dll") + L": "), std::wstring::npos);
    }
    wchar_t system[MAX_PATH] = {};
    ::GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring kernel = std::wstring(system) + L"\\kernel32.dll";
    try {
        // kernel32.dll loads but lacks hxEngineInit, so the message names that function instead.
        hx::bind_engine_library(kernel);
        ADD_FAILURE() << "no exception";
    } catch (const tessel::exception_w& e) {
        EXPECT_NE(e.message_w().find(L"does not provide the function hxEngineInit"), std::wstring::npos)
            << tessel::unicode::to_utf8(e.message_w());
    }
}

}  // namespace
