// The core keeps its own copies of the interface's constants (it sees no
// Windows header); here, where both are visible, each copy is held to the
// one definition in bindings/kvhtml.h.
#include "bindings/kvhtml.h"
#include "outside/kvhtml/core/dom.hpp"
#include "outside/kvhtml/core/page.hpp"
#include "outside/kvhtml/core/value.hpp"

namespace kvhtml::core {
namespace {

// The two sides are enums of their own: compared as numbers.
template <class A, class B>
constexpr bool same(A a, B b) {
    return static_cast<long long>(a) == static_cast<long long>(b);
}

}  // namespace

static_assert(same(state_hover, KVHTML_STATE_HOVER));
static_assert(same(state_active, KVHTML_STATE_ACTIVE));
static_assert(same(state_focus, KVHTML_STATE_FOCUS));
static_assert(same(state_visited, KVHTML_STATE_VISITED));
static_assert(same(state_current, KVHTML_STATE_CURRENT));
static_assert(same(state_checked, KVHTML_STATE_CHECKED));
static_assert(same(state_disabled, KVHTML_STATE_DISABLED));
static_assert(same(state_expanded, KVHTML_STATE_EXPANDED));
static_assert(same(state_collapsed, KVHTML_STATE_COLLAPSED));
static_assert(same(state_anchor, KVHTML_STATE_ANCHOR));

static_assert(same(html_mode::replace_content, KVHTML_SIH_REPLACE_CONTENT));
static_assert(same(html_mode::insert_at_start, KVHTML_SIH_INSERT_AT_START));
static_assert(same(html_mode::append_at_end, KVHTML_SIH_APPEND_AFTER_LAST));
static_assert(same(html_mode::replace_element, KVHTML_SOH_REPLACE));
static_assert(same(html_mode::insert_before, KVHTML_SOH_INSERT_BEFORE));
static_assert(same(html_mode::insert_after, KVHTML_SOH_INSERT_AFTER));

static_assert(same(value_undefined, T_UNDEFINED));
static_assert(same(value_null, T_NULL));
static_assert(same(value_bool, T_BOOL));
static_assert(same(value_int, T_INT));
static_assert(same(value_float, T_FLOAT));
static_assert(same(value_string, T_STRING));
static_assert(same(value_ok, HV_OK));
static_assert(same(value_bad_parameter, HV_BAD_PARAMETER));
static_assert(same(value_incompatible_type, HV_INCOMPATIBLE_TYPE));
static_assert(sizeof(value_record) == sizeof(VALUE));

}  // namespace kvhtml::core
