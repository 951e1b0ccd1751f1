// The registry of event receivers, in registration order. Adapters add and
// remove handlers on the window thread while the engine's callbacks walk it
// on the engine's threads. A walk copies the list under the shared lock and
// calls without holding it. A removal waits until no call of that handler
// runs on another thread, so the handler may be destroyed once it returns;
// calls on the removing thread's own stack (a handler ending its adapter
// from inside a callback) are not waited for. Two handlers that end each
// other from inside calls running at once on two threads would wait for
// each other: no receiver does that.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "engine/callback_handler.hpp"

namespace hx {

class handler_list {
public:
    void add(callback_handler& h);
    // Removes the first entry of h, then waits as above. False when h has none.
    bool remove(callback_handler& h);
    std::size_t size() const;

    // Calls call(handler) for every handler in order, skipping one removed
    // meanwhile. What call throws goes on to the caller.
    template <class Call>
    void for_each(Call&& call);

private:
    struct entry {
        explicit entry(callback_handler& h) : handler(&h) {}
        callback_handler* const handler;
        std::atomic<int> active{0};  // calls running or about to
        std::atomic<bool> removed{false};
    };
    class call_scope;

    mutable std::shared_mutex lock_;  // guards entries_
    std::vector<std::shared_ptr<entry>> entries_;
    std::mutex wait_lock_;
    std::condition_variable calls_ended_;
    // The calls running on this thread, chained from the innermost out.
    static inline thread_local const call_scope* innermost_ = nullptr;
};

// One call of an entry, counted before the entry's removed flag is read: a
// removal that sets the flag afterwards sees the count and waits.
class handler_list::call_scope {
public:
    call_scope(handler_list& list, entry& e) : list_(list), e_(e), outer_(innermost_) {
        innermost_ = this;
        ++e_.active;
    }
    ~call_scope() {
        innermost_ = outer_;
        --e_.active;
        if (e_.removed) {
            std::lock_guard<std::mutex> guard(list_.wait_lock_);
            list_.calls_ended_.notify_all();
        }
    }
    call_scope(const call_scope&) = delete;
    call_scope& operator=(const call_scope&) = delete;

    // How many calls of e run on this thread.
    static int on_this_thread(const entry& e) {
        int n = 0;
        for (const call_scope* s = innermost_; s; s = s->outer_)
            if (&s->e_ == &e) ++n;
        return n;
    }

private:
    handler_list& list_;
    entry& e_;
    const call_scope* const outer_;
};

inline void handler_list::add(callback_handler& h) {
    auto e = std::make_shared<entry>(h);
    std::unique_lock<std::shared_mutex> guard(lock_);
    entries_.push_back(std::move(e));
}

inline bool handler_list::remove(callback_handler& h) {
    std::shared_ptr<entry> e;
    {
        std::unique_lock<std::shared_mutex> guard(lock_);
        const auto it = std::find_if(entries_.begin(), entries_.end(),
                                     [&](const std::shared_ptr<entry>& x) { return x->handler == &h; });
        if (it == entries_.end()) return false;
        e = std::move(*it);
        entries_.erase(it);
    }
    e->removed = true;
    const int own = call_scope::on_this_thread(*e);
    std::unique_lock<std::mutex> guard(wait_lock_);
    calls_ended_.wait(guard, [&] { return e->active <= own; });
    return true;
}

inline std::size_t handler_list::size() const {
    std::shared_lock<std::shared_mutex> guard(lock_);
    return entries_.size();
}

template <class Call>
void handler_list::for_each(Call&& call) {
    std::vector<std::shared_ptr<entry>> snapshot;
    {
        std::shared_lock<std::shared_mutex> guard(lock_);
        snapshot = entries_;
    }
    for (const std::shared_ptr<entry>& e : snapshot) {
        call_scope scope(*this, *e);
        if (!e->removed) call(*e->handler);
    }
}

}  // namespace hx
