// Handlers come and go on the window thread while the engine reports on
// threads of its own: a removal must wait for the handler's calls in
// flight, and a handler may end its own adapter from inside a callback.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "engine/engine.hpp"
#include "scripted_engine.hpp"
#include "support.hpp"
#include "tessel/config.hpp"

namespace {

// Notes every call that is still running, or starts, once its adapter is gone.
struct watched_handler : hx::callback_handler {
    std::atomic<int> calls{0};
    std::atomic<int> late{0};
    std::atomic<bool> gone{false};
    std::atomic<bool> inside{false};
    HANDLE entered = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD linger_ms = 0;

    ~watched_handler() override { ::CloseHandle(entered); }
    void scan_progress(const double&, const std::wstring&, const std::int32_t&, const std::int32_t&) override {
        inside = true;
        if (gone) ++late;
        ++calls;
        ::SetEvent(entered);
        if (linger_ms) ::Sleep(linger_ms);
        else std::this_thread::yield();
        if (gone) ++late;
        inside = false;
    }
};

class handler_race_test : public ::testing::Test {
protected:
    handler_race_test() : folder_(L"engine-handler-race") {
        tessel::config::set_names(L"Orvena", L"Tamsin");
        tessel::config::init_from(folder_ / L"Kelvane.exe", folder_.path(), folder_.path());
    }

    // The engine's side: a scan starts, reported from the calling thread.
    void start_scan() {
        hx::start_scan();
        engine_->start(HX_OPERATION_SCAN, L"Scanning");
    }

    test_support::temp_folder folder_;
    scripted::engine engine_;
};

TEST_F(handler_race_test, adapters_made_and_destroyed_during_a_scan_get_no_call_after_their_end) {
    watched_handler resident;
    hx::engine resident_adapter(resident);
    start_scan();
    const hx_progress_callback progress = engine_->progress;
    std::atomic<bool> stop{false};
    std::thread reporter([&] {
        while (!stop) progress(0.5, L"Device", 1, nullptr);
    });
    std::vector<std::unique_ptr<watched_handler>> ended;
    for (int i = 0; i < 200; ++i) {
        auto h = std::make_unique<watched_handler>();
        {
            hx::engine adapter(*h);
            ::WaitForSingleObject(h->entered, 5000);  // the reporter has reached it
        }
        h->gone = true;
        ended.push_back(std::move(h));
    }
    stop = true;
    reporter.join();
    int late = 0, reached = 0;
    for (const auto& h : ended) {
        late += h->late;
        if (h->calls > 0) ++reached;
    }
    EXPECT_EQ(late, 0) << "calls that ran after their adapter was destroyed";
    EXPECT_EQ(reached, 200);
    EXPECT_GT(resident.calls, 200);
}

TEST_F(handler_race_test, ending_an_adapter_from_a_callback_waits_for_its_handlers_call_on_another_thread) {
    // The slow handler is inside a progress report on the engine's thread
    // when another handler ends the slow one's adapter in the complete
    // report of a second thread.
    struct ender : hx::callback_handler {
        std::unique_ptr<hx::engine>* target = nullptr;
        const watched_handler* slow = nullptr;
        bool slow_was_inside = true;
        void scan_completed() override {
            target->reset();
            slow_was_inside = slow->inside;
        }
    } first;
    watched_handler slow;
    slow.linger_ms = 300;
    hx::engine first_adapter(first);
    auto slow_adapter = std::make_unique<hx::engine>(slow);
    first.target = &slow_adapter;
    first.slow = &slow;
    start_scan();
    const hx_progress_callback progress = engine_->progress;
    std::thread reporter([progress] { progress(0.5, L"Device", 1, nullptr); });
    ASSERT_EQ(::WaitForSingleObject(slow.entered, 5000), WAIT_OBJECT_0);
    const hx_complete_callback complete = engine_->complete;
    std::thread completer([complete] { complete(HX_OPERATION_SCAN); });
    completer.join();
    reporter.join();
    EXPECT_EQ(slow_adapter, nullptr);
    EXPECT_FALSE(first.slow_was_inside);
    EXPECT_EQ(slow.late, 0);
}

TEST_F(handler_race_test, a_handler_ends_its_own_adapter_from_inside_its_callback) {
    struct self_ending : hx::callback_handler {
        std::unique_ptr<hx::engine> adapter;
        int completed = 0;
        void scan_completed() override {
            ++completed;
            adapter.reset();
        }
    } self;
    scripted::recorder other;
    self.adapter = std::make_unique<hx::engine>(self);
    hx::engine other_adapter(other);
    start_scan();
    // On a thread of its own, as the engine reports; a removal that waited
    // for its own call would never return.
    struct call {
        hx_complete_callback complete;
        HANDLE done;
    } c{engine_->complete, ::CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::thread([&c] {
        c.complete(HX_OPERATION_SCAN);
        ::SetEvent(c.done);
    }).detach();
    if (::WaitForSingleObject(c.done, 10000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the handler's removal from inside its own callback never returned";
        std::fflush(stdout);
        ::ExitProcess(1);  // the registry stays blocked: nothing after this could run
    }
    ::CloseHandle(c.done);
    EXPECT_EQ(self.completed, 1);
    EXPECT_EQ(self.adapter, nullptr);
    EXPECT_EQ(other.events, (std::vector<std::wstring>{L"scan_started(Scanning)", L"scan_completed"}));

    // Only the other handler hears of the next scan.
    start_scan();
    engine_->complete(HX_OPERATION_SCAN);
    EXPECT_EQ(self.completed, 1);
    EXPECT_EQ(other.events.back(), L"scan_completed");
    EXPECT_EQ(other.events.size(), 4u);
}

}  // namespace
