// The tree stays sound whatever the host's callbacks do meanwhile: a
// behaviour that deletes elements during a restyle, a comparator that is
// inconsistent or changes the tree, the root moved under its own clone.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

#include "outside/kvhtml/core/tests/helpers.hpp"
#include "outside/kvhtml/core/tree_check.hpp"

namespace kvhtml::core::testing {
namespace {

// The sink runs while restyle is still walking the tree. Deleting #mid or #top also takes #y, so
// it is never asked for. Deleting #x takes its child #in, yet #y and #z still are. Deleting #in
// only removes it before the walk gets there.
TEST(tree_safety, behaviours_may_delete_their_element_or_an_ancestor_during_a_restyle) {
    // Each case: which element the behaviour of #x deletes, and the
    // behaviours asked for afterwards (the page's order).
    struct victim_case {
        const char* victim;
        const char* asked;
    };
    const victim_case cases[] = {
        {"x", "x,y,z"},       // itself: its child #in is never asked for
        {"mid", "x,z"},       // its parent, with #y
        {"top", "x,z"},       // further up
        {"in", "x,y,z"},      // below it, before the walk reaches it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.victim);
        page p("<style>.b { behavior: kill }</style>"
               "<div id=top><section id=mid><p class=b id=x><i class=b id=in></i></p><p class=b id=y></p></section></div>"
               "<p class=b id=z></p>");
        std::string asked;
        // A dirty root makes the restyle compute every element, so each .b element newly names
        // "kill" and reaches the sink.
        p.doc.mark_dirty(p.root());
        p.doc.styles->restyle(p.doc, [&](element& e, const std::string&) {
            const std::string* id = e.attribute("id");
            asked += (asked.empty() ? "" : ",") + *id;
            // Only #x's call deletes, and it does so inside the sink, in the middle of the walk.
            if (*id == "x") p.doc.destroy(p.id(c.victim));
        });
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(tree_fault(p.doc), "");
        EXPECT_EQ(p.id(c.victim), nullptr);
    }
}

// Hooks that run host code once, for the element with a given id: the
// handlers a host is told of an element's end may change the tree.
struct meddling_hooks : document_hooks {
    std::string target;
    std::function<void(element&)> on_detach, on_dying;
    std::vector<std::string> died;  // ids
    void element_detaching(element& e) override { once(on_detach, e); }
    void element_dying(element& e) override {
        if (const std::string* id = e.attribute("id")) died.push_back(*id);
        once(on_dying, e);
    }
    // The hook is moved out and its slot emptied before it runs. A meddle that triggers the same
    // notice again, such as deleting the dying element a second time, finds nothing to run, and an
    // empty slot shows that the target was reached.
    void once(std::function<void(element&)>& f, element& e) {
        const std::string* id = e.attribute("id");
        if (!f || !id || *id != target) return;
        auto run = std::move(f);
        f = nullptr;
        run(e);
    }
};

// Detaching #b notifies element_detaching for #b. Deleting #a notifies element_dying for #a and
// the elements under it. For "it moves elsewhere", #b and its child #c land in #e, so "div *"
// finds d, then b and c, in document order.
TEST(tree_safety, handlers_told_of_a_detach_or_an_end_may_change_the_tree) {
    struct hook_case {
        const char* name;
        bool detach;  // else delete #a
        const char* acted_on;
        void (*meddle)(document&, element&);
        const char* after;  // what "div *" then finds
    };
    const hook_case cases[] = {
        {"a detached element deletes itself", true, "b",
         [](document& d, element& e) { d.destroy(&e); }, "d"},
        {"it deletes its parent", true, "b",
         [](document& d, element&) { d.destroy(d.by_id("a")->front()); }, ""},
        {"it moves elsewhere", true, "b",
         [](document& d, element& e) { d.insert(d.by_id("e")->front(), &e, 0); }, "d,b,c"},
        {"a dying element deletes a child not yet told", false, "a",
         [](document& d, element& a) { d.destroy(a.kids.back()); }, ""},
        {"it moves a child out", false, "a",
         [](document& d, element& a) { d.insert(d.by_id("e")->front(), a.kids.back(), 0); }, "d"},
        {"it deletes an element elsewhere", false, "a",
         [](document& d, element&) { d.destroy(d.by_id("e")->front()); }, ""},
        // A dying element stays where it is, and dies once.
        {"it deletes itself again", false, "a", [](document& d, element& e) { d.destroy(&e); }, ""},
        {"a dying child detaches itself", false, "b", [](document& d, element& e) { d.detach(&e); }, ""},
        {"it moves itself out", false, "b",
         [](document& d, element& e) { EXPECT_FALSE(d.insert(d.by_id("e")->front(), &e, 0)); }, ""},
        {"it deletes its child", false, "b", [](document& d, element& e) { d.destroy(e.kids[0]); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        meddling_hooks hooks;
        page p("<div id=a><p id=b><i id=c></i></p><p id=d></p></div><div id=e></div>");
        p.doc.hooks = &hooks;
        auto meddle = c.meddle;
        // slot is whichever hook the case meddles through; the lambda uses the page by reference.
        auto& slot = c.detach ? hooks.on_detach : hooks.on_dying;
        hooks.target = c.acted_on;
        slot = [&](element& e) { meddle(p.doc, e); };
        if (c.detach) p.doc.detach(p.id("b"));
        else p.doc.destroy(p.id("a"));
        EXPECT_FALSE(slot);  // the hook ran
        EXPECT_EQ(tree_fault(p.doc), "");
        // Every element still reachable from the document must be alive, whatever the hook
        // removed.
        p.doc.each_element([](element* e) { EXPECT_FALSE(e->dead); });
        EXPECT_EQ(p.select("div *"), c.after);
        // Cleared so that the page's teardown at the end of the iteration runs none of these
        // hooks.
        p.doc.hooks = nullptr;
    }
}

// Loading #outer ends #old. Its dying hook loads #inner, and #inner is then ended by the outer
// load, so only #outer remains and the deaths come in that order.
TEST(tree_safety, a_page_loaded_while_the_old_one_ends_ends_in_turn) {
    meddling_hooks hooks;
    page p("<div id=old></div>");
    p.doc.hooks = &hooks;
    hooks.target = "old";
    hooks.on_dying = [&](element&) { load_page(p.doc, "<p id=inner></p>", "", {}); };
    load_page(p.doc, "<p id=outer></p>", "", {});
    EXPECT_EQ(p.select("p"), "outer");
    EXPECT_EQ(hooks.died, (std::vector<std::string>{"old", "inner"}));
    p.doc.hooks = nullptr;
}

// set_text ends #b, whose hook deletes #a, the very element receiving the text. The new text must
// not be added to the dead #a. use and unuse bracket the reads of #a after its deletion.
TEST(tree_safety, new_text_stays_out_of_an_element_its_old_content_ended) {
    meddling_hooks hooks;
    page p("<div id=a><p id=b></p></div>");
    p.doc.hooks = &hooks;
    element* a = p.id("a");
    document::use(a);
    hooks.target = "b";
    hooks.on_dying = [&](element&) { p.doc.destroy(a); };
    set_text(p.doc, a, "new");
    EXPECT_TRUE(a->dead);
    EXPECT_TRUE(a->nodes.empty());
    p.doc.hooks = nullptr;
    document::unuse(a);
}

// Fetching x.css deletes #a, which holds the link itself. The load must still go on to y.css, and
// the rules already fetched from x.css still apply.
TEST(tree_safety, a_host_that_deletes_elements_while_it_fetches_a_sheet) {
    page p("<p id=p></p>");
    p.files = {{"x.css", "p { color: blue }"}, {"y.css", "p { margin-left: 3px }"}};
    std::vector<std::string> asked;
    load_page(p.doc,
              "<div id=a><link rel=stylesheet href=x.css><style>p { color: red }</style></div>"
              "<link rel=stylesheet href=y.css><p id=p></p>",
              "", [&](const std::string& url) -> std::optional<std::string> {
                  asked.push_back(url);
                  if (url == "x.css") p.doc.destroy(p.id("a"));
                  return p.files[url];
              });
    EXPECT_EQ(asked, (std::vector<std::string>{"x.css", "y.css"}));
    EXPECT_EQ(tree_fault(p.doc), "");
    EXPECT_EQ(p.style("p", property::color), "blue");  // the <style> went with #a
    EXPECT_EQ(p.style("p", property::margin_left), "3px");
}

TEST(tree_safety, the_root_stays_out_of_loose_elements_of_its_own_document) {
    page p("<div id=a><b></b></div>");
    element* root = p.root();
    element* copy = p.doc.clone(root);
    element* made = p.doc.create_element("span");
    // 0 and 0x7FFFFFFF place the child first and last. Either way the root would end up under a
    // loose element, so both inserts fail and the root stays parentless.
    EXPECT_FALSE(p.doc.insert(copy, root, 0));
    EXPECT_FALSE(p.doc.insert(made, root, 0x7FFFFFFF));
    EXPECT_EQ(root->parent, nullptr);
    p.doc.destroy(copy);
    p.doc.destroy(made);
    EXPECT_EQ(p.root(), root);
    EXPECT_FALSE(root->dead);
    EXPECT_EQ(tree_fault(p.doc), "");
    EXPECT_EQ(p.select("#a"), "a");
}

// A list of n items; the comparator sees only handles of the sorted range.
struct sorted_list {
    // The list starts with a text node and #first. Each item is appended with an attribute n, and
    // a text node follows items 0, 7, 14 and so on, so text sits among the elements the sort
    // moves.
    page p{"<ul id=l>text<li id=first></li></ul>"};
    element* list = p.id("l");
    std::set<element*> range;
    bool stranger = false;
    explicit sorted_list(int n) {
        for (int i = 0; i < n; ++i) {
            element* li = p.doc.create_element("li");
            li->set_attribute("n", std::to_string(i));
            p.doc.insert(list, li, 0x7FFFFFFF);
            if (i % 7 == 0) p.doc.insert_before_node(list, p.doc.create_text("t"), list->nodes.size());
            range.insert(li);
        }
    }
    bool sort(const std::function<int(element*, element*)>& cmp) {
        // Starting at 1 keeps #first out of the range sorted.
        return p.doc.sort(list, 1, list->kids.size(), [&](element* a, element* b) {
            // Once any handle outside the range is seen, stranger stays set and every later answer
            // is 0.
            if (!range.count(a) || !range.count(b)) stranger = true;
            return stranger ? 0 : cmp(a, b);
        });
    }
};

TEST(tree_safety, sorting_with_an_inconsistent_comparator_stays_in_the_range) {
    // A fixed seed makes the "random" comparator give the same answers on every run.
    std::mt19937 rng(7);
    int calls = 0;
    const std::pair<const char*, std::function<int(element*, element*)>> comparators[] = {
        {"random", [&](element*, element*) { return static_cast<int>(rng() % 3) - 1; }},
        {"after, before, after, ...", [&](element*, element*) { return ++calls % 2 ? 1 : -1; }},
        {"always before", [](element*, element*) { return -1; }},
        {"always after", [](element*, element*) { return 1; }},
        {"before unless it is itself", [](element* a, element* b) { return a == b ? 0 : -1; }},
    };
    for (const auto& [name, cmp] : comparators) {
        for (int n : {2, 7, 20, 300}) {
            SCOPED_TRACE(std::string(name) + ", " + std::to_string(n) + " items");
            sorted_list s(n);
            // The sort must finish (return true) even when the comparator contradicts itself.
            for (int round = 0; round < 20; ++round) EXPECT_TRUE(s.sort(cmp));
            EXPECT_FALSE(s.stranger);
            EXPECT_EQ(tree_fault(s.p.doc), "");
            EXPECT_EQ(s.list->kids.front(), s.p.id("first"));
            // Comparing as sets shows that no item was lost, added or duplicated, whatever order
            // the items ended in.
            EXPECT_EQ(std::set<element*>(s.list->kids.begin() + 1, s.list->kids.end()), s.range);
        }
    }
}

TEST(tree_safety, a_comparator_that_changes_the_tree_leaves_the_order_as_it_was) {
    const std::pair<const char*, std::function<void(document&, element*, element*)>> changes[] = {
        {"deletes an item", [](document& d, element* a, element*) { d.destroy(a); }},
        {"detaches an item", [](document& d, element* a, element*) { d.detach(a); }},
        {"adds an item",
         [](document& d, element*, element*) { d.insert(d.by_id("l")->front(), d.create_element("li"), 0x7FFFFFFF); }},
        {"deletes the list", [](document& d, element*, element*) { d.destroy(d.by_id("l")->front()); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.first);
        const auto& change = c.second;
        sorted_list s(50);
        // Held so that s.list can still be read after the "deletes the list" case destroys it.
        document::use(s.list);
        int calls = 0;
        EXPECT_FALSE(s.sort([&](element* a, element* b) {
            // The comparator answers 1 when a comes before b, so it asks for the reverse of the
            // current order and a completed sort would move items.
            int order = a->index < b->index ? 1 : -1;  // backwards
            // The change happens on the tenth comparison, in the middle of the sort, and the sort
            // must then report false.
            if (++calls == 10) change(s.p.doc, a, b);
            return order;
        }));
        EXPECT_EQ(tree_fault(s.p.doc), "");
        // The list is dead only in the case that deletes it. Its children are then not checked.
        if (!s.list->dead) {
            // Nothing was reordered: the first item is still the first.
            EXPECT_EQ(s.list->kids.front(), s.p.id("first"));
        }
        document::unuse(s.list);
    }
}

}  // namespace
}  // namespace kvhtml::core::testing
