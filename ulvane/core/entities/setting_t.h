#pragma once

#include <memory>
#include <string>

#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/eventdispatchert.h"
#include "ulvane/core/entities/setting_value.h"
#include "ulvane/core/serialization/record_of.h"

namespace ulvane::core {

class setting_t;

namespace entities {
template <class S>
class abc_setting_i;
}  // namespace entities

extern template class event_dispatcher_t<entities::abc_setting_i<setting_t>, std::shared_ptr>;

// The handle of a setting: the event operations, sharing copies, a deep `clone`, construction
// from a new implementation (settings are never wired) and typed value accessors. The other
// operations of the implementation are reached through `getp`. Every operation on an empty
// handle raises the empty-implementation error (the accessors name "getp").
class setting_t : public event_dispatcher_t<entities::abc_setting_i<setting_t>, std::shared_ptr> {
public:
    using implementation_type = entities::abc_setting_i<setting_t>;

    setting_t() = default;
    explicit setting_t(std::unique_ptr<implementation_type> impl);
    setting_t(const setting_t&) = default;
    setting_t(setting_t&&) noexcept = default;
    setting_t& operator=(const setting_t&) = default;
    setting_t& operator=(setting_t&&) noexcept = default;
    ~setting_t() override;

    // A new handle, owned by the caller, around a copy of the implementation.
    setting_t* clone() const override;

    // Each reads one alternative of the value; another alternative raises std::bad_variant_access.
    bool get_bool_value() const;
    int get_int_value() const;
    double get_double_value() const;
    std::string get_string_value() const;
    // A non-silent write of the string alternative.
    void set_string_value(std::string value);

    // A string setting, not read-only ("Name", "Notes", "Color", ...).
    static setting_t make_from_strings(std::string name, std::string value, std::string description);
    static setting_t make_from_string_value(std::string value);
    // Bounded settings; min > max, a value outside [min, max] and (for doubles) NaN are refused.
    static setting_t make_bound_int(std::string name, int value, int min, int max, std::string description,
                                    bool readonly);
    static setting_t make_bound_double(std::string name, double value, double min, double max, std::string description,
                                       bool readonly);
    // Option settings, not read-only; the value (0 for the integer one) must be one of the options.
    static setting_t make_string_option(std::string name, std::string value, array_t<std::string> options,
                                        std::string description);
    static setting_t make_int_option(std::string name, array_t<int> options, std::string description);
};

// New, independent bounded settings with the name, value, description and read-only flag of
// `setting`, over [0, 1000] and [min, max]; the factory checks apply to the copied value.
setting_t rebuild_bound_int_setting(setting_t setting);
setting_t rebuild_bound_double_setting(setting_t setting, double min, double max);

}  // namespace ulvane::core

namespace ulvane::core::serialization {

// The handle record: class version of setting_t (first time), then the implementation as a named
// pointer record (id 0 when empty). A loaded setting is not wired and attaches no Python object;
// it is handed its reference, which the subscription to a linked setting tracks.
void save_setting_t(output_archive_t& ar, const setting_t& setting);
void load_setting_t(input_archive_t& ar, setting_t& setting);

template <>
struct record_of<setting_t> : record_by<save_setting_t, load_setting_t> {};

}  // namespace ulvane::core::serialization
