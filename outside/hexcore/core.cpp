/*
 * Runs the engine's two operations, scan and update, each on a detached thread, and keeps the last
 * scan's results under data_lock_ for the getters. running_ is the one gate: each start claims it
 * with a compare-exchange from none, and completed resets it before the complete callback. A scan
 * reads the inventory and the catalog, keeps each device whose best package is newer than its
 * driver, and stores the results in memory and in last-scan.dat in the cache. An update works from
 * a snapshot of those results: it makes a restore point, then downloads, checks and installs each
 * requested package in turn.
 */
#include "outside/hexcore/core.hpp"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <filesystem>
#include <thread>

#include "outside/hexcore/fetch.hpp"
#include "outside/hexcore/guard.hpp"
#include "outside/hexcore/live_devices.hpp"
#include "outside/hexcore/match.hpp"
#include "outside/hexcore/package_check.hpp"
#include "outside/hexcore/profile.hpp"
#include "outside/hexcore/restore_point.hpp"
#include "outside/hexcore/results_file.hpp"
#include "outside/hexcore/text.hpp"

namespace hexcore {
namespace {

// Reads at most 256 wide characters, so a description that fills the field without a terminator
// still gives a bounded string.
std::wstring description_of(const hx_engine_driver& r) {
    return std::wstring(r.device_description, ::wcsnlen(r.device_description, 256));
}

// Each operation runs on a thread of its own, which ends after this is set.
thread_local bool completion_sent = false;

// Lowers only the letters A to F, which are the only letters a hexadecimal digest contains, so
// "9F3A" becomes "9f3a" for comparison with got.sha256.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

std::int32_t core::init(const wchar_t* application_id, const wchar_t* log_base) {
    // init may run again later, but not while a scan or update holds running_.
    if (running_ != none) return HX_RESULT_ERROR_OPERATION_ALREADY_IN_PROGRESS;
    log_.open(log_base ? log_base : L"");
    log_.write("hxEngineInit(" + utf8(application_id ? application_id : L"") + ") in " + utf8(folder_));
    try {
        config c = read_config(folder_);
        log_.write("inventory: " + (c.inventory == config::inventory_source::file ? "file " + utf8(c.profile)
                                                                                     : std::string("live")) +
                   "; catalog: " + utf8(c.catalog) + "; cache: " + utf8(c.cache) + "; restore point: " +
                   (c.restore == config::restore_mode::system ? "system" : "journal " + utf8(c.journal)));
        // The config and the stored results are replaced under one lock, so the getters never pair
        // a new config with results loaded for an old one.
        std::lock_guard<std::mutex> guard(data_lock_);
        config_ = c;
        load_stored_results(c);
    } catch (const std::exception& e) {
        log_.write(std::string("hxEngineInit failed: ") + e.what());
        return HX_RESULT_ERROR_UNEXPECTED;
    }
    // Set only after success; until then start_scan, start_update, summary and results return
    // HX_RESULT_ERROR_UNEXPECTED.
    initialised_ = true;
    return HX_RESULT_SUCCESS;
}

void core::started(std::int32_t op, const std::wstring& text) {
    // Callback pointers are atomics, so the host may swap them while a worker thread reports; a
    // null callback is skipped.
    if (auto cb = start_cb_.load()) cb(op, text.c_str());
}

void core::progress(double p, const std::wstring& text, std::int32_t state, const hx_engine_driver* record) {
    if (auto cb = progress_cb_.load()) cb(p, text.c_str(), state, record);
}

void core::completed(std::int32_t op) {
    // Marks this thread's operation as finished, so abandon does not report it a second time if
    // something fails after this point.
    completion_sent = true;
    log_.write(op == HX_OPERATION_SCAN ? "scan complete" : "update complete");
    // The next operation may start from inside this very callback.
    running_ = none;
    if (auto cb = complete_cb_.load()) cb(op);
}

void core::failed(std::int32_t op, const std::wstring& text, std::int32_t code) {
    log_.write("error " + std::to_string(code) + ": " + utf8(text));
    if (auto cb = error_cb_.load()) cb(op, text.c_str(), code);
}

std::vector<device> core::load_inventory(const config& c) {
    // A file inventory reads the profile named in the config; any other source enumerates the
    // devices live.
    if (c.inventory == config::inventory_source::file) return read_profile(c.profile);
    return live_inventory();
}

std::unique_ptr<catalog> core::load_catalog(const config& c) {
    auto cat = std::make_unique<catalog>();
    // The catalog is read fresh for every operation, so a changed catalog file is seen by the next
    // scan or update.
    cat->load(read_all(c.catalog), utf8(c.catalog));
    return cat;
}

// ---------------------------------------------------------------- scan

std::int32_t core::start_scan() {
    if (!initialised_) return HX_RESULT_ERROR_UNEXPECTED;
    int expected = none;
    // Only a change from none succeeds, so when two starts race, just one runs and the other gets
    // ALREADY_IN_PROGRESS.
    if (!running_.compare_exchange_strong(expected, scanning)) return HX_RESULT_ERROR_OPERATION_ALREADY_IN_PROGRESS;
    // Cleared after the claim, so a cancel left over from an earlier scan does not stop this one.
    cancel_scan_ = false;
    config c;
    {
        std::lock_guard<std::mutex> guard(data_lock_);
        // The config is copied under the lock and handed to the run by value, so a later init
        // cannot change it mid-scan.
        c = config_;
    }
    return launch(HX_OPERATION_SCAN, [this, c] { run_scan(c); });
}

std::int32_t core::launch(std::int32_t op, std::function<void()> run) {
    try {
        // The thread is detached and owns op and the moved run; guarded turns a failure that
        // escapes the run into a call to abandon with its reason.
        std::thread([this, op, run = std::move(run)] {
            guarded(&log_, op == HX_OPERATION_SCAN ? "the scan" : "the update", run,
                    [this, op](const char* why) { abandon(op, why); });
        }).detach();
    } catch (...) {
        // If no thread could be made, the claim is released so that a later start can succeed.
        running_ = none;
        return HX_RESULT_ERROR_UNEXPECTED;
    }
    return HX_RESULT_SUCCESS;
}

void core::abandon(std::int32_t op, const char* why) {
    // Past its complete callback the operation is over, and the next one
    // may already run.
    if (completion_sent) return;
    failed(op, (op == HX_OPERATION_SCAN ? L"The scan failed: " : L"The update failed: ") + wide(why),
           HX_ERROR_UNEXPECTED);
    // Reporting the error first and then completing frees running_ and tells the host the
    // operation is over.
    completed(op);
}

std::int32_t core::cancel_scan() {
    // Outside a scan this does nothing and still returns success.
    if (running_ == scanning) {
        log_.write("scan cancel requested");
        cancel_scan_ = true;
    }
    return HX_RESULT_SUCCESS;
}

void core::run_scan(config c) {
    const auto begin = std::chrono::steady_clock::now();
    log_.write("scan started");
    started(HX_OPERATION_SCAN, L"Scanning for outdated drivers");
    hx_scan_summary s{};
    std::vector<scan_entry> entries;
    // A failed scan leaves empty results marked as failed.
    const auto fail_scan = [&](const std::wstring& text, std::int32_t code) {
        // A failed scan stores empty results marked failed, which overwrites both the in-memory
        // and the stored results, so the getters no longer show an older scan.
        s = hx_scan_summary{};
        s.failed = 1;
        store_results({}, s, c);
        failed(HX_OPERATION_SCAN, text, code);
        completed(HX_OPERATION_SCAN);
    };
    try {
        std::vector<device> devices;
        try {
            // Separate try blocks give inventory and catalog failures their own error codes.
            devices = load_inventory(c);
        } catch (const std::exception& e) {
            return fail_scan(L"Unable to read the device inventory: " + wide(e.what()), HX_ERROR_INVENTORY);
        }
        std::unique_ptr<catalog> cat;
        try {
            cat = load_catalog(c);
        } catch (const std::exception& e) {
            return fail_scan(L"Unable to read the catalog: " + wide(e.what()), HX_ERROR_CATALOG);
        }
        s.packages_in_catalog = static_cast<std::int32_t>(cat->packages().size());
        const double n = static_cast<double>(devices.size());
        for (std::size_t i = 0; i < devices.size(); ++i) {
            // A cancel breaks out of the loop; the entries found so far are stored and the scan
            // completes normally, with no error callback.
            if (cancel_scan_) {
                log_.write("scan cancelled after " + std::to_string(i) + " devices");
                break;
            }
            const device& d = devices[i];
            // The fraction counts the device about to be examined, so with 4 devices progress runs
            // 0.25, 0.5, 0.75, 1.0; n is never zero inside the loop.
            const double fraction = static_cast<double>(i + 1) / n;
            progress(fraction, d.description, HX_STATE_EXAMINING, nullptr);
            ++s.devices_examined;
            if (d.driver.present) ++s.devices_with_driver;
            const best_match m = find_best(*cat, d);
            // A device without a matching package, or whose driver is not older than the package,
            // gets only the EXAMINING report.
            if (!m.pkg || !is_newer(*m.pkg, d.driver)) continue;
            scan_entry e{make_record(d, *m.pkg), d.instance_id, m.matched_id};
            log_.write("outdated: " + utf8(d.instance_id) + " -> package " + std::to_string(m.pkg->id) + " " +
                       m.pkg->version_text);
            // The record pointer is valid only during the callback, because e is moved into
            // entries on the next line.
            progress(fraction, d.description, HX_STATE_FOUND_DRIVER, &e.record);
            entries.push_back(std::move(e));
        }
    } catch (const std::exception& e) {
        return fail_scan(L"The scan failed: " + wide(e.what()), HX_ERROR_UNEXPECTED);
    }
    s.result_count = static_cast<std::int32_t>(entries.size());
    // The duration covers the whole run, including reading the inventory and the catalog.
    s.duration_ms = static_cast<std::int32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count());
    store_results(std::move(entries), s, c);
    completed(HX_OPERATION_SCAN);
}

// records_ is rebuilt as a flat copy of each entry's record, because results hands records_.data()
// straight to the caller.
void core::store_results(std::vector<scan_entry> entries, const hx_scan_summary& s, const config& c) {
    std::lock_guard<std::mutex> guard(data_lock_);
    entries_ = std::move(entries);
    records_.clear();
    for (const scan_entry& e : entries_) records_.push_back(e.record);
    summary_ = s;
    have_results_ = true;
    try {
        // A failed write is only logged; the results stay usable in memory until the process ends.
        write_results_file(c.cache + L"\\last-scan.dat", summary_, entries_);
    } catch (const std::exception& e) {
        log_.write(std::string("the scan results cannot be kept for the next start: ") + e.what());
    }
}

void core::load_stored_results(const config& c) {
    // Everything is cleared first, so if no stored results can be read, the getters report that
    // none are available.
    have_results_ = false;
    summary_ = hx_scan_summary{};
    entries_.clear();
    records_.clear();
    if (read_results_file(c.cache + L"\\last-scan.dat", summary_, entries_)) {
        have_results_ = true;
        for (const scan_entry& e : entries_) records_.push_back(e.record);
        log_.write("last scan results: " + std::to_string(entries_.size()) + " drivers");
    }
}

std::int32_t core::summary(hx_scan_summary* out) {
    if (!initialised_ || !out) return HX_RESULT_ERROR_UNEXPECTED;
    std::lock_guard<std::mutex> guard(data_lock_);
    *out = have_results_ ? summary_ : hx_scan_summary{};
    return HX_RESULT_SUCCESS;
}

std::int32_t core::results(const hx_engine_driver** out) {
    if (!initialised_ || !out) return HX_RESULT_ERROR_UNEXPECTED;
    std::lock_guard<std::mutex> guard(data_lock_);
    if (!have_results_) return HX_RESULT_ERROR_NO_SCAN_RESULTS_AVAILABLE;
    *out = records_.empty() ? nullptr : records_.data();
    return HX_RESULT_SUCCESS;
}

// -------------------------------------------------------------- update

std::int32_t core::start_update(const std::int32_t* ids, std::int32_t count, const wchar_t* restore_point) {
    if (!initialised_) return HX_RESULT_ERROR_UNEXPECTED;
    // Bad arguments are rejected before running_ is claimed, so nothing has to be undone.
    if (!ids || count < 1) return HX_RESULT_ERROR_NO_DEVICE_DRIVERS_SPECIFIED;
    int expected = none;
    if (!running_.compare_exchange_strong(expected, updating)) return HX_RESULT_ERROR_OPERATION_ALREADY_IN_PROGRESS;
    config c;
    std::vector<scan_entry> entries;
    std::vector<std::int32_t> list(ids, ids + count);
    {
        std::lock_guard<std::mutex> guard(data_lock_);
        // Every return after the claim must put running_ back to none, or every later start would
        // fail as already in progress.
        if (!have_results_) {
            running_ = none;
            return HX_RESULT_ERROR_NO_SCAN_RESULTS_AVAILABLE;
        }
        // Every id must appear in the last results, and one unknown id rejects the whole request.
        // Repeated ids pass here and are skipped in run_update.
        for (std::int32_t id : list) {
            const bool known = std::any_of(entries_.begin(), entries_.end(),
                                           [id](const scan_entry& e) { return e.record.device_driver_id == id; });
            if (!known) {
                running_ = none;
                log_.write("hxStartDriversUpdate: unknown device driver id " + std::to_string(id));
                return HX_RESULT_ERROR_UNKNOWN_DEVICE_DRIVER_ID_SPECIFIED;
            }
        }
        c = config_;
        // The entries are copied under the lock, so the run works on its own copy without holding
        // data_lock_.
        entries = entries_;
    }
    cancel_update_ = false;
    // A null restore-point description becomes an empty one.
    std::wstring description = restore_point ? restore_point : L"";
    return launch(HX_OPERATION_UPDATE, [this, c, list, description, entries]() mutable {
        run_update(std::move(c), std::move(list), std::move(description), std::move(entries));
    });
}

std::int32_t core::cancel_update() {
    // Only a flag: this is called from inside our own callbacks too.
    if (running_ == updating) {
        log_.write("update cancel requested");
        cancel_update_ = true;
    }
    return HX_RESULT_SUCCESS;
}

void core::run_update(config c, std::vector<std::int32_t> ids, std::wstring description,
                      std::vector<scan_entry> entries) {
    log_.write("update started: " + std::to_string(ids.size()) + " drivers");
    started(HX_OPERATION_UPDATE, L"Updating drivers");
    std::unique_ptr<catalog> cat;
    try {
        // The catalog is read and the restore point is made before any change; if either fails,
        // nothing is installed and the operation completes with the error.
        cat = load_catalog(c);
    } catch (const std::exception& e) {
        failed(HX_OPERATION_UPDATE, L"Unable to read the catalog: " + wide(e.what()), HX_ERROR_CATALOG);
        completed(HX_OPERATION_UPDATE);
        return;
    }
    progress(0.0, L"Creating Restore Point", HX_STATE_RESTORE_POINT, nullptr);
    restore_point point(c, log_);
    try {
        std::vector<device> live;
        // Only journal mode with a live inventory gives the restore point the current devices;
        // otherwise it gets an empty list.
        if (c.restore == config::restore_mode::journal && c.inventory == config::inventory_source::live)
            live = live_inventory();
        point.begin(description, live);
    } catch (const std::exception& e) {
        failed(HX_OPERATION_UPDATE, L"Unable to create system restore point: " + wide(e.what()),
               HX_ERROR_RESTORE_POINT);
        completed(HX_OPERATION_UPDATE);
        return;
    }
    bool changed = false;
    std::vector<std::int32_t> done;
    for (std::int32_t id : ids) {
        // A repeated id is handled once: ids {7, 3, 7} update package 7 and then package 3.
        if (std::find(done.begin(), done.end(), id) != done.end()) continue;
        done.push_back(id);
        // Cancellation is checked between packages; a cancel during one package is handled inside
        // update_one.
        if (cancel_update_) {
            log_.write("update cancelled before package " + std::to_string(id));
            break;
        }
        std::vector<const scan_entry*> devices;
        // start_update checked that each id is in these entries, so devices has at least one
        // element and front() is valid.
        for (const scan_entry& e : entries)
            if (e.record.device_driver_id == id) devices.push_back(&e);
        bool go_on = false;
        try {
            go_on = update_one(c, *cat, c.catalog, id, devices, changed);
        } catch (const std::exception& e) {
            failed(HX_OPERATION_UPDATE, L"Unable to update " + description_of(devices.front()->record) + L": " +
                                            wide(e.what()), HX_ERROR_UNEXPECTED);
        }
        // Any failure or cancellation stops the remaining packages; packages already installed
        // stay installed.
        if (!go_on) break;
    }
    // The restore point is ended whether the loop finished, failed or was cancelled, and is told
    // whether anything was installed.
    point.end(changed);
    completed(HX_OPERATION_UPDATE);
}

bool core::update_one(const config& c, const catalog& cat, const std::wstring& catalog_location, std::int32_t id,
                      const std::vector<const scan_entry*>& devices, bool& changed) {
    const hx_engine_driver& first = devices.front()->record;
    const std::wstring name = description_of(first);
    const std::wstring label = name + L" (package " + std::to_wstring(id) + L")";
    // The failure state doubles as the error code; the false result stops the run.
    const auto fail = [&](std::int32_t state, const std::wstring& why) {
        progress(0.0, L"Failed: " + label, state, &first);
        // The failure state is the error code (HX_ERROR_DOWNLOAD_FAILED, HX_ERROR_INSTALL_FAILED).
        failed(HX_OPERATION_UPDATE, L"Unable to update " + label + L": " + why, state);
        return false;
    };
    const package* p = cat.find(id);
    if (!p) return fail(HX_STATE_DOWNLOAD_FAILED, L"the package is no longer in the catalog");

    const std::wstring downloads = c.cache + L"\\Downloads";
    std::error_code ignored;
    // Errors are ignored here; if the folder is still missing, the download fails and is reported.
    std::filesystem::create_directories(downloads, ignored);
    const std::wstring file = downloads + L"\\" + std::to_wstring(id) + L".cab";
    // The package's location is resolved against where the catalog itself came from.
    const std::wstring source = resolve_location(catalog_location, wide(p->location));
    log_.write("downloading " + utf8(source) + " to " + utf8(file));
    progress(0.0, L"Downloading " + label, HX_STATE_DOWNLOAD_STARTED, &first);
    download_result got;
    try {
        got = download(source, file, [&](std::uint64_t received, std::uint64_t total) {
            // Returning false asks download to stop, which the result reports through cancelled.
            if (cancel_update_) return false;
            // If no total is reported, the catalog's size is used, so 5 MB received of a 20 MB
            // package gives 0.25. With neither size known, progress stays at 0.
            const std::uint64_t whole = total ? total : p->size;
            progress(whole ? static_cast<double>(received) / static_cast<double>(whole) : 0.0,
                     L"Downloading " + label, HX_STATE_DOWNLOADING, &first);
            return true;
        });
    } catch (const std::exception& e) {
        return fail(HX_STATE_DOWNLOAD_FAILED, L"the download failed: " + wide(e.what()));
    }
    if (got.cancelled) {
        log_.write("download of package " + std::to_string(id) + " cancelled; partial file deleted");
        // A cancelled download stops the run without an error callback.
        return false;
    }
    progress(1.0, L"Checking " + label, HX_STATE_DOWNLOAD_FINISHING, &first);
    const std::wstring unpacked = c.cache + L"\\Packages\\" + std::to_wstring(id);
    // Removes both the downloaded file and the unpacked folder; it runs on every exit after the
    // download, success included.
    const auto discard = [&] {
        ::DeleteFileW(file.c_str());
        remove_tree(unpacked);
    };
    // The size must match exactly and is checked before the hash.
    if (got.size != p->size) {
        discard();
        return fail(HX_STATE_DOWNLOAD_FAILED, L"the download has " + std::to_wstring(got.size) + L" bytes instead of " +
                                               std::to_wstring(p->size));
    }
    // The catalog's hash text is lowered first, so a catalog digest in upper case still matches.
    if (got.sha256 != lower(p->sha256)) {
        discard();
        return fail(HX_STATE_DOWNLOAD_FAILED, L"the download's SHA-256 does not match the catalog");
    }
    std::wstring inf;
    try {
        // An earlier unpacked folder is removed first, so its leftover files cannot mix with this
        // package.
        remove_tree(unpacked);
        inf = extract_package(file, unpacked);
        const version declared = inf_driver_version(inf);
        // A package whose INF declares a different driver version than the catalog is rejected
        // before anything is installed.
        if (declared != p->ver) {
            discard();
            return fail(HX_STATE_DOWNLOAD_FAILED, L"the package's INF declares version " + version_text(declared) +
                                                   L" instead of " + wide(p->version_text));
        }
    } catch (const std::exception& e) {
        discard();
        return fail(HX_STATE_DOWNLOAD_FAILED, wide(e.what()));
    }
    progress(1.0, L"Verified " + label, HX_STATE_DOWNLOAD_VERIFIED, &first);
    // This is the last point where a cancel is honoured; from here the install runs to its end.
    if (cancel_update_) {
        discard();
        log_.write("update cancelled before installing package " + std::to_string(id));
        return false;
    }
    for (const scan_entry* e : devices) progress(0.0, L"Installing " + label, HX_STATE_INSTALLING, &e->record);
    try {
        // With a file inventory, the install is recorded in the profile for each device, giving it
        // the package's provider, version text and date, and the system is left untouched.
        if (c.inventory == config::inventory_source::file) {
            std::vector<installed_change> changes;
            for (const scan_entry* e : devices)
                changes.push_back({e->instance_id, wide(p->provider), wide(p->version_text), p->date});
            record_installs(c.profile, changes);
        } else {
            std::vector<std::wstring> ids;
            for (const scan_entry* e : devices)
                if (std::find(ids.begin(), ids.end(), e->matched_id) == ids.end()) ids.push_back(e->matched_id);
            for (const std::wstring& hwid : ids) install_live(folder_, hwid, inf);
            std::vector<std::wstring> instances;
            for (const scan_entry* e : devices) instances.push_back(e->instance_id);
            verify_live_install(instances, p->ver);
        }
    } catch (const std::exception& e) {
        discard();
        return fail(HX_STATE_INSTALL_FAILED, wide(e.what()));
    }
    // Set only after a successful install, so the restore point learns that the system changed.
    changed = true;
    discard();
    log_.write("installed package " + std::to_string(id) + " " + p->version_text);
    for (const scan_entry* e : devices) progress(1.0, L"Installed " + label, HX_STATE_INSTALLED, &e->record);
    return true;
}

}  // namespace hexcore
