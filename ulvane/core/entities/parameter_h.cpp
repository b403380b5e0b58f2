/*
 * Keeps a free parameter's raw value, scale, error and two ranges consistent through its setters,
 * and copies, saves and loads them. The raw value is what is stored, clamped and compared with the
 * limits; the scale comes in when a value or a limit is read. A limit setter checks first, then
 * stores, dispatches the state event and last moves the value into the new range, so a refused
 * call leaves the parameter as it was. Value writes by the setters end in announce_value, which
 * takes a revision before it dispatches, while set_scale and load take a revision without an
 * event.
 */
#include "ulvane/core/entities/parameter_h.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "ulvane/core/entities/number_text.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/base_part.h"

namespace ulvane::core::entities {

namespace {

// Below this magnitude a value gets the fixed initial limits [-1e-8, 1e-8].
constexpr double initial_limits_threshold = 0x1p-52;

// Equal bit for bit: NaN as NaN, -0 apart from 0.
bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// The active flag counts as well as the number, since get_min and get_max ignore the limit of an
// inactive user boundary.
bool same_limit(const abc_boundary_t<double>& a, const abc_boundary_t<double>& b) {
    return same_bits(a.limit, b.limit) && a.active == b.active;
}

// A NaN that stays NaN counts as unmoved, though it compares unequal to itself; a change between
// -0 and 0 is no move either. This keeps the hit flags of set_value down when a clamp changes
// nothing.
bool moved(double before, double after) { return before != after && !(std::isnan(before) && std::isnan(after)); }

// One physical limit alone passes every comparison of its setter when it is NaN, and would be stored.
void refuse_nan_physical_limit(double x, const char* side) {
    if (std::isnan(x)) throw_ulvane_exc(std::string("Physical ") + side + " limit must not be NaN");
}

}  // namespace

// Negative values get ordered limits too, because the half-width uses |v|: 4 gives [2, 6] and -4
// gives [-6, -2]. An infinite v makes one of the two limits NaN, inf - inf, and set_limits throws.
template <class P>
parameter_h<P>::parameter_h(std::string name, double v) : m_name(std::move(name)), m_value(v), m_reference_value(v) {
    if (std::fabs(v) > initial_limits_threshold)
        set_limits(v - std::fabs(v) * 0.5, v + std::fabs(v) * 0.5);
    else
        set_limits(-1e-8, 1e-8);
}

// Limits are copied as stored, without the checks and events of the setters. The revision is left
// out of the list and starts afresh. A new field that is saved has to be added here as well as in
// is_plain, save and load.
template <class P>
parameter_h<P>::parameter_h(const parameter_h& other)
    : abc_parameter_i<P>(other),
      m_name(other.m_name),
      m_value(other.m_value),
      m_reference_value(other.m_reference_value),
      m_error(other.m_error),
      m_user_min(other.m_user_min),
      m_user_max(other.m_user_max),
      m_physical_min(other.m_physical_min),
      m_physical_max(other.m_physical_max),
      m_hit_min(other.m_hit_min),
      m_hit_max(other.m_hit_max),
      m_scale(other.m_scale),
      m_factor(other.m_factor),
      m_fixed(other.m_fixed),
      m_flag(other.m_flag),
      m_text(other.m_text) {}

// Compares against a parameter built by the same constructor, so the rule for the initial limits
// stays in one place. A parameter made with 4 and later set to 5 is not plain: it still has limits
// [2, 6] and reference 4, where one made from 5 has [2.5, 7.5] and 5.
template <class P>
bool parameter_h<P>::is_plain() const {
    // The constructor refuses an infinite value, which no plain number gives.
    if (std::isinf(m_value)) return false;
    const parameter_h made("", m_value);
    return this->is_visible() == made.is_visible() && m_name == made.m_name &&
           same_bits(m_reference_value, made.m_reference_value) && same_bits(m_error, made.m_error) &&
           same_limit(m_user_min, made.m_user_min) && same_limit(m_user_max, made.m_user_max) &&
           same_limit(m_physical_min, made.m_physical_min) && same_limit(m_physical_max, made.m_physical_max) &&
           m_hit_min == made.m_hit_min && m_hit_max == made.m_hit_max && same_bits(m_scale, made.m_scale) &&
           same_bits(m_factor, made.m_factor) && m_fixed == made.m_fixed && m_flag == made.m_flag &&
           m_text == made.m_text;
}

// The caller owns the returned object.
template <class P>
parameter_h<P>* parameter_h<P>::clone() const {
    return new parameter_h(*this);
}

// The scale enters on reading: raw value 3 with scale 2 answers 6. The value setters take raw
// values, so passing this result back to set_value would apply the scale twice.
template <class P>
double parameter_h<P>::get_value() const {
    return m_scale * m_value;
}

template <class P>
double parameter_h<P>::get_raw_value() const {
    return m_value;
}

// Stores x as the raw value, clamped unless `unbounded`, and answers true even when a limit
// changed it; hit_min and hit_max tell whether that happened. Setting the present value again
// returns early, with no event and the hit flags of the earlier call kept. A NaN never equals the
// stored value, so it is written each time.
template <class P>
bool parameter_h<P>::set_value(double x, bool unbounded, bool silent) {
    // An exact comparison: a threshold would make values near zero impossible to set.
    if (m_value == x) return true;
    m_hit_min = m_hit_max = false;
    double c = x;
    if (!unbounded) {
        const auto apply = [&c](const abc_boundary_t<double>& boundary, bool& hit) {
            const double clamped = boundary.clamp(c);
            if (moved(c, clamped)) hit = true;
            c = clamped;
        };
        // The physical limits come last, so they have the final word over the user limits. With
        // user limits [2, 6] inside physical limits [0, 10], x = 8 becomes 6 at the first step,
        // which sets m_hit_max, and the later steps leave 6 alone.
        if (m_user_max.active) apply(m_user_max, m_hit_max);
        if (m_user_min.active) apply(m_user_min, m_hit_min);
        apply(m_physical_max, m_hit_max);
        apply(m_physical_min, m_hit_min);
    }
    m_value = c;
    announce_value(silent);
    return true;
}

// Bypasses the limits and the equality test: the value may end outside both ranges, the hit flags
// keep their state, and a write of the same value still counts as one.
template <class P>
void parameter_h<P>::set_raw_value(double x, bool silent) {
    m_value = x;
    announce_value(silent);
}

template <class P>
void parameter_h<P>::announce_value(bool silent) {
    // The revision is taken before the event, so a listener that reads it during the dispatch sees
    // the new one. A silent write takes it too, and can be noticed by revision alone.
    m_revision.note_write();
    if (!silent) this->dispatch(value_changed_event);
}

template <class P>
void parameter_h<P>::set_scale(double scale) {
    // The value is the raw value times the scale, and a new scale sends no event.
    if (scale != m_scale) m_revision.note_write();
    m_scale = scale;
}

template <class P>
double parameter_h<P>::get_scale() const {
    return m_scale;
}

// Together with set_fixed this keeps the error of a fixed parameter at 0. Releasing the parameter
// does not bring the earlier error back.
template <class P>
void parameter_h<P>::set_error(double error) {
    m_error = m_fixed ? 0.0 : error;
}

template <class P>
double parameter_h<P>::get_error() const {
    return m_error;
}

template <class P>
bool parameter_h<P>::is_fixed() const {
    return m_fixed;
}

template <class P>
void parameter_h<P>::set_fixed(bool fixed) {
    m_fixed = fixed;
    if (fixed) m_error = 0.0;
}

template <class P>
bool parameter_h<P>::get_flag() const {
    return m_flag;
}

template <class P>
void parameter_h<P>::set_flag(bool flag) {
    m_flag = flag;
}

template <class P>
double parameter_h<P>::get_factor() const {
    return m_factor;
}

template <class P>
void parameter_h<P>::set_factor(double factor) {
    m_factor = factor;
}

template <class P>
void parameter_h<P>::raise_value_to(double x) {
    // Written as a negation so that a NaN on either side leaves the value alone and sends no
    // event.
    if (!(x > m_value)) return;
    m_value = x;
    announce_value(false);
}

template <class P>
void parameter_h<P>::lower_value_to(double x) {
    if (!(x < m_value)) return;
    m_value = x;
    announce_value(false);
}

// Callers pass min < max, so at most one side can need a move. A NaN value fails the first test,
// reaches lower_value_to and stays NaN.
template <class P>
void parameter_h<P>::pull_value_into(double min, double max) {
    if (min > m_value)
        raise_value_to(min);
    else
        lower_value_to(max);
}

template <class P>
bool parameter_h<P>::set_min(double x) {
    // The negated comparisons in the limit setters make a NaN fail and throw. The user maximum
    // must stay strictly above x, but x may equal the physical minimum.
    if (!(x < m_user_max.limit))
        throw_ulvane_exc("Minimum limit " + fixed_text(x) + " must be less than maximum limit " +
                         fixed_text(m_user_max.limit));
    if (!(x >= m_physical_min.limit))
        throw_ulvane_exc("Minimum limit " + fixed_text(x) + " must be greater than or equal to physical minimum " +
                         fixed_text(m_physical_min.limit));
    m_user_min.store(x);
    // Listeners of this event see the new limit while the value may still lie outside it. With
    // value 4 and limits [2, 6], set_min(5) sends the state event at value 4, then the value event
    // at 5.
    this->dispatch(state_changed_event);
    raise_value_to(x);
    return true;
}

template <class P>
bool parameter_h<P>::set_max(double x) {
    if (!(x > m_user_min.limit))
        throw_ulvane_exc("Maximum limit " + fixed_text(x) + " must be greater than minimum limit " +
                         fixed_text(m_user_min.limit));
    if (!(x <= m_physical_max.limit))
        throw_ulvane_exc("Maximum limit " + fixed_text(x) + " must be less than or equal to physical maximum " +
                         fixed_text(m_physical_max.limit));
    m_user_max.store(x);
    this->dispatch(state_changed_event);
    lower_value_to(x);
    return true;
}

template <class P>
bool parameter_h<P>::set_limits(double min, double max) {
    // Both limits are judged as a pair before either is stored, so a range can jump past the old
    // one: from [2, 6] to [8, 9] works here, while set_min(8) would be refused against the old
    // maximum 6.
    if (!(min < max))
        throw_ulvane_exc("Minimum limit " + fixed_text(min) + " must be less than maximum limit " + fixed_text(max));
    if (!(min >= m_physical_min.limit && max <= m_physical_max.limit))
        throw_ulvane_exc("User boundaries [" + fixed_text(min) + ", " + fixed_text(max) +
                         "] must be within physical boundaries [" + fixed_text(m_physical_min.limit) + ", " +
                         fixed_text(m_physical_max.limit) + "]");
    // Runs before the value is pulled into the range, so the reference is the value the parameter
    // had without limits. Later calls with a user limit active keep that reference.
    if (!m_user_min.active && !m_user_max.active) m_reference_value = m_value;
    m_user_min.store(min);
    m_user_max.store(max);
    this->dispatch(state_changed_event);
    pull_value_into(min, max);
    return true;
}

template <class P>
double parameter_h<P>::get_min(bool scaled) const {
    // Without an active user minimum the answer is derived from the reference value and not from
    // the current one, so it does not drift as a fit moves the value. Reference 4 gives 2, and
    // get_max gives 6 in the same way.
    const double min = m_user_min.active ? m_user_min.limit : m_reference_value - std::fabs(m_reference_value) * 0.5;
    return scaled ? min * m_scale : min;
}

template <class P>
double parameter_h<P>::get_max(bool scaled) const {
    const double max = m_user_max.active ? m_user_max.limit : m_reference_value + std::fabs(m_reference_value) * 0.5;
    return scaled ? max * m_scale : max;
}

template <class P>
bool parameter_h<P>::is_independent() const {
    return true;
}

template <class P>
std::string parameter_h<P>::get_text() const {
    return m_text;
}

template <class P>
bool parameter_h<P>::set_physical_min(double x) {
    refuse_nan_physical_limit(x, "minimum");
    // Two kinds of refusal: a clash with the other physical limit answers false, a clash with the
    // user maximum throws. Neither has stored anything yet.
    if (x >= m_physical_max.limit) return false;
    // Pulling the user minimum up to x must not leave it at or above the user maximum.
    if (x >= m_user_max.limit)
        throw_ulvane_exc("Physical minimum limit " + fixed_text(x) + " must be less than maximum limit " +
                         fixed_text(m_user_max.limit));
    // Keeps the user range inside the physical one. With user limits [2, 6], a physical minimum of
    // 3 turns them into [3, 6]. Both changes share the one state event below.
    if (x > m_user_min.limit) m_user_min.store(x);
    m_physical_min.store(x);
    this->dispatch(state_changed_event);
    raise_value_to(x);
    return true;
}

template <class P>
bool parameter_h<P>::set_physical_max(double x) {
    refuse_nan_physical_limit(x, "maximum");
    // Mirrors set_physical_min: false against the physical minimum, an exception against the user
    // minimum, otherwise a user maximum above x is lowered to x.
    if (x <= m_physical_min.limit) return false;
    if (x <= m_user_min.limit)
        throw_ulvane_exc("Physical maximum limit " + fixed_text(x) + " must be greater than minimum limit " +
                         fixed_text(m_user_min.limit));
    if (x < m_user_max.limit) m_user_max.store(x);
    m_physical_max.store(x);
    this->dispatch(state_changed_event);
    lower_value_to(x);
    return true;
}

template <class P>
bool parameter_h<P>::set_physical_limits(double min, double max) {
    // A NaN on either side fails this comparison and is refused with the same message.
    if (!(min < max))
        throw_ulvane_exc("Physical minimum limit " + fixed_text(min) + " must be less than physical maximum limit " +
                         fixed_text(max));
    m_physical_min.store(min);
    m_physical_max.store(max);
    this->dispatch(state_changed_event);
    pull_value_into(min, max);
    return true;
}

template <class P>
std::string parameter_h<P>::get_name() const {
    return m_name;
}

template <class P>
void parameter_h<P>::set_name(std::string name) {
    m_name = std::move(name);
}

template <class P>
void parameter_h<P>::set_note(std::string note) {
    m_note = std::move(note);
}

template <class P>
std::string parameter_h<P>::get_note() const {
    return m_note;
}

template <class P>
void parameter_h<P>::set_text(std::string text) {
    m_text = std::move(text);
}

template <class P>
void parameter_h<P>::save(serialization::output_archive_t& ar, std::uint32_t) const {
    using namespace serialization;
    // The order of these calls is the record layout, and load has to read the same fields in the
    // same order. The raw value is written, with the scale as a field of its own.
    save_base_part<abc_parameter_i<P>>(ar, *this);
    save_string(ar, m_name);
    save_value(ar, m_value);
    save_value(ar, m_reference_value);
    save_value(ar, m_error);
    save_min_boundary_t(ar, m_user_min);
    save_max_boundary_t(ar, m_user_max);
    save_min_boundary_t(ar, m_physical_min);
    save_max_boundary_t(ar, m_physical_max);
    save_value(ar, m_hit_min);
    save_value(ar, m_hit_max);
    save_value(ar, m_scale);
    save_value(ar, m_factor);
    save_value(ar, m_fixed);
    save_value(ar, m_flag);
    save_string(ar, m_text);
}

template <class P>
void parameter_h<P>::load(serialization::input_archive_t& ar, std::uint32_t) {
    using namespace serialization;
    // Fields are assigned directly, so the limits and the value are taken as recorded, without the
    // setters' checks or clamping.
    load_base_part<abc_parameter_i<P>>(ar, *this);
    load_string(ar, m_name);
    load_value(ar, m_value);
    load_value(ar, m_reference_value);
    load_value(ar, m_error);
    load_min_boundary_t(ar, m_user_min);
    load_max_boundary_t(ar, m_user_max);
    load_min_boundary_t(ar, m_physical_min);
    load_max_boundary_t(ar, m_physical_max);
    load_value(ar, m_hit_min);
    load_value(ar, m_hit_max);
    load_value(ar, m_scale);
    load_value(ar, m_factor);
    load_value(ar, m_fixed);
    load_value(ar, m_flag);
    load_string(ar, m_text);
    // Value and scale may both have changed, so anything comparing revisions must see a write even
    // though no event is sent.
    m_revision.note_write();
}

// The bodies above are visible in this .cpp alone, and the header declares this instantiation
// extern. Another parameter type needs a line of its own here.
template class parameter_h<parameter_t>;

}  // namespace ulvane::core::entities
