/*
 * Keeps, for each "key", the elements bound to it and fills each of them with the markup
 * value_for_key gives for that key. The engine's attached and detached calls bind and unbind
 * elements. rebind moves an element to another key, and refresh renders one key or all of them
 * again. The only shared state is bound_, which maps each key to its elements. No key is left with
 * an empty list, and an element appears at most once under a key.
 */
#include "htmlhost/behavior_value.hpp"

#include <algorithm>

#include "htmlhost/engine_callback.hpp"

namespace kvhtml {

namespace {

// True only when the direct parent's "role" is exactly "overflow-tooltip"; such elements are never
// bound and keep what the page wrote.
bool in_overflow_tooltip(const dom::element& e) {
    dom::element parent = e.parent();
    return parent && parent.get_attribute("role") == L"overflow-tooltip";
}

}  // namespace

void behavior_value::attached(HELEMENT he) {
    // Whatever goes wrong, the element keeps the content the page gave it.
    from_engine("behavior_value::attached", [&] {
        dom::element e(he, dom::element::checked);
        if (in_overflow_tooltip(e)) return;
        std::wstring key = e.get_attribute("key");
        // An element without a key is left alone and is not bound.
        if (key.empty()) return;
        // Binding comes before value_for_key, so an element whose value fails to load stays bound
        // and a later refresh can still fill it.
        bind(e, key);
        std::string markup = value_for_key(key);
        // An empty value keeps the page's own content rather than blanking the element.
        if (!markup.empty()) e.set_html(markup);
    });
}

void behavior_value::detached(HELEMENT he) {
    from_engine("behavior_value::detached", [&] {
        dom::element e(he);
        // The element is empty when the engine refuses the handle, so neither its attribute nor
        // equality by use is available.
        if (!e) {
            // A handle the engine no longer honours: drop it by address.
            for (auto it = bound_.begin(); it != bound_.end();) {
                auto& list = it->second;
                list.erase(std::remove_if(list.begin(), list.end(),
                                          [&](const dom::element& x) { return x.handle() == he; }),
                           list.end());
                // Lists that become empty are erased, which keeps bound_ free of empty keys.
                it = list.empty() ? bound_.erase(it) : std::next(it);
            }
            return;
        }
        unbind(e, e.get_attribute("key"));
    });
}

// Tries the element's current key first; only if it is not found there does it scan every key. For
// example, an element bound under L"a" whose attribute now reads L"b" misses at find(L"b"), and
// the scan removes it from "a".
void behavior_value::unbind(const dom::element& e, const std::wstring& key) {
    auto drop = [&](std::map<std::wstring, std::vector<dom::element>>::iterator it) {
        auto& list = it->second;
        auto found = std::find(list.begin(), list.end(), e);
        if (found == list.end()) return std::make_pair(false, std::next(it));
        list.erase(found);
        // first says whether e was removed; second is the iterator to continue from, which may be
        // the one erase returned.
        return std::make_pair(true, list.empty() ? bound_.erase(it) : std::next(it));
    };
    auto own = bound_.find(key);
    if (own != bound_.end() && drop(own).first) return;
    // Its "key" was changed behind our back: look everywhere.
    for (auto it = bound_.begin(); it != bound_.end();) it = drop(it).second;
}

void behavior_value::bind(const dom::element& e, const std::wstring& key) {
    // operator[] creates the list on first use; the find keeps repeated binds from adding
    // duplicates.
    auto& list = bound_[key];
    if (std::find(list.begin(), list.end(), e) == list.end()) list.push_back(e);
}

void behavior_value::rebind(const dom::element& e, const std::wstring& key) {
    // Must run before set_attribute below, because unbind looks under the old key that
    // set_attribute overwrites.
    unbind(e, e.get_attribute("key"));
    bind(e, key);
    e.set_attribute("key", key.c_str());
    std::string markup = value_for_key(key);
    if (!markup.empty()) e.set_html(markup);
}

void behavior_value::refresh(const std::wstring& key) {
    auto render = [&](const std::wstring& k) {
        auto it = bound_.find(k);
        if (it == bound_.end()) return;
        std::string markup = value_for_key(k);
        if (markup.empty()) return;
        // A copy: setting content may detach and re-attach elements.
        std::vector<dom::element> elements = it->second;
        for (auto& e : elements) {
            // One element that cannot take it must not leave the rest untranslated.
            try {
                e.set_html(markup);
            } catch (...) {
                log_exception("behavior_value::refresh");
            }
        }
    };
    // An empty key means every key.
    if (!key.empty()) {
        render(key);
        return;
    }
    // The keys are collected first, because set_html may re-enter detached and erase map entries
    // while the loop runs.
    std::vector<std::wstring> keys;
    for (auto& [k, list] : bound_) keys.push_back(k);
    for (auto& k : keys) render(k);
}

size_t behavior_value::bound_count(const std::wstring& key) const {
    auto it = bound_.find(key);
    return it == bound_.end() ? 0 : it->second.size();
}

}  // namespace kvhtml
