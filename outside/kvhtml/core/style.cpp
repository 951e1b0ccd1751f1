/*
 * Computes each element's style from sheets, inline style attributes and host overrides, and asks
 * the host for behaviours. add_sheet indexes every selector by the last compound's first id, else
 * first class, else tag, else as universal, and numbers equal last compounds as one group. compute
 * collects the rules that match, orders them by origin, specificity and sheet order, and applies
 * declarations in passes. The result is shared between elements when parent, inline block and
 * matched rules are the same. restyle walks dirty subtrees in document order for up to 16 rounds,
 * because behaviour callbacks may change the tree meanwhile. An ancestor filter narrows rules
 * during the outermost restyle, and the pool of interned values is swept as it grows.
 */
#include "outside/kvhtml/core/style.hpp"

#include <algorithm>

#include "outside/kvhtml/core/text.hpp"

namespace kvhtml::core {

namespace {

// What every page starts from.
const char built_in_sheet[] = R"(
html, body, div, p, ul, ol, dl, dd, dt, h1, h2, h3, h4, h5, h6, form, fieldset, header, footer, section, article,
aside, nav, main, blockquote, pre, address, figure, figcaption, hr, center, frameset, frame, details, summary,
menu, options, legend, caption, popup, widget { display: block }
li { display: list-item }
head, script, style, title, meta, link, base, template, noscript, [hidden] { display: none }
table { display: table } tr { display: table-row } td, th { display: table-cell }
thead { display: table-header-group } tbody { display: table-row-group } tfoot { display: table-footer-group }
col { display: table-column } colgroup { display: table-column-group }
img, input, button, select, textarea, progress, meter { display: inline-block }
option { display: block }
body { margin: 8px }
p, ul, ol, dl, blockquote, pre { margin-top: 1em; margin-bottom: 1em }
ul, ol { padding-left: 40px }
h1 { font-size: 2em; font-weight: bold } h2 { font-size: 1.5em; font-weight: bold }
h3 { font-size: 1.17em; font-weight: bold } h4, h5, h6, th, b, strong { font-weight: bold }
i, em { font-style: italic } u { text-decoration: underline }
pre { white-space: pre } a { color: blue; text-decoration: underline; cursor: pointer }
th { text-align: center }
)";

// Declared ahead because :not() holds a whole list, and the two overloads call each other.
bool has_structure(const selector_list& l);
// True for a '+' or '~' combinator, or any pseudo-class of a kind other than state or root,
// looking inside :not(). A page rule like this marks the engine sibling-sensitive.
bool has_structure(const complex_selector& s) {
    for (char c : s.combinators)
        if (c == '+' || c == '~') return true;
    for (auto& p : s.parts)
        for (auto& ps : p.pseudos) {
            if (ps.kind == pseudo_class::negation ? has_structure(*ps.inner)
                                                  : ps.kind != pseudo_class::state && ps.kind != pseudo_class::root)
                return true;
        }
    return false;
}
bool has_structure(const selector_list& l) {
    for (auto& s : l.items)
        if (has_structure(s)) return true;
    return false;
}

// What a selector looks at among siblings: '+' steps, and whether it
// counts positions from the front or the back, or looks at all earlier
// siblings.
struct sibling_use {
    // A count, not a flag: widen uses it as how many places back a match can look.
    std::uint32_t adjacent = 0;  // '+' combinators, :not() included
    bool any_earlier = false;    // '~'
    bool first = false, last = false, nth = false, nth_last = false;
};

// Adds up over every selector passed in. :only-child counts as both first and last, and :not()
// adds what its inner selectors use.
void add_sibling_use(const complex_selector& s, sibling_use& u) {
    for (char c : s.combinators) {
        if (c == '+') ++u.adjacent;
        if (c == '~') u.any_earlier = true;
    }
    for (auto& part : s.parts)
        for (auto& ps : part.pseudos) {
            switch (ps.kind) {
            case pseudo_class::first_child: u.first = true; break;
            case pseudo_class::last_child: u.last = true; break;
            case pseudo_class::only_child: u.first = u.last = true; break;
            case pseudo_class::nth_child: u.nth = true; break;
            case pseudo_class::nth_last_child: u.nth_last = true; break;
            case pseudo_class::negation:
                for (auto& inner : ps.inner->items) add_sibling_use(inner, u);
                break;
            default: break;
            }
        }
}

// An element's match depends on the siblings up to `adjacent` places before
// it (and on whether one of them is first or last); an insertion or
// removal shifts the positions of all that follow.
void widen(behavior_reach& r, const complex_selector& s) {
    sibling_use u;
    add_sibling_use(s, u);
    // Only ever raises a field, so reach_ grows over all behaviour rules until clear_author_sheets
    // resets it.
    auto most = [](std::uint32_t& to, std::uint32_t v) { to = std::max(to, v); };
    r.any = true;
    // Example: li + li gives after 1, before 0 and after_change 1. li:first-child gives after 1 (0
    // plus 1 for first), before 0 and after_change 0. Any :nth-child or '~' makes after all, and
    // :nth-last-child makes before all.
    most(r.after, u.nth || u.any_earlier ? behavior_reach::all : u.adjacent + (u.first ? 1 : 0));
    most(r.before, u.nth_last ? behavior_reach::all : (u.last ? 1 : 0));
    most(r.after_change, u.any_earlier ? behavior_reach::all : u.adjacent);
}

// True when any declaration of the block sets the behavior property.
bool declares_behavior(const declaration_block& b) {
    return std::any_of(b.begin(), b.end(), [](const declaration& d) { return d.id == property::behavior; });
}

}  // namespace

