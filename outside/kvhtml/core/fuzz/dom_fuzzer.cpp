// The tree operations as the engine's call interface drives them, with
// handles the host keeps (some to deleted elements), and host code that
// changes the tree from inside: behaviours asked for during a restyle and
// comparators during a sort. After every step the trees must be sound.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "outside/kvhtml/core/html.hpp"
#include "outside/kvhtml/core/page.hpp"
#include "outside/kvhtml/core/selector.hpp"
#include "outside/kvhtml/core/style.hpp"
#include "outside/kvhtml/core/tree_check.hpp"
#include "outside/kvhtml/core/fuzz/fuzz_input.hpp"

using namespace kvhtml::core;
using kvhtml::core::fuzzing::fuzz_input;

namespace {

const char page_markup[] =
    "<style>.b { behavior: b } li:first-child { behavior: first } li + li { behavior: next }"
    " [key] { behavior: value } p:checked { behavior: checked; color: red } ul > li:nth-child(2n) { color: blue }</style>"
    "<div id=top class=b><ul id=list><li id=one>1</li><li class=b>2</li><li key=k>3</li></ul>"
    "<p id=p>text<b>bold</b></p><section><div><span class=b></span></div></section></div>";

const char* const tags[] = {"div", "li", "p", "span", "ul", "b", "input", "br", "style"};
const char* const markups[] = {"<li class=b>x</li><li>y</li>", "<p><b>t</b></p>", "text &amp; more", "<br><hr>",
                               "<div class=b><div class=b></div></div>", "<li key=z>", "", "<ul><li><li></ul>"};
const char* const selectors[] = {"*", "li", ".b", "#one", "ul > li + li", "div p", ":root > *", "li:nth-child(odd)",
                                 ":not(.b)", "[key]", ":empty", "p:checked"};
const char* const properties[] = {"color", "display", "margin", "behavior", "width"};
const char* const values[] = {"red", "none", "block", "1px 2px", "b", "next first", "auto", "inherit"};

void require(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "broken: %s\n", what.c_str());
        std::abort();
    }
}

bool live(const element* e) { return e && !e->dead && e->doc; }

// Each element dies once, while it is still whole; the host hears of it,
// and of elements detached, and may change the tree right then (its
// handlers are told of their end).
struct host_hooks : document_hooks {
    std::function<void(element*)> host_code;
    void element_dying(element& e) override {
        require(!e.dead, "an element died twice");
        if (host_code) host_code(&e);
    }
    void element_detaching(element& e) override {
        if (host_code) host_code(&e);
    }
};

class session {
public:
    explicit session(fuzz_input& in) : in_(in) {
        doc_.hooks = &hooks_;
        made_.hooks = &hooks_;
        hooks_.host_code = [this](element* e) {
            if (in_.chance(24)) host_code(e);
        };
        load_page(doc_, page_markup, "", {});
        restyle(false);
        doc_.each_element([&](element* e) { keep(e); });
    }

    ~session() {
        // The host lets go of its handles after the documents' end, as a
        // program that closes its window first does; the shells are freed.
        hooks_.host_code = nullptr;
        doc_.clear();
        made_.clear();
        for (element* e : handles_) document::unuse(e);
    }

    void run() {
        for (int steps = 0; steps < 250 && !in_.empty(); ++steps) {
            step();
            check();
        }
    }

private:
    element* pick() {
        if (handles_.empty()) return nullptr;
        element* e = handles_[in_.below(handles_.size())];
        return live(e) ? e : nullptr;
    }
    void keep(element* e) {
        if (!e || handles_.size() >= 4096) return;
        document::use(e);
        handles_.push_back(e);
    }

    void restyle(bool changed_only) {
        doc_.styles->restyle(doc_, [&](element& e, const std::string&) { host_code(&e); }, changed_only);
    }

    // What a behaviour or a comparator does when the host is asked.
    void host_code(element* asked) {
        if (nesting_ >= 3 || in_.empty()) return;
        ++nesting_;
        switch (in_.below(6)) {
        case 0: destroy(asked); break;
        case 1:
            if (asked && asked->parent) destroy(asked->parent);
            break;
        case 2:
            if (asked && asked->parent && asked->parent->parent) destroy(asked->parent->parent);
            break;
        case 3: step(); break;
        case 4:
            if (asked && live(asked)) asked->doc->detach(asked);
            break;
        default: break;
        }
        --nesting_;
    }

    void destroy(element* e) {
        if (!live(e)) return;
        held_element hold(e);  // as KvhtmlDeleteElement holds it
        e->doc->destroy(e);
    }

    // A chain of new elements, built from the bottom as a host's inserts
    // would. Deeper than any parsed page, but kept small enough that the
    // checks after every step stay quick.
    void deep_chain() {
        element* parent = pick();
        if (!parent || chained_ > 6000) return;
        size_t levels = 1 + in_.below(1000);
        chained_ += levels;
        element* top = nullptr;
        for (size_t i = 0; i < levels; ++i) {
            element* e = parent->doc->create_element(i % 3 ? "div" : "li");
            if (i % 7 == 0) e->set_attribute("class", "b");
            if (top) parent->doc->insert(e, top, 0x7FFFFFFF);
            top = e;
        }
        if (!parent->doc->insert(parent, top, in_.below(4))) parent->doc->destroy(top);
    }

