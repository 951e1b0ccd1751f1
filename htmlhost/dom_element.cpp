/*
 * Wraps the engine's element handles and DOM calls in an element type that holds a counted use of
 * its handle. The constructor takes the use with Kvhtml_UseElement, and the destructor or a
 * move-assignment gives it back. Each engine call goes through checked_handle and check, so an
 * empty element or a failing result becomes an exception. Text and markup come back through engine
 * callbacks that copy into a local string passed as the callback parameter. Selection and sort
 * hand C++ callables to the engine through a small context struct, so exceptions stay on this
 * side. attribute_accessor maps names beginning with '-' to style attributes.
 */
#include "htmlhost/dom_element.hpp"

#include <cstdarg>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "htmlhost/engine_callback.hpp"

namespace kvhtml::dom {

namespace {

// Any result other than KVHTML_OK throws, naming the call and the numeric result. Callers that
// accept KVHTML_OK_NOT_HANDLED filter it out before calling this.
void check(KVHTML_RESULT r, const char* call) {
    if (r != KVHTML_OK) throw call_failed("%s failed with result %d", call, static_cast<int>(r));
}

// Copies exactly `length` characters into the std::wstring behind `param`, so the text need not be
// terminated; a failure is logged, not thrown.
void KVCALL take_wide(LPCWSTR text, UINT length, LPVOID param) {
    from_engine("dom::element", [&] { static_cast<std::wstring*>(param)->assign(text, length); });
}

}  // namespace

std::wstring attribute_accessor::get() const {
    // A '-' prefix names a style: "-color" reads the style "color" and falls back to the attribute
    // "color" when the style is absent or empty.
    if (!name_.empty() && name_[0] == '-') {
        std::wstring v;
        if (element_.get_style_attribute(name_.c_str() + 1, v) && !v.empty()) return v;
        return element_.get_attribute(name_.c_str() + 1);
    }
    return element_.get_attribute(name_.c_str());
}

attribute_accessor& attribute_accessor::operator=(const std::wstring& value) { return *this = value.c_str(); }

attribute_accessor& attribute_accessor::operator=(const wchar_t* value) {
    // Writes go only to the style for '-' names, with no attribute fallback as in get.
    if (!name_.empty() && name_[0] == '-') element_.set_style_attribute(name_.c_str() + 1, value);
    else element_.set_attribute(name_.c_str(), value);
    return *this;
}

element::element(HELEMENT he) {
    // he_ is set only when the engine grants the use, so every held handle is matched by exactly
    // one Kvhtml_UnuseElement.
    if (he && Kvhtml_UseElement(he) == KVHTML_OK) he_ = he;
}

element::element(HELEMENT he, checked_t) : element(he) {
    // The checked form turns a null or refused handle into an exception at construction.
    if (!he_) throw std::runtime_error("attempt to access non existing dom element");
}

// A copy takes its own use of the handle rather than sharing the other's.
element::element(const element& other) : element(other.he_) {}

// A move transfers the use without calling the engine and leaves the source empty.
element::element(element&& other) noexcept : he_(other.he_) { other.he_ = nullptr; }

element& element::operator=(const element& other) {
    if (this != &other) {
        // The new use is taken before the old one is released in the move-assignment.
        element copy(other);
        *this = std::move(copy);
    }
    return *this;
}

element& element::operator=(element&& other) noexcept {
    if (this != &other) {
        if (he_) Kvhtml_UnuseElement(he_);
        he_ = other.he_;
        other.he_ = nullptr;
    }
    return *this;
}

element::~element() {
    if (he_) Kvhtml_UnuseElement(he_);
}

// Every engine call goes through here, so calling a method on an empty element throws instead of
// passing null to the engine.
HELEMENT element::checked_handle() const {
    if (!he_) throw std::runtime_error("attempt to access non existing dom element");
    return he_;
}

element element::find_first(const char* selector_format, ...) const {
    char selector[2048];
    va_list args;
    va_start(args, selector_format);
    // vsnprintf returns the full length it needed. A 2100-character selector gives n = 2100, which
    // is at least 2048, so it is refused.
    int n = std::vsnprintf(selector, sizeof selector, selector_format, args);
    va_end(args);
    // A selector longer than the buffer would be searched cut, and could
    // find the wrong element: refuse it instead.
    if (n < 0 || n >= static_cast<int>(sizeof selector))
        throw std::runtime_error(std::string("selector does not fit in 2048 bytes: ") + selector_format);
    HELEMENT found = nullptr;
    KVHTML_RESULT r = KvhtmlSelectElements(
        checked_handle(), selector,
        [](HELEMENT he, LPVOID param) -> BOOL {
            *static_cast<HELEMENT*>(param) = he;
            // Returning TRUE stops the walk, so found holds the first match only.
            return TRUE;
        },
        &found);
    // Both an engine error and no match throw. The match is wrapped without the checked form and
    // takes its own use.
    if (r != KVHTML_OK || !found) throw std::runtime_error(std::string("Unable to find element using: ") + selector);
    return element(found);
}

// The callback returns true to stop the walk early.
void element::find_all(const char* selector, const std::function<bool(const element&)>& callback) const {
    // An exception must not cross the engine: it stops the walk and is
    // raised again here.
    struct context {
        const std::function<bool(const element&)>* callback;
        std::exception_ptr failure;
    } c{&callback, nullptr};
    KVHTML_RESULT r = KvhtmlSelectElements(checked_handle(), selector,
                                           [](HELEMENT he, LPVOID param) -> BOOL {
                                               auto* ctx = static_cast<context*>(param);
                                               try {
                                                   return (*ctx->callback)(element(he)) ? TRUE : FALSE;
                                               } catch (...) {
                                                   ctx->failure = std::current_exception();
                                                   return TRUE;
                                               }
                                           },
                                           &c);
    // The callback's own exception is raised ahead of the engine's result, so the caller sees the
    // original failure.
    if (c.failure) std::rethrow_exception(c.failure);
    check(r, "KvhtmlSelectElements");
}

std::wstring element::get_attribute(const char* name) const {
    std::wstring v;
    KVHTML_RESULT r = KvhtmlGetAttributeByName(checked_handle(), name, take_wide, &v);
    // KVHTML_OK_NOT_HANDLED counts as success and returns whatever was received, which is empty if
    // nothing was.
    if (r != KVHTML_OK && r != KVHTML_OK_NOT_HANDLED) check(r, "KvhtmlGetAttributeByName");
    return v;
}

void element::set_attribute(const char* name, const wchar_t* value) const {
    check(KvhtmlSetAttributeByName(checked_handle(), name, value), "KvhtmlSetAttributeByName");
}

bool element::get_style_attribute(const char* name, std::wstring& value) const {
    value.clear();
    // Unlike the other getters this never throws on an engine result; any failure returns false
    // with value cleared.
    return KvhtmlGetStyleAttribute(checked_handle(), name, take_wide, &value) == KVHTML_OK;
}

void element::set_style_attribute(const char* name, const wchar_t* value) const {
    check(KvhtmlSetStyleAttribute(checked_handle(), name, value), "KvhtmlSetStyleAttribute");
}

void element::set_text(const wchar_t* text) const {
    // A null text is ignored rather than measured.
    if (!text) return;
    check(KvhtmlSetElementInnerText16(checked_handle(), text, static_cast<UINT>(wcslen(text))),
          "KvhtmlSetElementInnerText16");
}

std::wstring element::get_text() const {
    std::wstring v;
    check(KvhtmlGetElementInnerText16(checked_handle(), take_wide, &v), "KvhtmlGetElementInnerText16");
    return v;
}

void element::set_html(const std::string& utf8) const {
    // The markup is passed as UTF-8 bytes with its size, and replaces the element's content.
    check(KvhtmlSetElementHtml(checked_handle(), reinterpret_cast<const BYTE*>(utf8.data()),
                               static_cast<UINT>(utf8.size()), KVHTML_SIH_REPLACE_CONTENT),
          "KvhtmlSetElementHtml");
}

std::string element::get_html(bool outer) const {
    std::string out;
    check(KvhtmlGetElementHtml(checked_handle(), outer ? TRUE : FALSE,
                               [](const BYTE* b, UINT n, LPVOID p) {
                                   from_engine("dom::element::get_html", [&] {
                                       static_cast<std::string*>(p)->assign(reinterpret_cast<const char*>(b), n);
                                   });
                               },
                               &out),
          "KvhtmlGetElementHtml");
    return out;
}

void element::set_state(UINT bits, bool on) const {
    // Turning on passes bits as the set mask and 0 as the clear mask; turning off passes them the
    // other way round.
    check(KvhtmlSetElementState(checked_handle(), on ? bits : 0, on ? 0 : bits, TRUE), "KvhtmlSetElementState");
}

UINT element::get_state() const {
    UINT state = 0;
    check(KvhtmlGetElementState(checked_handle(), &state), "KvhtmlGetElementState");
    return state;
}

VALUE element::get_value() const {
    VALUE v;
    // The VALUE is initialised before the engine fills it, and it is returned to the caller by
    // value.
    ValueInit(&v);
    check(KvhtmlControlGetValue(checked_handle(), &v), "KvhtmlControlGetValue");
    return v;
}

void element::set_value(const VALUE& value) const {
    check(KvhtmlControlSetValue(checked_handle(), &value), "KvhtmlControlSetValue");
}

// A default element is empty, so the event's source is the element itself.
void element::post_event(UINT code) const { post_event(code, element()); }

void element::post_event(UINT code, const element& source, UINT_PTR reason) const {
    HELEMENT self = checked_handle();
    check(KvhtmlPostEvent(self, code, source.is_valid() ? source.handle() : self, reason), "KvhtmlPostEvent");
}

VALUE element::call_method(const char* name, const VALUE* a1, const VALUE* a2, const VALUE* a3, const VALUE* a4,
                           const VALUE* a5, const VALUE* a6, const VALUE* a7, const VALUE* a8) const {
    VALUE argv[8];
    const VALUE* given[8] = {a1, a2, a3, a4, a5, a6, a7, a8};
    UINT argc = 0;
    // Arguments are taken in order up to the first null or undefined one. With a1 and a2 set and
    // a3 null, argc is 2 and a4 to a8 are ignored even if given.
    while (argc < 8 && given[argc] && given[argc]->t != T_UNDEFINED) {
        argv[argc] = *given[argc];  // borrowed for the call: no copy of shared strings needed
        ++argc;
    }
    // The named-call record is passed as the generic method record; dispatch in event_handler
    // checks KVHTML_NAMED_METHOD and casts it back.
    KVHTML_NAMED_CALL_PARAMS call{KVHTML_NAMED_METHOD, name, argc, argv, {}};
    ValueInit(&call.result);
    KVHTML_RESULT r = KvhtmlCallBehaviorMethod(checked_handle(), reinterpret_cast<KVHTML_METHOD_PARAMS*>(&call));
    // When no behaviour handles the call, the result comes back as ValueInit left it unless the
    // engine wrote to it.
    if (r != KVHTML_OK && r != KVHTML_OK_NOT_HANDLED) check(r, "KvhtmlCallBehaviorMethod");
    return call.result;
}

element element::parent() const {
    HELEMENT p = nullptr;
    check(KvhtmlGetParentElement(checked_handle(), &p), "KvhtmlGetParentElement");
    // The checked form makes a missing parent throw instead of yielding an empty element.
    return element(p, checked);
}

element element::child(UINT index) const {
    HELEMENT c = nullptr;
    check(KvhtmlGetNthChild(checked_handle(), index, &c), "KvhtmlGetNthChild");
    return element(c, checked);
}

UINT element::children_count() const {
    UINT n = 0;
    check(KvhtmlGetChildrenCount(checked_handle(), &n), "KvhtmlGetChildrenCount");
    return n;
}

UINT element::index() const {
    UINT i = 0;
    check(KvhtmlGetElementIndex(checked_handle(), &i), "KvhtmlGetElementIndex");
    return i;
}

std::string element::type() const {
    std::string t;
    check(KvhtmlGetElementType(checked_handle(),
                               [](LPCSTR s, UINT n, LPVOID p) {
                                   from_engine("dom::element::type",
                                               [&] { static_cast<std::string*>(p)->assign(s, n); });
                               },
                               &t),
          "KvhtmlGetElementType");
    return t;
}

UINT element::uid() const {
    UINT u = 0;
    check(KvhtmlGetElementUID(checked_handle(), &u), "KvhtmlGetElementUID");
    return u;
}

void element::insert(const element& child, UINT index) const {
    // The child's handle goes first and this element is the parent; index is the position among
    // its children.
    check(KvhtmlInsertElement(child.checked_handle(), checked_handle(), index), "KvhtmlInsertElement");
}

void element::remove() const { check(KvhtmlDeleteElement(checked_handle()), "KvhtmlDeleteElement"); }

element element::clone() const {
    HELEMENT c = nullptr;
    check(KvhtmlCloneElement(checked_handle(), &c), "KvhtmlCloneElement");
    return element(c, checked);
}

// Turns the less-than predicate into a three-way result: -1 when less(x, y), 1 when less(y, x),
// and 0 otherwise.
void element::sort(UINT first, UINT last, const std::function<bool(const element&, const element&)>& less) const {
    struct context {
        const std::function<bool(const element&, const element&)>* less;
    } c{&less};
    check(KvhtmlSortElements(checked_handle(), first, last,
                             [](HELEMENT a, HELEMENT b, LPVOID param) -> INT {
                                 // A failing comparison orders the two as equal.
                                 return from_engine("dom::element::sort", 0, [&] {
                                     auto& f = *static_cast<context*>(param)->less;
                                     element x(a), y(b);
                                     if (f(x, y)) return -1;
                                     if (f(y, x)) return 1;
                                     return 0;
                                 });
                             },
                             &c),
          "KvhtmlSortElements");
}

void element::update() const { check(KvhtmlUpdateElement(checked_handle(), FALSE), "KvhtmlUpdateElement"); }

}  // namespace kvhtml::dom