// Interns every property's initial value so initial_ holds pool pointers. Then the built-in sheet
// is added, which makes it sheets_.front().
style_engine::style_engine() {
    for (size_t i = 0; i < property_count; ++i) initial_[i] = intern(std::string(info(static_cast<property>(i)).initial));
    add_sheet(std::make_shared<const stylesheet>(parse_stylesheet(built_in_sheet)), built_in);
}

// Equal texts come back as the same pointer. Computed styles store and compare these pointers
// instead of strings.
const std::string* style_engine::intern(const std::string& value) { return &*pool_.insert(value).first; }

// Needs the built-in sheet in place, which the constructor guarantees. Everything derived from
// sheets is rebuilt by re-adding it, and order numbers restart at 0.
void style_engine::clear_author_sheets() {
    // The built-in sheet is always the first one.
    std::shared_ptr<const stylesheet> keep = sheets_.front();
    sheets_.clear();
    by_id_.clear();
    by_class_.clear();
    by_tag_.clear();
    universal_.clear();
    next_order_ = 0;
    groups_.clear();
    filter_attributes_.clear();
    // The sharing table points at rule entries that are about to be freed.
    forget_shared();
    sibling_sensitive_ = false;
    reach_ = {};
    add_sheet(std::move(keep), built_in);
}

