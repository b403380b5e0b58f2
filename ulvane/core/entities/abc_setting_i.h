#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ulvane/core/entities/event_dispatcher_i.h"
#include "ulvane/core/entities/setting_value.h"
#include "ulvane/core/entities/value_writes.h"
#include "ulvane/core/serialization/archive_fwd.h"

namespace ulvane::core::entities {

// A named option whose value is one alternative of setting_value_t. Every accepted write is
// announced as event 101; a setting never dispatches 100 by itself.
template <class S>
class abc_setting_i : public event_dispatcher_i {
public:
    abc_setting_i* clone() const override = 0;
    // Refuses writes to a read-only setting and values that `check` rejects (ulvane_exc), and
    // values of another alternative (std::bad_variant_access); dispatches 101 unless silent.
    virtual void set_value(const setting_value_t& value, bool silent) = 0;
    virtual setting_value_t get_value() const = 0;
    virtual bool is_read_only() const = 0;
    virtual std::string get_description() const = 0;
    virtual std::string get_name() const = 0;
    // (minimum, maximum); two false bool alternatives for an unbounded setting.
    virtual std::pair<setting_value_t, setting_value_t> get_limits() const = 0;
    // The allowed values; empty for a setting without an option list.
    virtual std::vector<setting_value_t> get_options() const = 0;
    virtual void save(serialization::output_archive_t& ar, std::uint32_t version) const = 0;
    virtual void load(serialization::input_archive_t& ar, std::uint32_t version) = 0;
    // True accepts and leaves the message empty; false rejects with the reason in the message.
    virtual bool check(const setting_value_t& value, std::string& message) const = 0;
    // The revision of the value, which every accepted write moves; none for a setting that keeps
    // no revision.
    virtual const revision_t* revision() const { return nullptr; }
};

}  // namespace ulvane::core::entities
