/*
 * Routes one event and keeps each element's handler list, keyed by the pair of proc and tag.
 * route_event builds the path from the target up to the root and holds every element on it. It
 * calls the window entry first and then the handlers from the root down to the target. It then
 * calls them from the target back up, and the window entry last. Routing stops at the first call
 * that returns true. attach_handler and detach_handler edit the handler lists that call_handlers
 * checks again before each call.
 */
#include "outside/kvhtml/core/events.hpp"

#include <algorithm>
#include <vector>

namespace kvhtml::core {

namespace {

// Calls the element's handlers as they are at the time; one detached by an
// earlier handler of the same route is skipped.
bool call_handlers(element* e, std::uint32_t group_bit, bool sinking, const handler_call& call) {
    // A copy, because a handler may attach or detach handlers on this element while it runs, and
    // that would invalidate iterators into e->handlers.
    std::vector<handler_entry> snapshot = e->handlers;
    for (auto& h : snapshot) {
        // A handler destroyed the element. Returning false lets route_event go on, and it skips
        // dead elements itself.
        if (e->dead) return false;
        if (!(h.subscription & group_bit)) continue;
        // Looked up again by proc and tag, so a handler detached earlier in this loop is not
        // called from the stale copy.
        bool still = std::any_of(e->handlers.begin(), e->handlers.end(),
                                 [&](const handler_entry& x) { return x.proc == h.proc && x.tag == h.tag; });
        if (still && call(e, h, sinking)) return true;
    }
    return false;
}

}  // namespace

bool route_event(element* target, const handler_entry* window, std::uint32_t group_bit, const handler_call& call) {
    std::vector<element*> path;  // target first
    for (element* e = target; e; e = e->parent) path.push_back(e);
    // Held from target to root before any handler runs, so a handler that destroys an ancestor
    // leaves every pointer in path valid until the releases below.
    for (element* e : path) document::hold(e);  // kept while handlers run
    bool handled = false;
    // Copied once, so the window entry seen by both calls stays the same even if *window changes
    // during a handler.
    handler_entry win = window ? *window : handler_entry{};
    bool has_window = window && window->proc && (window->subscription & group_bit);
    if (has_window) handled = call(nullptr, win, true);
    // `i-- > 0` walks from the root (last in path) down to the target for the sinking pass.
    for (size_t i = path.size(); !handled && i-- > 0;)
        if (!path[i]->dead) handled = call_handlers(path[i], group_bit, true, call);
    for (size_t i = 0; !handled && i < path.size(); ++i)
        if (!path[i]->dead) handled = call_handlers(path[i], group_bit, false, call);
    if (!handled && has_window) handled = call(nullptr, win, false);
    for (element* e : path) document::release(e);
    return handled;
}

void attach_handler(element& e, const handler_entry& h) {
    for (auto& x : e.handlers)
        if (x.proc == h.proc && x.tag == h.tag) {
            x.subscription = h.subscription;
            return;
        }
    e.handlers.push_back(h);
}

bool detach_handler(element& e, void* proc, void* tag) {
    for (auto it = e.handlers.begin(); it != e.handlers.end(); ++it)
        if (it->proc == proc && it->tag == tag) {
            e.handlers.erase(it);
            return true;
        }
    return false;
}

}  // namespace kvhtml::core