// Only author rules make the engine sibling-sensitive or widen reach_, and only selectors of rules
// that declare a behaviour widen it.
void style_engine::add_sheet(std::shared_ptr<const stylesheet> sheet, origin o) {
    for (auto& rule : sheet->rules) {
        if (o == author && has_structure(rule.selectors)) sibling_sensitive_ = true;
        bool names_behavior = o == author && declares_behavior(*rule.declarations);
        for (auto& s : rule.selectors.items) {
            if (names_behavior && has_structure(s)) widen(reach_, s);
            const compound_selector& last = s.parts.back();
            // One group number per distinct last-compound key, in first-seen order, since emplace
            // keeps an existing number. Two selectors ending in li.b share one group, so collect
            // tests that compound once per run.
            auto group = groups_.emplace(compound_key(last), static_cast<std::uint32_t>(groups_.size())).first->second;
            // The entry keeps raw pointers to the selector and declarations, which stay valid
            // while the sheet sits in sheets_. The ancestor loop below gives wanted() only the
            // room left in entry.ancestors.
            rule_entry entry{&s, rule.declarations.get(), s.specificity, next_order_++, o, group};
            // Parts left of ' ' or '>' match ancestors of the element (a
            // sibling's ancestors are the element's too).
            for (size_t k = 0; k + 1 < s.parts.size(); ++k)
                if (s.combinators[k] == ' ' || s.combinators[k] == '>')
                    entry.ancestor_count += static_cast<std::uint8_t>(ancestor_filter::wanted(
                        s.parts[k], entry.ancestors.data() + entry.ancestor_count,
                        entry.ancestors.size() - entry.ancestor_count, filter_attributes_));
            // Each entry goes into exactly one index, so collect finds a rule at most once per
            // key.
            if (!last.ids.empty()) by_id_[last.ids[0]].push_back(entry);
            else if (!last.classes.empty()) by_class_[last.classes[0]].push_back(entry);
            else if (!last.tag.empty()) by_tag_[last.tag].push_back(entry);
            else universal_.push_back(entry);
        }
    }
    sheets_.push_back(std::move(sheet));
    forget_shared();  // the rules' entries move
    // Same last compounds side by side; the cascade orders by `order` later.
    auto by_group = [](const rule_entry& a, const rule_entry& b) { return a.group < b.group; };
    // Stable, so entries of one group keep the order they were added in.
    for (auto* index : {&by_id_, &by_class_, &by_tag_})
        for (auto& [key, list] : *index) std::stable_sort(list.begin(), list.end(), by_group);
    std::stable_sort(universal_.begin(), universal_.end(), by_group);
}

// An element reaches its id list, the list of each distinct class, its tag list and the universal
// list.
void style_engine::collect(const element* e, std::vector<const rule_entry*>& out) {
    auto take = [&](const std::vector<rule_entry>& list) {
        // No group yet; real groups are numbered from 0.
        std::uint32_t group = UINT32_MAX;
        bool last_matches = false;
        for (auto& r : list) {
            // A new group means a new last compound, so its match is computed once and reused for
            // the entries that follow.
            if (r.group != group) {
                group = r.group;
                last_matches = compound_matches(r.selector->parts.back(), e, nullptr);
            }
            // Cheap checks first: the cached last-compound result, then the ancestor filter, and
            // only then the full selector.
            if (last_matches && ancestors_may_match(r) && matches_before_last(*r.selector, e, nullptr))
                out.push_back(&r);
        }
    };
    // Skips reading the attribute when no rule is keyed by id.
    if (!by_id_.empty())
        if (const std::string* id = e->attribute("id")) {
            // Keyed by the whole id attribute text.
            auto it = by_id_.find(*id);
            if (it != by_id_.end()) take(it->second);
        }
    if (!by_class_.empty())
        if (const std::string* cls = e->attribute("class")) {
            // A class named twice in the attribute must not apply its rules twice.
            seen_classes_.clear();
            for_each_word(*cls, [&](std::string_view w) {
                if (std::find(seen_classes_.begin(), seen_classes_.end(), w) != seen_classes_.end()) return;
                seen_classes_.push_back(w);
                // key_ is a reused string for the lookup. seen_classes_ holds views into *cls,
                // which stay valid for this call only.
                key_.assign(w);
                auto it = by_class_.find(key_);
                if (it != by_class_.end()) take(it->second);
            });
        }
    auto it = by_tag_.find(e->tag);
    if (it != by_tag_.end()) take(it->second);
    take(universal_);
}

