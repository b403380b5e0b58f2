/*
 * Holds a named value of one of four types, refuses writes that break the rule of its class, and
 * tells subscribers about the accepted ones. A write enters through set_value, which asks the
 * virtual check first, so the bounded, option and file path classes change what is accepted by
 * overriding check alone. Saving and loading run base part first, then the fields a derived class
 * adds. A loaded setting may be linked to another one: it subscribes to that setting's value
 * changes and copies each new value through set_value, under the same checks. The template members
 * are defined here, so the types in use are instantiated explicitly near the end, followed by the
 * registration list.
 */
#include "ulvane/core/entities/setting_h.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <type_traits>

#include "ulvane/core/entities/number_text.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"
#include "ulvane/core/serialization/value_records.h"

namespace ulvane::core::entities {

namespace {

using serialization::input_archive_t;
using serialization::output_archive_t;

// Values as the messages print them: integers in decimal, doubles with "%f".
std::string value_text(int value) { return std::to_string(value); }
// With six decimals a refused value can look like the limit itself: 0.0000001 above a maximum of 0
// is reported as "value 0.000000 is out of boundaries".
std::string value_text(double value) { return fixed_text(value); }
const std::string& value_text(const std::string& value) { return value; }

// Lets the range checks be written once for int and double; for int the test is settled at compile
// time.
template <class T>
bool is_nan(const T& value) {
    if constexpr (std::is_floating_point_v<T>)
        return std::isnan(value);
    else
        return false;
}

// Strings have a record function of their own; bool, int and double go through save_value.
// load_field must branch the same way, or a saved field could not be read back.
template <class T>
void save_field(output_archive_t& ar, const T& value) {
    if constexpr (std::is_same_v<T, std::string>)
        serialization::save_string(ar, value);
    else
        serialization::save_value(ar, value);
}

template <class T>
void load_field(input_archive_t& ar, T& value) {
    if constexpr (std::is_same_v<T, std::string>)
        serialization::load_string(ar, value);
    else
        serialization::load_value(ar, value);
}

// Anchors a relative path at the working directory of the moment, so the same text can pass one
// check and fail a later one if the directory changed. With /work as the current directory,
// "a.txt" gives /work/a.txt.
std::filesystem::path absolute_path(const std::string& text) {
    const std::filesystem::path path(text);
    return path.is_absolute() ? path : std::filesystem::current_path() / path;
}

}  // namespace

template <class S, class T>
setting_h<S, T>::setting_h() = default;

template <class S, class T>
setting_h<S, T>::setting_h(std::string name, T value, std::string description, bool readonly)
    : m_name(std::move(name)), m_value(std::move(value)), m_description(std::move(description)), m_readonly(readonly) {}

// The revision and the following flag are not copied either: they start at their defaults in the
// new setting.
template <class S, class T>
setting_h<S, T>::setting_h(const setting_h& other)
    : abc_setting_i<S>(other),
      m_name(other.m_name),
      m_value(other.m_value),
      m_description(other.m_description),
      m_readonly(other.m_readonly) {}

template <class S, class T>
setting_h<S, T>::~setting_h() = default;

template <class S, class T>
setting_h<S, T>* setting_h<S, T>::clone() const {
    // Each derived class overrides this with its own type; inheriting it would cut the copy down
    // to the base and lose the limits, the options or the file check.
    return new setting_h(*this);
}

template <class S, class T>
void setting_h<S, T>::set_value(const setting_value_t& value, bool silent) {
    // The flag also stops writes that come from a linked setting, so the error then surfaces
    // inside the dispatch of that other setting.
    if (is_read_only()) throw_ulvane_exc("Attempt to set value of a readonly setting.");
    std::string message;
    if (!check(value, message)) throw_ulvane_exc(message);
    // The base check accepts any alternative, so a value of the wrong type is caught here:
    // std::get raises std::bad_variant_access before the stored value changes.
    m_value = std::get<T>(value);
    m_revision.note_setting_write();
    // Goes last, so that callbacks find the new value in place and the write already noted. A
    // silent write sends no event, so settings linked to this one do not follow it.
    if (!silent) this->dispatch(value_changed_event);
}

template <class S, class T>
setting_value_t setting_h<S, T>::get_value() const {
    return m_value;
}

template <class S, class T>
bool setting_h<S, T>::is_read_only() const {
    return m_readonly;
}

template <class S, class T>
std::string setting_h<S, T>::get_description() const {
    return m_description;
}

template <class S, class T>
std::string setting_h<S, T>::get_name() const {
    return m_name;
}

template <class S, class T>
std::pair<setting_value_t, setting_value_t> setting_h<S, T>::get_limits() const {
    // A pair of bools stands for no limits; bound_setting_h returns its own value type instead.
    return {false, false};
}

template <class S, class T>
std::vector<setting_value_t> setting_h<S, T>::get_options() const {
    return {};
}

template <class S, class T>
bool setting_h<S, T>::check(const setting_value_t&, std::string& message) const {
    // Cleared on success too, so a text left from an earlier check cannot be taken for a refusal.
    message.clear();
    return true;
}

// The order of these calls is the archive layout and must match load line by line. The handle of
// the linked setting goes last, and saving it saves that setting as well.
template <class S, class T>
void setting_h<S, T>::save(output_archive_t& ar, std::uint32_t) const {
    serialization::save_string(ar, m_name);
    save_field(ar, m_value);
    serialization::save_string(ar, m_description);
    serialization::save_value(ar, m_readonly);
    serialization::save_setting_t(ar, m_linked_setting);
}

template <class S, class T>
void setting_h<S, T>::load(input_archive_t& ar, std::uint32_t) {
    serialization::load_string(ar, m_name);
    // Written straight into the member: neither check nor the read-only flag applies, and no event
    // is sent. The write is still noted in the revision.
    load_field(ar, m_value);
    m_revision.note_setting_write();
    serialization::load_string(ar, m_description);
    serialization::load_value(ar, m_readonly);
    // Read aside first: a link back to a setting still being read would make a cycle of owners
    // that is never freed, and must not be kept even when refused.
    S linked;
    serialization::load_setting_t(ar, linked);
    if (ar.fields_being_read(linked.get_shared().get()))
        throw_ulvane_exc("Setting " + m_name + ": archive links the setting back to itself");
    m_linked_setting = std::move(linked);
    // Needed when a setting is loaded over an earlier state: follow_link returns early on an empty
    // link and would leave the old subscription running.
    m_link_connection.disconnect();
    // A setting that is not tracked yet subscribes later, from on_tracked.
    if (this->is_tracked()) follow_link();
}

// The link tracks this setting: one dropped on one thread while its linked setting is written on
// another is skipped there, never run freed. So it waits for the handle that loads this setting.
template <class S, class T>
void setting_h<S, T>::on_tracked() {
    follow_link();
}

// Settings announce their writes as 101, so that is the event to follow.
template <class S, class T>
void setting_h<S, T>::follow_link() {
    if (m_linked_setting.empty()) return;
    m_link_connection = m_linked_setting.bind(value_changed_event, this->tracked([this] { follow_linked_setting(); }));
}

// With A and B following each other, a write to A makes B follow, B's event makes A follow, and
// A's event reaches B again, where the flag ends the round.
template <class S, class T>
void setting_h<S, T>::follow_linked_setting() {
    if (m_following) return;
    m_following = true;
    try {
        set_value(m_linked_setting.getp()->get_value(), false);
    } catch (...) {
        // set_value raises on a read-only setting or a refused value. Left set, the flag would
        // make this setting ignore every later change of its link.
        m_following = false;
        throw;
    }
    m_following = false;
}

template <class S, class T>
void setting_h<S, T>::save_base_part(output_archive_t& ar) const {
    // The qualified name switches off virtual dispatch; a plain save would call the derived
    // override, which calls this method again without end. The version is written while the
    // arguments are evaluated, hence ahead of the fields.
    setting_h::save(ar, serialization::save_class_version<setting_h>(ar));
}

template <class S, class T>
void setting_h<S, T>::load_base_part(input_archive_t& ar) {
    setting_h::load(ar, serialization::load_class_version<setting_h>(ar));
}

// The name is copied into the base, not moved, because the messages below still need it.
template <class S, class T>
bound_setting_h<S, T>::bound_setting_h(std::string name, T value, T min, T max, std::string description, bool readonly)
    : setting_h<S, T>(name, value, std::move(description), readonly), m_min(min), m_max(max) {
    const std::string setting = "Setting " + name + ": ";
    // NaN must be ruled out before the comparisons: every ordering test with NaN is false, so
    // neither min > max nor the range test would notice it.
    if (is_nan(min) || is_nan(max)) throw_ulvane_exc(setting + "NaN boundaries are not allowed");
    if (min > max) throw_ulvane_exc(setting + "Wrong boundaries min > max");
    if (is_nan(value)) throw_ulvane_exc(setting + "Initial value NaN is not allowed");
    if (value < min || value > max) throw_ulvane_exc(setting + "Initial value is out of boundaries");
}

template <class S, class T>
bound_setting_h<S, T>* bound_setting_h<S, T>::clone() const {
    return new bound_setting_h(*this);
}

template <class S, class T>
std::pair<setting_value_t, setting_value_t> bound_setting_h<S, T>::get_limits() const {
    return {m_min, m_max};
}

// Both ends are accepted: with limits 0 and 1000, the value 1000 passes and 1001 gives "value 1001
// is out of boundaries". A value of another alternative raises std::bad_variant_access instead of
// filling the message.
template <class S, class T>
bool bound_setting_h<S, T>::check(const setting_value_t& value, std::string& message) const {
    const T v = std::get<T>(value);
    message.clear();
    if (is_nan(v))
        message = "value NaN is not allowed";
    else if (v < m_min || v > m_max)
        message = "value " + value_text(v) + " is out of boundaries";
    return message.empty();
}

template <class S, class T>
void bound_setting_h<S, T>::save(output_archive_t& ar, std::uint32_t) const {
    this->save_base_part(ar);
    serialization::save_value(ar, m_min);
    serialization::save_value(ar, m_max);
}

// The limits arrive after the value and the two are not compared here.
template <class S, class T>
void bound_setting_h<S, T>::load(input_archive_t& ar, std::uint32_t) {
    this->load_base_part(ar);
    serialization::load_value(ar, m_min);
    serialization::load_value(ar, m_max);
}

template <class S, class T>
option_setting_h<S, T>::option_setting_h(std::string name, T value, array_t<T> options, std::string description)
    : setting_h<S, T>(std::move(name), value, std::move(description), false), m_options(std::move(options)) {
    std::string message;
    // The value is passed on by copy above so that it can still be tested here. A refusal raises
    // out of the constructor, and no setting comes into being.
    if (!check(value, message)) throw_ulvane_exc(message);
}

template <class S, class T>
option_setting_h<S, T>* option_setting_h<S, T>::clone() const {
    return new option_setting_h(*this);
}

template <class S, class T>
std::vector<setting_value_t> option_setting_h<S, T>::get_options() const {
    return std::vector<setting_value_t>(m_options.begin(), m_options.end());
}

// Searches the list from the front by exact equality, so string options are case-sensitive and an
// empty list refuses every value.
template <class S, class T>
bool option_setting_h<S, T>::check(const setting_value_t& value, std::string& message) const {
    const T& v = std::get<T>(value);
    message.clear();
    if (std::find(m_options.begin(), m_options.end(), v) == m_options.end())
        message = "option_setting: wrong value " + value_text(v);
    return message.empty();
}

template <class S, class T>
void option_setting_h<S, T>::save(output_archive_t& ar, std::uint32_t) const {
    this->save_base_part(ar);
    serialization::save_array_t(ar, m_options);
}

template <class S, class T>
void option_setting_h<S, T>::load(input_archive_t& ar, std::uint32_t) {
    this->load_base_part(ar);
    serialization::load_array_t(ar, m_options);
}

template <class S>
file_path_setting_h<S>* file_path_setting_h<S>::clone() const {
    return new file_path_setting_h(*this);
}

template <class S>
bool file_path_setting_h<S>::check(const setting_value_t& value, std::string& message) const {
    const std::string& text = std::get<std::string>(value);
    message.clear();
    // Empty text means no file and must pass before the path is built: joined to the working
    // directory it would name a directory and be refused.
    if (text.empty()) return true;
    const std::filesystem::path path = absolute_path(text);
    if (!std::filesystem::exists(path))
        message = "File does not exist: " + path.string();
    else if (!std::filesystem::is_regular_file(path))
        message = "Path is not a regular file: " + path.string();
    else if (!std::ifstream(path).is_open())
        message = "Could not open file: " + path.string();
    return message.empty();
}

// Another value type needs its line here and the matching extern line in the header, or its users
// fail to link.
template class setting_h<setting_t, bool>;
template class setting_h<setting_t, int>;
template class setting_h<setting_t, double>;
template class setting_h<setting_t, std::string>;
template class bound_setting_h<setting_t, int>;
template class bound_setting_h<setting_t, double>;
template class option_setting_h<setting_t, int>;
template class option_setting_h<setting_t, std::string>;
template class file_path_setting_h<setting_t>;

namespace {

using double_setting_h = setting_h<setting_t, double>;
using int_setting_h = setting_h<setting_t, int>;
using string_setting_h = setting_h<setting_t, std::string>;
using bool_setting_h = setting_h<setting_t, bool>;
using bound_double_setting_h = bound_setting_h<setting_t, double>;
using bound_int_setting_h = bound_setting_h<setting_t, int>;
using option_int_setting_h = option_setting_h<setting_t, int>;
using option_string_setting_h = option_setting_h<setting_t, std::string>;
using file_path_handler_h = file_path_setting_h<setting_t>;

}  // namespace

}  // namespace ulvane::core::entities

// The setting classes in their registration order, with their registered names.
#define ULVANE_SETTING_CLASSES(X)                                         \
    X(entities::double_setting_h, "setting_handler_double")               \
    X(entities::int_setting_h, "setting_handler_int")                     \
    X(entities::string_setting_h, "setting_handler_string")               \
    X(entities::bool_setting_h, "setting_handler_bool")                   \
    X(entities::bound_double_setting_h, "bound_setting_handler_double")   \
    X(entities::bound_int_setting_h, "bound_setting_handler_int")         \
    X(entities::option_int_setting_h, "option_setting_handler_int")       \
    X(entities::option_string_setting_h, "option_setting_handler_string") \
    X(entities::file_path_handler_h, "file_path_setting_handler")

// setting_t is the handle, not a setting class: it has a class version but no registered name.
#define ULVANE_SETTING_VERSIONED(Y) Y(ulvane::core::setting_t)

// The list uses the aliases above because a comma between template arguments would split a macro
// argument in two.
ULVANE_CLASS_FAMILY(ulvane::core::entities::register_setting_classes, ULVANE_SETTING_CLASSES, ULVANE_SETTING_VERSIONED)

#undef ULVANE_SETTING_CLASSES
#undef ULVANE_SETTING_VERSIONED
