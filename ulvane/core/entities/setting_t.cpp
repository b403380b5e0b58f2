/*
 * Gives settings their shared handle: factories build a concrete setting, wrap it, and hand it
 * out, while accessors reach it through getp. Copies of a handle share one setting; clone and the
 * rebuild functions make a separate one. Validation stays in the constructors and set_value of the
 * setting classes, so their errors pass through here unchanged. Loading has a second step after
 * the record is read, which lets a linked setting start following.
 */
#include "ulvane/core/entities/setting_t.h"

#include <utility>
#include <variant>

#include "ulvane/core/entities/handle_record.h"
#include "ulvane/core/entities/setting_h.h"

namespace ulvane::core {

template class event_dispatcher_t<entities::abc_setting_i<setting_t>, std::shared_ptr>;

setting_t::setting_t(std::unique_ptr<implementation_type> impl) : event_dispatcher_t(std::move(impl)) {}

setting_t::~setting_t() = default;

setting_t* setting_t::clone() const {
    // An empty handle clones to another empty handle and raises nothing.
    if (!m_impl) return new setting_t;
    // The implementation's copy carries neither subscribers nor link, so writes to the clone and
    // to the original do not reach each other.
    return new setting_t(std::unique_ptr<implementation_type>(m_impl->clone()));
}

bool setting_t::get_bool_value() const { return std::get<bool>(getp()->get_value()); }

int setting_t::get_int_value() const { return std::get<int>(getp()->get_value()); }

double setting_t::get_double_value() const { return std::get<double>(getp()->get_value()); }

std::string setting_t::get_string_value() const { return std::get<std::string>(getp()->get_value()); }

// On a setting of another type this raises std::bad_variant_access and the old value stays.
void setting_t::set_string_value(std::string value) { getp()->set_value(std::move(value), false); }

setting_t setting_t::make_from_strings(std::string name, std::string value, std::string description) {
    return setting_t(std::make_unique<entities::setting_h<setting_t, std::string>>(std::move(name), std::move(value),
                                                                                   std::move(description)));
}

setting_t setting_t::make_from_string_value(std::string value) { return make_from_strings({}, std::move(value), {}); }

setting_t setting_t::make_bound_int(std::string name, int value, int min, int max, std::string description,
                                    bool readonly) {
    return setting_t(std::make_unique<entities::bound_setting_h<setting_t, int>>(std::move(name), value, min, max,
                                                                                 std::move(description), readonly));
}

setting_t setting_t::make_bound_double(std::string name, double value, double min, double max, std::string description,
                                       bool readonly) {
    return setting_t(std::make_unique<entities::bound_setting_h<setting_t, double>>(std::move(name), value, min, max,
                                                                                    std::move(description), readonly));
}

setting_t setting_t::make_string_option(std::string name, std::string value, array_t<std::string> options,
                                        std::string description) {
    return setting_t(std::make_unique<entities::option_setting_h<setting_t, std::string>>(
        std::move(name), std::move(value), std::move(options), std::move(description)));
}

// The start value is fixed at 0, so the list must contain it: {0, 2, 5} is accepted, {1, 2} is
// refused with "option_setting: wrong value 0".
setting_t setting_t::make_int_option(std::string name, array_t<int> options, std::string description) {
    return setting_t(std::make_unique<entities::option_setting_h<setting_t, int>>(
        std::move(name), 0, std::move(options), std::move(description)));
}

// The stored value must fit the fixed range: 1000 is carried over, 1500 raises "Initial value is
// out of boundaries". Subscribers and link stay with the old setting.
setting_t rebuild_bound_int_setting(setting_t setting) {
    // The pointer stays valid through the call because the by-value handle shares ownership of the
    // setting.
    const auto* old = setting.getp();
    return setting_t::make_bound_int(old->get_name(), std::get<int>(old->get_value()), 0, 1000, old->get_description(),
                                     old->is_read_only());
}

// Takes any setting that holds a double, bounded or not; the old limits are not consulted.
setting_t rebuild_bound_double_setting(setting_t setting, double min, double max) {
    const auto* old = setting.getp();
    return setting_t::make_bound_double(old->get_name(), std::get<double>(old->get_value()), min, max,
                                        old->get_description(), old->is_read_only());
}

}  // namespace ulvane::core

namespace ulvane::core::serialization {

void save_setting_t(output_archive_t& ar, const setting_t& setting) { save_handle(ar, setting); }

// The loaded setting is handed its reference, so that a link it was saved with is followed tracked.
void load_setting_t(input_archive_t& ar, setting_t& setting) {
    // The record must be read first, as it creates the setting and fills in its link; only then is
    // there something to track. A linked setting is read through this same function, so it has its
    // reference before the setting that follows it.
    load_handle(ar, setting);
    if (!setting.empty()) setting.get_shared()->track_as(setting.get_shared());
}

}  // namespace ulvane::core::serialization