// With filtering off, every rule passes. Otherwise a rule is dropped only when the filter reports
// one of its wanted ancestor keys absent; a pass still needs the full match.
bool style_engine::ancestors_may_match(const rule_entry& r) const {
    if (!filtering_) return true;
    for (std::uint8_t i = 0; i < r.ancestor_count; ++i)
        if (!filter_.may_have(r.ancestors[i])) return false;
    return true;
}

// Needed whenever rule entries move or inline blocks are freed, since shared entries point at
// both.
void style_engine::forget_shared() {
    shared_.clear();
    shared_rules_.clear();
    inline_blocks_.clear();
}

// Parses each distinct style text once. At 1024 texts, everything shared is dropped first, because
// shared entries compare inline block pointers.
const declaration_block& style_engine::inline_block(const std::string& text) {
    auto it = inline_blocks_.find(text);
    if (it != inline_blocks_.end()) return it->second;
    if (inline_blocks_.size() >= 1024) forget_shared();  // the shared styles point into it
    return inline_blocks_.emplace(text, parse_declarations(text)).first->second;
}

// shared_ may hold several entries per hash. A hit needs the same parent style, the same inline
// block and the same matched rules as the slice of shared_rules_ at first_rule. It reads matched_,
// so it must run after collect.
std::shared_ptr<const computed_style> style_engine::shared_style(std::size_t key, const computed_style* parent,
                                                                 const declaration_block* inline_style) const {
    auto [from, to] = shared_.equal_range(key);
    for (auto it = from; it != to; ++it) {
        const shared_entry& s = it->second;
        if (s.parent.get() == parent && s.inline_style == inline_style && s.rule_count == matched_.size() &&
            std::equal(matched_.begin(), matched_.end(), shared_rules_.begin() + static_cast<std::ptrdiff_t>(s.first_rule)))
            return s.style;
    }
    return nullptr;
}

