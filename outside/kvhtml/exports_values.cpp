// Values: the record functions, and the value of a control element.
#include "outside/kvhtml/core/page.hpp"
#include "outside/kvhtml/core/text.hpp"
#include "outside/kvhtml/core/value.hpp"
#include "outside/kvhtml/guard.hpp"

using namespace kvhtml;
using namespace kvhtml::engine;

namespace {

// A VALUE is read as a value_record through a cast; no conversion happens.
core::value_record* rec(VALUE* v) { return reinterpret_cast<core::value_record*>(v); }
const core::value_record* rec(const VALUE* v) { return reinterpret_cast<const core::value_record*>(v); }

// The type is compared without regard to case, but the tag must be exactly "input".
bool is_toggle(const element* e) {
    const std::string* type = e->attribute("type");
    return e->tag == "input" && type && (core::iequals(*type, "checkbox") || core::iequals(*type, "radio"));
}

// The chosen option of a select-like element: current, checked or
// marked selected in the page.
element* chosen_option(element* e) {
    // This is a pre-order search. The first option with the current or checked state wins at once;
    // otherwise the first with a selected attribute. With A marked selected and B checked, B is
    // chosen.
    std::vector<element*> stack(e->kids.rbegin(), e->kids.rend());
    element* marked = nullptr;
    while (!stack.empty()) {
        element* x = stack.back();
        stack.pop_back();
        if (x->tag == "option") {
            if (x->state & (core::state_current | core::state_checked)) return x;
            if (!marked && x->attribute("selected")) marked = x;
        }
        for (auto it = x->kids.rbegin(); it != x->kids.rend(); ++it) stack.push_back(*it);
    }
    return marked;
}

std::u16string text16(const std::string& utf8) { return core::utf8_to_utf16(utf8); }

}  // namespace

extern "C" {

KVHTML_RESULT KVCALL KvhtmlControlGetValue(HELEMENT he, VALUE* value) {
    return on_element(he, [&](element& e) -> KVHTML_RESULT {
        if (!value) return KVHTML_INVALID_PARAMETER;
        core::value_record* v = rec(value);
        // Toggles give a bool and a select gives its option. Textarea or no value attribute gives
        // the inner text, and anything else gives the value attribute.
        if (is_toggle(&e)) {
            core::value_set_bool(v, (e.state & core::state_checked) != 0);
        } else if (e.tag == "select") {
            element* o = chosen_option(&e);
            if (!o) {
                core::value_clear(v);
                // The record is cleared, then typed null explicitly, when no option is chosen.
                v->type = core::value_null;
            } else {
                const std::string* a = o->attribute("value");
                // An option without a value attribute yields its inner text.
                core::value_set_string(v, text16(a ? *a : o->inner_text()));
            }
        } else if (e.tag == "textarea" || !e.attribute("value")) {
            core::value_set_string(v, text16(e.inner_text()));
        } else {
            core::value_set_string(v, text16(*e.attribute("value")));
        }
        return KVHTML_OK;
    });
}

KVHTML_RESULT KVCALL KvhtmlControlSetValue(HELEMENT he, const VALUE* value) {
    return on_element(he, [&](element& e) -> KVHTML_RESULT {
        if (!value) return KVHTML_INVALID_PARAMETER;
        const core::value_record* v = rec(value);
        if (is_toggle(&e)) {
            // Only the checked bit moves; the other state bits stay.
            if (core::value_as_bool(*v)) e.state |= core::state_checked;
            else e.state &= ~core::state_checked;
            e.doc->attributes_changed(&e, "");
        } else if (e.tag == "input" || e.attribute("value")) {
            e.set_attribute("value", core::utf16_to_utf8(core::value_text(*v)));
            e.doc->attributes_changed(&e, "value");
        } else {
            // Undefined and null become empty text rather than their text form.
            std::u16string t = v->type == core::value_undefined || v->type == core::value_null ? std::u16string()
                                                                                                : core::value_text(*v);
            core::set_text(*e.doc, &e, core::utf16_to_utf8(t));
        }
        flush_of(&e);
        return KVHTML_OK;
    });
}

// The record calls answer with the record codes; a failure inside is a
// bad parameter as far as the host can tell.
UINT KVCALL ValueInit(VALUE* value) {
    // The first argument is the code returned if the guard catches a failure.
    return guarded<UINT>(HV_BAD_PARAMETER, [&]() -> UINT {
        if (!value) return HV_BAD_PARAMETER;
        core::value_init(rec(value));
        return HV_OK;
    });
}

UINT KVCALL ValueClear(VALUE* value) {
    return guarded<UINT>(HV_BAD_PARAMETER, [&]() -> UINT {
        if (!value) return HV_BAD_PARAMETER;
        core::value_clear(rec(value));
        return HV_OK;
    });
}

UINT KVCALL ValueCopy(VALUE* dst, const VALUE* src) {
    // Pointers go straight to value_copy, which returns its own record code.
    return guarded<UINT>(HV_BAD_PARAMETER, [&] { return core::value_copy(rec(dst), rec(src)); });
}

UINT KVCALL ValueToString(VALUE* value, UINT) {
    return guarded<UINT>(HV_BAD_PARAMETER, [&] { return core::value_to_string(rec(value)); });
}

UINT KVCALL ValueStringData(const VALUE* value, LPCWSTR* chars, UINT* length) {
    return guarded<UINT>(HV_BAD_PARAMETER, [&]() -> UINT {
        const char16_t* c = nullptr;
        std::uint32_t n = 0;
        // A null chars pointer passes null through. length is optional and written only on
        // success.
        UINT r = core::value_string_data(rec(value), chars ? &c : nullptr, &n);
        if (r == HV_OK) {
            *chars = reinterpret_cast<LPCWSTR>(c);
            if (length) *length = n;
        }
        return r;
    });
}

UINT KVCALL ValueStringDataSet(VALUE* value, LPCWSTR chars, UINT length, UINT units) {
    return guarded<UINT>(HV_BAD_PARAMETER, [&] {
        // length and units pass through unchanged, for value_string_data_set to interpret.
        return core::value_string_data_set(rec(value), reinterpret_cast<const char16_t*>(chars), length, units);
    });
}

}  // extern "C"