    void step() {
        switch (in_.below(20)) {
        case 0: keep((in_.chance(128) ? doc_ : made_).create_element(in_.one_of(tags))); break;
        case 1: {
            element* child = pick();
            element* parent = pick();
            if (child && parent) parent->doc->insert(parent, child, in_.chance(64) ? 0x7FFFFFFF : in_.below(5));
            break;
        }
        case 2:
            if (element* e = pick()) e->doc->detach(e);
            break;
        case 3: destroy(pick()); break;
        case 4:
            if (element* e = pick()) keep(e->doc->clone(e));
            break;
        case 5:
            if (element* e = pick()) {
                size_t first = in_.below(4), last = first + in_.below(8);
                e->doc->sort(e, first, last, [&](element* a, element*) {
                    if (in_.chance(16)) host_code(a);
                    return static_cast<int>(in_.below(3)) - 1;
                });
            }
            break;
        case 6:
            if (element* e = pick()) set_html(*e->doc, e, in_.one_of(markups), static_cast<int>(in_.below(7)));
            break;
        case 7:
            if (element* e = pick()) set_text(*e->doc, e, in_.text(8));
            break;
        case 8:
            if (element* e = pick()) {
                static const char* const names[] = {"class", "id", "key", "style", "checked"};
                std::string name = in_.one_of(names);
                std::string value = name == "style" ? std::string("color: ") + in_.one_of(values) : in_.text(6);
                if (in_.chance(32)) e->remove_attribute(name);
                else e->set_attribute(name, value);
                e->doc->attributes_changed(e, name);
            }
            break;
        case 9:
            if (element* e = pick()) {
                // A new number now and then: the host's values come and go.
                std::string value = in_.chance(64) ? std::to_string(counter_++) + "px" : in_.one_of(values);
                e->style_overrides = {{in_.one_of(properties), value}};
                e->doc->mark_dirty(e);
            }
            break;
        case 10:
            if (element* e = pick()) {
                e->state ^= 1u << in_.below(15);
                e->doc->attributes_changed(e, "");
            }
            break;
        case 11: restyle(in_.chance(128)); break;
        case 12:
            // As KvhtmlGetStyleAttribute: a full flush, then the element if it survived.
            if (element* e = pick()) {
                held_element hold(e);
                document& d = *e->doc;
                if (&d == &doc_) restyle(false);
                else d.styles->restyle(d);
                if (live(e)) (void)e->doc->styles->specified(*e->doc, e, in_.one_of(properties));
                (void)is_visible(e);
            }
            break;
        case 13:
            if (!handles_.empty()) {
                // Out of the table first: the end of a loose element runs host code.
                size_t i = in_.below(handles_.size());
                element* e = handles_[i];
                handles_.erase(handles_.begin() + static_cast<std::ptrdiff_t>(i));
                document::unuse(e);
            }
            break;
        case 14:
            if (element* e = pick()) {
                std::vector<element*> found;
                select_all(*e->doc, e, *compiled_selector(in_.one_of(selectors)), found);
                for (size_t i = 0; i < found.size() && i < 4; ++i) keep(found[i]);
            }
            break;
        case 15:
            if (element* e = pick()) {
                (void)to_html(*e, in_.chance(128));
                (void)e->inner_text();
            }
            break;
        case 16: deep_chain(); break;
        case 17:
            if (in_.chance(32)) {
                load_page(doc_, page_markup, "", {});
                keep(doc_.root());
            }
            break;
        case 18:
            if (element* e = pick()) keep(e->parent);
            break;
        default:
            if (element* e = pick(); e && e->child_count()) keep(e->child(in_.below(e->child_count())));
            break;
        }
    }

    void check() {
        for (const document* d : {&doc_, &made_}) {
            std::string fault = tree_fault(*d);
            require(fault.empty(), fault);
        }
        std::set<element*> tops;  // of the loose trees the handles are in
        for (element* e : handles_) {
            if (e->dead) {
                require(!e->parent, "a dead shell has a parent");
                require(e->kids.empty() && e->nodes.empty(), "a dead shell has children");
                require(!e->doc, "a dead shell has a document");
                continue;
            }
            require(e->doc == &doc_ || e->doc == &made_, "a live element without its document");
            element* top = e;
            while (top->parent) top = top->parent;
            if (top != e->doc->root()) tops.insert(top);
        }
        for (element* top : tops) {
            std::string fault = subtree_fault(*top->doc, top);
            require(fault.empty(), fault);
        }
    }

    fuzz_input& in_;
    host_hooks hooks_;
    document doc_;
    document made_;  // where new elements are made, as KvhtmlCreateElement does
    std::vector<element*> handles_;
    int nesting_ = 0;
    int counter_ = 0;
    size_t chained_ = 0;  // elements the chains made
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    fuzz_input in(data, size);
    session s(in);
    s.run();
    return 0;
}