void style_engine::compute(element* e) {
    // The parent's shared_ptr itself is kept, so a shared entry can hold the parent style alive.
    const std::shared_ptr<const computed_style>* parent_style = e->parent && e->parent->style ? &e->parent->style : nullptr;
    const computed_style* parent = parent_style ? parent_style->get() : nullptr;

    std::vector<const rule_entry*>& matched = matched_;
    matched.clear();
    collect(e, matched);
    // Ascending order of application: a later entry here overwrites an earlier one in apply.
    std::sort(matched.begin(), matched.end(), [](const rule_entry* a, const rule_entry* b) {
        if (a->origin != b->origin) return a->origin < b->origin;
        if (a->specificity != b->specificity) return a->specificity < b->specificity;
        return a->order < b->order;
    });
    const std::string* style_text = e->attribute("style");
    const declaration_block* inline_style = style_text ? &inline_block(*style_text) : nullptr;

    // The host's own values make a style of the element's own.
    bool shareable = e->style_overrides.empty();
    // Mixes pointers only, so equal values reached through different parents, inline blocks or
    // rules never share a style.
    std::size_t key = 0;
    if (shareable) {
        auto mix = [&](const void* p) {
            key ^= std::hash<const void*>{}(p) + 0x9e3779b97f4a7c15ull + (key << 6) + (key >> 2);
        };
        mix(parent);
        mix(inline_style);
        for (const rule_entry* r : matched) mix(r);
        // The element takes the very style object an earlier element got.
        if (auto same = shared_style(key, parent, inline_style)) {
            e->style = std::move(same);
            return;
        }
    }

    auto made = std::make_shared<computed_style>();
    computed_style& cs = *made;
    // Inherited properties start from the parent's pointer and others from the initial one. An
    // element without a parent style starts from all initial values.
    for (size_t i = 0; i < property_count; ++i)
        cs.values[i] = parent && info(static_cast<property>(i)).inherited ? parent->values[i] : initial_[i];

    // inherit, initial and unset are resolved here. Any other value is interned once and cached in
    // the declaration. by_page sets the author_set bit that specified() reads.
    auto apply = [&](const declaration& d, bool by_page) {
        size_t i = static_cast<size_t>(d.id);
        // inherit with no parent falls back to the initial value.
        if (d.value == "inherit") cs.values[i] = parent ? parent->values[i] : initial_[i];
        else if (d.value == "initial") cs.values[i] = initial_[i];
        else if (d.value == "unset")
            cs.values[i] = parent && info(d.id).inherited ? parent->values[i] : initial_[i];
        else {
            if (!d.interned) d.interned = intern(d.value);
            cs.values[i] = d.interned;
        }
        if (by_page) cs.author_set.set(i);
    };

    static const declaration_block none;
    const declaration_block& inline_decls = inline_style ? *inline_style : none;
    declaration_block host_style;
    // Overrides are expanded into longhands, so one such as margin sets all four sides.
    for (auto& o : e->style_overrides) expand_declaration(o.first, o.second, false, host_style);

    // Passes in order: normal rules, normal inline, host, important rules, important inline, host
    // again. Example: a rule color: red !important against an override color: blue ends blue.
    for (const rule_entry* r : matched)
        for (auto& d : *r->declarations)
            if (!d.important) apply(d, r->origin == author);
    for (auto& d : inline_decls)
        if (!d.important) apply(d, true);
    for (auto& d : host_style) apply(d, true);
    for (const rule_entry* r : matched)
        for (auto& d : *r->declarations)
            if (d.important) apply(d, r->origin == author);
    for (auto& d : inline_decls)
        if (d.important) apply(d, true);
    // The host's values outrank even an important rule of the page: the
    // program hides and shows elements whatever the sheet says.
    for (auto& d : host_style) apply(d, true);

    if (shareable) {
        // At 4096 entries the whole table and its rule slices are dropped. Elements keep their
        // styles through their own shared_ptrs.
        if (shared_.size() >= 4096) {
            shared_.clear();
            shared_rules_.clear();
        }
        // The entry holds the parent style alive, so its address cannot be reused by another style
        // and wrongly match at lookup.
        shared_.emplace(key, shared_entry{parent_style ? *parent_style : nullptr, inline_style,
                                          shared_rules_.size(), matched.size(), made});
        // first_rule was the size before this append, so the slice is exactly this element's
        // matched rules.
        shared_rules_.insert(shared_rules_.end(), matched.begin(), matched.end());
    }
    e->style = std::move(made);
}

