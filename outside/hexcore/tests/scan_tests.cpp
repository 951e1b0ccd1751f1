/*
 * Tests of the engine's scan operation, run through the harness: each test builds a temporary
 * world holding a device profile and a catalog, configures the engine, starts a scan and waits for
 * its complete event. It then checks the recorded events, the last-scan summary and the results
 * array. The scan helper clears the recorded events first, so each vector it returns holds one
 * operation's events in order. Further tests cover CDATA catalogs, a throwing callback, unusable
 * input files, cancelling from inside a callback, result codes for calls made out of turn, init
 * failures written to the log, and the machine's live device inventory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "harness.hpp"
#include "outside/hexcore/device.hpp"
#include "outside/hexcore/live_devices.hpp"
#include "tessel/unicode.hpp"

namespace {

using harness::event;

// Keeps only progress events with the given state, in recorded order, so counts and
// position-by-position comparisons with the results array line up.
std::vector<event> of_state(const std::vector<event>& all, std::int32_t state) {
    std::vector<event> out;
    for (const event& e : all)
        if (e.kind == event::progress && e.state == state) out.push_back(e);
    return out;
}

// Returns a pointer into the given vector, so that vector must outlive the pointer; null when no
// event of that kind was recorded.
const event* first(const std::vector<event>& all, event::kind_t kind) {
    for (const event& e : all)
        if (e.kind == kind) return &e;
    return nullptr;
}

// Value-initialised, so a failing call still returns zero counts; the failure is only reported
// through a non-fatal expectation.
hx_scan_summary summary() {
    hx_scan_summary s{};
    EXPECT_EQ(harness::engine().hxGetLastScanSummary(&s), 0);
    return s;
}

// Runs a scan to its end.
std::vector<event> scan() {
    // Clearing before the start keeps events from an earlier operation out of the returned vector.
    harness::clear_events();
    EXPECT_EQ(harness::engine().hxStartScan(), 0);
    // The events are read only after the scan's completion has been waited for, so the vector
    // holds the whole run.
    EXPECT_TRUE(harness::wait_complete(HX_OPERATION_SCAN));
    return harness::events();
}

// Builds the path by plain concatenation of the test binary's folder, the HEXCORE_DIST_FROM_TESTS
// relative path and the name.
std::wstring demo(const std::wstring& name) { return harness::here() + HEXCORE_DIST_FROM_TESTS + name; }

// Uses the shipped demo profile and catalog unchanged, so every count below is fixed by that data.
TEST(scan, the_demo_profile_lists_its_outdated_devices_with_stable_ids) {
    harness::world w(L"hexcore-demo-scan");
    // Copies the profile into the world so the scan never works on the shipped file; FALSE lets an
    // existing copy be overwritten.
    ASSERT_TRUE(::CopyFileW(demo(L"demo\\profile.xml").c_str(), w.path(L"profile.xml").c_str(), FALSE));
    ASSERT_EQ(harness::configure(w.config(tessel::unicode::to_utf8(demo(L"catalog\\catalog.xml")))), 0);
    const std::vector<event> all = scan();

    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.front().kind, event::start);
    EXPECT_EQ(all.front().operation, HX_OPERATION_SCAN);
    EXPECT_EQ(all.back().kind, event::complete);
    EXPECT_EQ(first(all, event::error), nullptr);
    // 25 examining reports, one for each device in the demo profile.
    EXPECT_EQ(of_state(all, HX_STATE_EXAMINING).size(), 25u);  // every device examined
    const std::vector<event> found = of_state(all, HX_STATE_FOUND_DRIVER);
    ASSERT_EQ(found.size(), 14u);

    // Maps a package id to the number of devices it was found for: 14 found reports over 10
    // packages means some packages serve several devices, such as 1006 with four and 1007 with
    // two.
    std::map<std::int32_t, int> per_package;
    for (const event& e : found) {
        ASSERT_TRUE(e.has_record);
        ++per_package[e.record.device_driver_id];
    }
    EXPECT_EQ(per_package.size(), 10u);
    EXPECT_EQ(per_package[1006], 4);  // the chipset package serves four devices
    EXPECT_EQ(per_package[1007], 2);  // both USB controllers, through their compatible id
    EXPECT_EQ(per_package.count(1011), 0u);  // same version as installed
    EXPECT_EQ(per_package.count(1012), 0u);  // older than installed
    // Package 1010 is found for a device that has no installed driver, shown by an empty installed
    // version string.
    const auto no_driver = std::find_if(found.begin(), found.end(), [](const event& e) { return e.record.device_driver_id == 1010; });
    ASSERT_NE(no_driver, found.end());
    EXPECT_EQ(no_driver->record.installed_driver_version[0], 0);
    // Exactly one found device has an empty description.
    EXPECT_EQ(std::count_if(found.begin(), found.end(), [](const event& e) { return e.record.device_description[0] == 0; }), 1);

    const hx_scan_summary s = summary();
    EXPECT_EQ(s.result_count, 14);
    EXPECT_EQ(s.failed, 0);
    const hx_engine_driver* results = nullptr;
    ASSERT_EQ(harness::engine().hxGetLastScanResults(&results), 0);
    ASSERT_NE(results, nullptr);
    // The results array must hold the found devices in the same order as their progress reports.
    for (int i = 0; i < 14; ++i) EXPECT_EQ(results[i].device_id, found[static_cast<std::size_t>(i)].record.device_id);

    // The same devices get the same ids in the next scan, and after a new
    // initialisation (a new program run) the results are still there.
    const std::vector<event> again = of_state(scan(), HX_STATE_FOUND_DRIVER);
    ASSERT_EQ(again.size(), found.size());
    // Ids are compared by position, so both the ids and their order must stay the same from one
    // scan to the next.
    for (std::size_t i = 0; i < found.size(); ++i) EXPECT_EQ(again[i].record.device_id, found[i].record.device_id);
    // Configuring again runs a new initialisation; the summary must still report 14 without any
    // new scan.
    ASSERT_EQ(harness::configure(w.config(tessel::unicode::to_utf8(demo(L"catalog\\catalog.xml")))), 0);
    EXPECT_EQ(summary().result_count, 14);
}

// Every hardware id of the catalog as a CDATA section, as XML tools write
// text with '&' in it.
std::string with_cdata_ids(const std::string& catalog) {
    // For each hardware-id element, copies the text up to its content, writes the content as a
    // CDATA section with every "&amp;" turned back into "&", and resumes copying at the closing
    // tag, e.g. "PCI\VEN_10DE&amp;DEV_2504" becomes "<![CDATA[PCI\VEN_10DE&DEV_2504]]>".
    const std::string open = "<hardware-id>", close = "</hardware-id>";
    std::string out;
    std::size_t at = 0;
    for (std::size_t start; (start = catalog.find(open, at)) != std::string::npos;) {
        const std::size_t text = start + open.size(), end = catalog.find(close, text);
        std::string id = catalog.substr(text, end - text);
        // Searches from the start of the id after each replacement, so every occurrence is
        // replaced.
        for (std::size_t amp; (amp = id.find("&amp;")) != std::string::npos;) id.replace(amp, 5, "&");
        out += catalog.substr(at, text - at) + "<![CDATA[" + id + "]]>";
        // Starting the next copy at the closing tag lets the next iteration, or the final tail,
        // copy that tag.
        at = end;
    }
    return out + catalog.substr(at);
}

TEST(scan, a_catalog_with_cdata_ids_finds_what_the_same_catalog_written_plainly_finds) {
    harness::world w(L"hexcore-cdata");
    ASSERT_TRUE(::CopyFileW(demo(L"demo\\profile.xml").c_str(), w.path(L"profile.xml").c_str(), FALSE));
    const std::string plain = test_support::read_file(demo(L"catalog\\catalog.xml"));
    const std::string cdata = with_cdata_ids(plain);
    // Confirms that a known id really was rewritten before any results are compared.
    ASSERT_NE(cdata.find("<hardware-id><![CDATA[PCI\\VEN_10DE&DEV_2504]]></hardware-id>"), std::string::npos);
    test_support::write_file(w.path(L"plain.xml"), plain);
    test_support::write_file(w.path(L"cdata.xml"), cdata);
    // Configures the engine with the named catalog, scans, and copies result_count records into a
    // vector so the two catalogs' results can be compared side by side.
    const auto results_of = [&](const std::wstring& catalog) {
        EXPECT_EQ(harness::configure(w.config(w.narrow(catalog))), 0);
        const std::vector<event> all = scan();
        const event* error = first(all, event::error);
        // The ternary keeps the message from dereferencing a null error pointer when the
        // expectation holds.
        EXPECT_EQ(error, nullptr) << tessel::unicode::to_utf8(error ? error->text : L"");
        const hx_scan_summary s = summary();
        const hx_engine_driver* records = nullptr;
        EXPECT_EQ(harness::engine().hxGetLastScanResults(&records), 0);
        return std::vector<hx_engine_driver>(records, records + s.result_count);
    };
    const std::vector<hx_engine_driver> expected = results_of(L"plain.xml");
    const std::vector<hx_engine_driver> found = results_of(L"cdata.xml");
    ASSERT_EQ(expected.size(), 14u);
    ASSERT_EQ(found.size(), expected.size());
    // memcmp compares whole records byte for byte, so every field and every byte of each string
    // buffer must match.
    for (std::size_t i = 0; i < found.size(); ++i)
        EXPECT_EQ(std::memcmp(&found[i], &expected[i], sizeof(hx_engine_driver)), 0)
            << "record " << i << ": " << tessel::unicode::to_utf8(expected[i].device_description);
}

TEST(scan, a_callback_that_throws_ends_the_scan_with_an_error_and_not_the_process) {
    // 32-bit code unwinds with tables of each module's own, so an exception
    // cannot travel from the test program's callback into the engine's
    // frames at all there: it ends the process before any handler runs.
    // Callers must not throw; the 64-bit build shows the engine's side.
    if (sizeof(void*) == 4) GTEST_SKIP() << "exceptions cannot cross into another module's frames in 32-bit builds";
    harness::world w(L"hexcore-throwing-callback");
    w.write_profile({{"PCI\\A\\1", "A", "PCI\\A", "", "1.0.0.0", "2020-01-01"},
                     {"PCI\\A\\2", "B", "PCI\\A", "", "1.0.0.0", "2020-01-01"}});
    w.write_catalog({{1, "2.0.0.0", "2024-01-01", "", "PCI\\A"}});
    ASSERT_EQ(harness::configure(w.config()), 0);
    // Not even a standard exception, so the scan's own handling lets it by.
    harness::on_event([](const event& e) {
        // Throws an int on device A's progress report; the engine must turn it into
        // HX_ERROR_UNEXPECTED with the text "unknown error" and still send the complete event.
        if (e.kind == event::progress && e.text == L"A") throw 42;
    });
    const std::vector<event> all = scan();
    // Removed before the next scan so the callback cannot throw again.
    harness::on_event(nullptr);
    const event* error = first(all, event::error);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->operation, HX_OPERATION_SCAN);
    EXPECT_EQ(error->state, HX_ERROR_UNEXPECTED);
    EXPECT_EQ(error->text, L"The scan failed: unknown error");
    EXPECT_EQ(all.back().kind, event::complete);
    // The engine is free for the next scan, which runs to its end.
    const std::vector<event> again = scan();
    EXPECT_EQ(first(again, event::error), nullptr);
    // With the callback gone, both devices are found again.
    EXPECT_EQ(of_state(again, HX_STATE_FOUND_DRIVER).size(), 2u);
}

// Each row first writes a valid profile and an empty catalog, then changes one file: "-" deletes
// it, an empty string keeps the valid file, and any other text replaces it.
TEST(scan, unusable_profiles_and_catalogs_fail_the_scan_with_an_error) {
    harness::world w(L"hexcore-bad-data");
    const std::vector<harness::device_spec> devices = {{"PCI\\A\\1", "A", "PCI\\A", "", "1.0.0.0", "2020-01-01"}};
    // words is a fragment that must appear in the error text of that row's scan.
    struct row {
        const char* name;
        std::string profile, catalog, words;
    } rows[] = {
        {"malformed catalog", "", "<catalog><package id=", "Unable to read the catalog: The catalog"},
        {"missing catalog", "", "-", "catalog.xml: cannot be opened"},
        {"bad package", "", "<catalog><package id=\"1\" version=\"x\"/></catalog>", "no valid version"},
        {"malformed profile", "<profile><device", "", "Unable to read the device inventory: The device profile"},
        {"missing profile", "-", "", "cannot be read"},
        {"driver without version", "<profile><device instance-id=\"X\"><driver date=\"2020-01-01\"/></device></profile>", "",
         "without a valid version"},
    };
    for (const row& r : rows) {
        w.write_profile(devices);
        w.write_catalog({});
        if (r.profile == "-") ::DeleteFileW(w.path(L"profile.xml").c_str());
        else if (!r.profile.empty()) test_support::write_file(w.path(L"profile.xml"), r.profile);
        if (r.catalog == "-") ::DeleteFileW(w.path(L"catalog.xml").c_str());
        else if (!r.catalog.empty()) test_support::write_file(w.path(L"catalog.xml"), r.catalog);
        // Configured again for every row so the engine reads the files this row wrote.
        ASSERT_EQ(harness::configure(w.config()), 0);
        const std::vector<event> all = scan();
        const event* error = first(all, event::error);
        ASSERT_NE(error, nullptr) << r.name;
        EXPECT_EQ(error->operation, HX_OPERATION_SCAN);
        EXPECT_NE(error->text.find(tessel::unicode::from_utf8(r.words)), std::wstring::npos)
            << r.name << ": " << tessel::unicode::to_utf8(error->text);
        EXPECT_EQ(all.back().kind, event::complete) << r.name;
        // A failed scan must show one failure and no results in its summary.
        EXPECT_EQ(summary().failed, 1) << r.name;
        EXPECT_EQ(summary().result_count, 0) << r.name;
    }
}

// Fifty devices share one outdated package; the callback cancels when the third device, A2, is
// reported.
TEST(scan, a_cancelled_scan_ends_early_with_its_complete_callback) {
    harness::world w(L"hexcore-cancel-scan");
    std::vector<harness::device_spec> devices;
    for (int i = 0; i < 50; ++i)
        devices.push_back({"PCI\\A\\" + std::to_string(i), "A" + std::to_string(i), "PCI\\A", "", "1.0.0.0", "2020-01-01"});
    w.write_profile(devices);
    w.write_catalog({{1, "2.0.0.0", "2024-01-01", "", "PCI\\A"}});
    ASSERT_EQ(harness::configure(w.config()), 0);
    harness::on_event([](const event& e) {
        // From inside a callback, on the engine's thread.
        if (e.kind == event::progress && e.text == L"A2") harness::engine().hxCancelScan();
    });
    const std::vector<event> all = scan();
    harness::on_event(nullptr);
    EXPECT_EQ(all.back().kind, event::complete);
    // Exactly three examining reports (A0, A1, A2): the cancel requested during A2's report takes
    // effect before A3 is examined.
    EXPECT_EQ(of_state(all, HX_STATE_EXAMINING).size(), 3u);
    // The three devices examined before the cancel stay in the results.
    EXPECT_EQ(summary().result_count, 3);
}

TEST(scan, calls_out_of_turn_get_their_result_codes) {
    harness::world w(L"hexcore-codes");
    w.write_profile({{"PCI\\A\\1", "A", "PCI\\A", "", "1.0.0.0", "2020-01-01"}});
    w.write_catalog({{5, "2.0.0.0", "2024-01-01", "", "PCI\\A"}});
    ASSERT_EQ(harness::configure(w.config()), 0);
    const harness::functions& e = harness::engine();
    // A fresh cache: nothing scanned yet.
    const hx_engine_driver* results = nullptr;
    // A fresh cache has no results, so the results call fails and the summary reads zero.
    EXPECT_EQ(e.hxGetLastScanResults(&results), HX_RESULT_ERROR_NO_SCAN_RESULTS_AVAILABLE);
    EXPECT_EQ(summary().result_count, 0);
    const std::int32_t five = 5;
    // An update needs scan results, so it fails the same way before any scan.
    EXPECT_EQ(e.hxStartDriversUpdate(&five, 1, L"x"), HX_RESULT_ERROR_NO_SCAN_RESULTS_AVAILABLE);

    // While a scan waits inside its first callback, nothing else may start.
    HANDLE release = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    harness::on_event([release](const event& ev) {
        if (ev.kind == event::start) ::WaitForSingleObject(release, 10000);
    });
    harness::clear_events();
    ASSERT_EQ(e.hxStartScan(), 0);
    EXPECT_EQ(e.hxStartScan(), HX_RESULT_ERROR_OPERATION_ALREADY_IN_PROGRESS);
    EXPECT_EQ(e.hxStartDriversUpdate(&five, 1, L"x"), HX_RESULT_ERROR_OPERATION_ALREADY_IN_PROGRESS);
    // A new initialisation is refused as well while the scan runs.
    EXPECT_EQ(e.hxEngineInit(L"id", L""), HX_RESULT_ERROR_OPERATION_ALREADY_IN_PROGRESS);
    ::SetEvent(release);
    // The scan may finish only after the event is set, which releases the blocked callback.
    ASSERT_TRUE(harness::wait_complete(HX_OPERATION_SCAN));
    harness::on_event(nullptr);
    ::CloseHandle(release);

    // 5 is the catalog's only package id and 6 is unknown, so the whole request is refused.
    const std::int32_t unknown[] = {5, 6};
    EXPECT_EQ(e.hxStartDriversUpdate(unknown, 2, L"x"), HX_RESULT_ERROR_UNKNOWN_DEVICE_DRIVER_ID_SPECIFIED);
    // A count of zero and a null array both mean that no drivers were given.
    EXPECT_EQ(e.hxStartDriversUpdate(unknown, 0, L"x"), HX_RESULT_ERROR_NO_DEVICE_DRIVERS_SPECIFIED);
    EXPECT_EQ(e.hxStartDriversUpdate(nullptr, 1, L"x"), HX_RESULT_ERROR_NO_DEVICE_DRIVERS_SPECIFIED);
    // Cancelling when nothing runs returns 0 for both scan and update.
    EXPECT_EQ(e.hxCancelScan(), 0);  // nothing to cancel is no failure
    EXPECT_EQ(e.hxCancelDriversUpdate(), 0);
}

// Every row's configuration must make configure return HX_RESULT_ERROR_UNEXPECTED and leave a log
// at base plus ".log" holding "hxEngineInit failed" and the row's reason.
TEST(engine_init, a_configuration_it_cannot_use_fails_the_init_and_the_log_says_why) {
    test_support::temp_folder logs(L"hexcore-init");
    struct row {
        std::string xml, words;
    } rows[] = {
        {"<hexcore><inventory source=", "is malformed"},
        {"<other/>", "has no hexcore element"},
        {"<hexcore><inventory source=\"disk\"/></hexcore>", "unknown inventory source disk"},
        {"<hexcore><inventory source=\"file\"/></hexcore>", "names no device profile"},
        {"<hexcore><restore-point mode=\"never\"/></hexcore>", "unknown restore-point mode never"},
    };
    int n = 0;
    for (const row& r : rows) {
        // A distinct base per row (HX.0, HX.1, ...) keeps each row's log separate.
        const std::wstring base = logs / (L"HX." + std::to_wstring(n++));
        EXPECT_EQ(harness::configure(r.xml, base), HX_RESULT_ERROR_UNEXPECTED) << r.xml;
        const std::string log = test_support::read_file(base + L".log");
        EXPECT_NE(log.find("hxEngineInit failed"), std::string::npos) << log;
        EXPECT_NE(log.find(r.words), std::string::npos) << log;
    }
}

TEST(scan, the_live_inventory_reads_the_machines_devices) {
    // Under Wine these are Wine's own devices.
    const std::vector<hexcore::device> devices = hexcore::live_inventory();
    std::set<std::wstring> ids;
    for (const hexcore::device& d : devices) {
        EXPECT_FALSE(d.instance_id.empty());
        ids.insert(d.instance_id);
    }
    // A set as large as the device list shows that every instance id is unique.
    EXPECT_EQ(ids.size(), devices.size());
    const auto with_id = std::find_if(devices.begin(), devices.end(),
                                      [](const hexcore::device& d) { return !d.hardware_ids.empty(); });
    // Without a device that reports a hardware id, no catalog can be built to match, so the test
    // is skipped.
    if (with_id == devices.end()) GTEST_SKIP() << "no device here reports a hardware id (" << devices.size() << " devices)";

    // A catalog that serves that device makes the live scan report it.
    harness::world w(L"hexcore-live");
    w.write_catalog({{77, "999.0.0.0", "2030-01-01", "", tessel::unicode::to_utf8(with_id->hardware_ids.front())}});
    ASSERT_EQ(harness::configure("<hexcore><inventory source=\"live\"/><catalog location=\"" + w.narrow(L"catalog.xml") +
                                 "\"/><cache folder=\"" + w.narrow(L"cache") + "\"/></hexcore>"),
              0);
    const std::vector<event> all = scan();
    EXPECT_EQ(first(all, event::error), nullptr);
    // Every live device must be examined.
    EXPECT_EQ(of_state(all, HX_STATE_EXAMINING).size(), devices.size());
    const std::vector<event> found = of_state(all, HX_STATE_FOUND_DRIVER);
    // Matches the found report by the id that device_id_of derives from the device's instance id.
    const auto mine = std::find_if(found.begin(), found.end(),
                                   [&](const event& e) { return e.record.device_id == hexcore::device_id_of(with_id->instance_id); });
    ASSERT_NE(mine, found.end());
    EXPECT_EQ(mine->record.device_driver_id, 77);
    EXPECT_EQ(std::wstring(mine->record.device_description), with_id->description);
}

}  // namespace