// Returns false only when a behaviour call ended the element, which stops the walk below it.
// Elements outside the document or without a sink get no behaviours.
bool style_engine::style_one(element* e, bool in_tree, const behavior_sink& sink) {
    compute(e);
    e->style_dirty = false;
    if (!in_tree || !sink) return true;
    const std::string& names = (*e->style)[property::behavior];
    if (names == "none") return true;
    std::vector<std::string> wanted;
    std::string cur;
    // The trailing comma flushes the last word. Example: "next first" or "next, first" both give
    // next and first.
    for (char c : names + ",") {
        if (c == ',' || is_space(c)) {
            if (!cur.empty()) wanted.push_back(std::move(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    for (auto& w : wanted) {
        // Names are only added here, never removed, so a name is asked for at most once per
        // element. It is recorded before the sink runs, so a nested restyle will not ask again.
        if (std::find(e->behaviors.begin(), e->behaviors.end(), w) != e->behaviors.end()) continue;
        e->behaviors.push_back(w);
        sink(*e, w);
        if (e->dead) return false;  // the host deleted it (or what holds it) while attaching
    }
    return true;
}

void style_engine::restyle_subtree(element* top, bool in_tree, const behavior_sink& sink) {
    // A change that moves elements marks them dirty, and the next round
    // computes them with their new ancestors.
    walk_held(
        top,
        [&](element* e) {
            // A false return leaves the element's children unvisited, and its filter push is
            // skipped with them.
            if (!style_one(e, in_tree, sink) || e->dead) return false;
            if (filtering_) filter_.push(*e, filter_attributes_);
            return true;
        },
        [&](element*) {
            if (filtering_) filter_.pop();
        });
}

namespace {
// Restores the engine's filtering state however a restyle ends.
struct restore_on_exit {
    // flag is declared before saved, so saved reads the value at construction. The destructor runs
    // on any exit, exceptions included.
    bool& flag;
    int& depth;
    bool saved = flag;
    ~restore_on_exit() {
        flag = saved;
        --depth;
    }
};
}  // namespace

void style_engine::restyle(document& doc, const behavior_sink& sink, bool changed_only) {
    // The depth is raised before anything runs, so restyles started from behaviour callbacks see a
    // depth above 1.
    restore_on_exit restore{filtering_, ++restyle_depth_};
    // Behaviours may change the tree while we go; repeat until quiet, but
    // never forever.
    for (int round = 0; round < 16; ++round) {
        // Deferred roots are taken only by a full restyle, never by a changed-only one.
        if (!changed_only && !doc.deferred_roots.empty()) {
            doc.dirty_roots.insert(doc.deferred_roots.begin(), doc.deferred_roots.end());
            doc.deferred_roots.clear();
        }
        if (doc.dirty_roots.empty()) break;
        // A dirty element below another one is computed with it. What is
        // known of each ancestor is kept, so that a deep tree with many
        // dirty elements costs one walk up.
        std::unordered_map<const element*, bool> below_dirty;  // it or an ancestor is dirty
        // Caches, for every element passed, whether it or an ancestor is a dirty root. Later walks
        // stop at the first known ancestor. Example: with A and its grandchild C both dirty,
        // asking for C's parent reaches A, answers true, and C is done within A's walk.
        auto covered = [&](element* e) {
            std::vector<element*> way;
            bool answer = false;
            for (element* p = e; p; p = p->parent) {
                auto known = below_dirty.find(p);
                if (known != below_dirty.end()) {
                    answer = known->second;
                    break;
                }
                way.push_back(p);
            }
            for (auto it = way.rbegin(); it != way.rend(); ++it) {
                answer = answer || doc.dirty_roots.count(*it) > 0;
                below_dirty.emplace(*it, answer);
            }
            return answer;
        };
        std::vector<element*> roots;
        for (element* e : doc.dirty_roots)
            if (!e->parent || !covered(e->parent)) roots.push_back(e);
        doc.dirty_roots.clear();
        // In document order (parents before children, so that inherited
        // values are current, and behaviours are asked for as they stand).
        std::vector<std::pair<std::vector<std::uint32_t>, element*>> ordered;
        for (element* e : roots) {
            std::vector<std::uint32_t> path;
            // Child indexes from the top down. Comparing these vectors gives document order, and a
            // parent's path is a prefix of its child's, so the parent comes first.
            for (element* p = e; p->parent; p = p->parent) path.push_back(p->index);
            std::reverse(path.begin(), path.end());
            ordered.emplace_back(std::move(path), e);
        }
        std::sort(ordered.begin(), ordered.end(),
                  [](auto& a, auto& b) { return a.first < b.first; });
        std::vector<element*> work;
        for (auto& o : ordered) {
            work.push_back(o.second);
            // Held so that a behaviour deleting a work element leaves it readable as dead in the
            // loop below.
            document::hold(o.second);  // kept while behaviours run
        }
        for (element* e : work) {
            if (e->dead) continue;
            bool in_tree = doc.root() && doc.root()->contains(e);
            // A restyle inside another one leaves the outer one's filter be.
            filtering_ = restyle_depth_ == 1;
            if (filtering_) {
                if (!filter_.empty()) filter_.clear();  // left over by an exception
                chain_.clear();
                // The filter is seeded with e's ancestors from the top down, and exactly that many
                // pops follow the walk.
                for (element* p = e->parent; p; p = p->parent) chain_.push_back(p);
                for (auto it = chain_.rbegin(); it != chain_.rend(); ++it) filter_.push(**it, filter_attributes_);
            }
            restyle_subtree(e, in_tree, sink);
            if (filtering_)
                for (size_t i = 0; i < chain_.size(); ++i) filter_.pop();
        }
        for (element* e : work) document::release(e);
    }
    // Swept only at the outermost level, once the pool reaches sweep_at_.
    if (restyle_depth_ == 1 && pool_.size() >= sweep_at_) release_unused_values(doc);
}

void style_engine::release_unused_values(const document& doc) {
    // Values in use: the initial ones, those the sheets and the parsed
    // style attributes refer to, and those of every style an element of
    // the document or the sharing table holds. Dead elements hold none,
    // and elements that move to another document drop theirs.
    std::unordered_set<const std::string*> used(initial_.begin(), initial_.end());
    std::unordered_set<const computed_style*> seen;
    auto mark_style = [&](const computed_style* cs) {
        // seen keeps a style shared by many elements from being scanned more than once.
        if (cs && seen.insert(cs).second) used.insert(cs->values.begin(), cs->values.end());
    };
    auto mark_block = [&](const declaration_block& block) {
        for (auto& d : block)
            if (d.interned) used.insert(d.interned);
    };
    for (auto& sheet : sheets_)
        for (auto& rule : sheet->rules) mark_block(*rule.declarations);
    for (auto& [text, block] : inline_blocks_) mark_block(block);
    for (auto& [key, entry] : shared_) {
        mark_style(entry.parent.get());
        mark_style(entry.style.get());
    }
    doc.each_element([&](element* e) { mark_style(e->style.get()); });
    for (auto it = pool_.begin(); it != pool_.end();) {
        if (used.count(&*it)) ++it;
        else it = pool_.erase(it);
    }
    // The next sweep waits until the pool has doubled past its survivors. Example: 300 survivors
    // set it to 600 plus first_sweep.
    sweep_at_ = 2 * pool_.size() + first_sweep;
}

// Gives only values the page or the host set, tracked by author_set, and an empty string
// otherwise. A stale or missing style is recomputed first, with filtering off.
std::string style_engine::specified(document& doc, element* e, std::string_view name) {
    (void)doc;
    property id;
    if (!e->style || e->style_dirty) {
        // Perhaps called from a behaviour's callback in the middle of a
        // restyle, whose filter describes other ancestors.
        bool saved = filtering_;
        filtering_ = false;
        compute(e);
        filtering_ = saved;
    }
    if (find_property(lower_ascii(name), id)) {
        return e->style->author_set.test(static_cast<size_t>(id)) ? (*e->style)[id] : std::string();
    }
    // A shorthand reads as its longhands when they agree ("margin: 4px").
    declaration_block probe;
    // "inherit" serves only to learn which longhands the name covers. An unknown name, or one that
    // expands to nothing, gives an empty string.
    if (!expand_declaration(name, "inherit", false, probe) || probe.empty()) return {};
    std::string value;
    // Example: four margin sides all set to 4px read as 4px. If one differs or was not set by the
    // page, the result is empty.
    for (auto& d : probe) {
        if (!e->style->author_set.test(static_cast<size_t>(d.id))) return {};
        const std::string& v = (*e->style)[d.id];
        if (!value.empty() && v != value) return {};
        value = v;
    }
    return value;
}

// Visible only when visibility computes to visible, every element up the chain has a style and
// none has display none, and the chain's top is its document's root. A detached tree is never
// visible.
bool is_visible(const element* e) {
    if (!e || e->dead || !e->style) return false;
    if ((*e->style)[property::visibility] != "visible") return false;
    const element* last = e;
    for (const element* p = e; p; p = p->parent) {
        if (!p->style || (*p->style)[property::display] == "none") return false;
        last = p;
    }
    return last->doc && last == last->doc->root();
}

}  // namespace kvhtml::core
