#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "ulvane/core/data/abc_data_i.h"
#include "ulvane/core/entities/constrained_entity_t.h"
#include "ulvane/core/serialization/record_of.h"

extern template class ulvane::core::event_dispatcher_t<ulvane::core::data::abc_data_i, std::shared_ptr>;
extern template class ulvane::core::entity_t<ulvane::core::data::abc_data_i>;
extern template class ulvane::core::constrained_entity_t<ulvane::core::data::abc_data_i>;

namespace ulvane::core {

// The handle of a data set. Copies share the implementation; `clone` wraps a wired deep copy.
// The data operations on an empty handle raise object_impl_exc.
class data_t : public constrained_entity_t<data::abc_data_i> {
public:
    using constrained_entity_t::constrained_entity_t;

    data_t* clone() const override;
    // As many variables as coordinate columns, whatever the number of points; 0 when empty.
    std::size_t count_variables() const override;

    const array_t<double>& get_masked_coordinates() const;
    const array_t<double>& get_masked_values() const;
    const array_t<double>& get_masked_errors() const;
    const array_t<bool>& get_mask() const;
    const array_t<double>& get_coordinates() const;
    const array_t<double>& get_values() const;
    const array_t<double>& get_errors() const;
    void set_values(const array_t<double>& values);
    void set_errors(const array_t<double>& errors);
    void apply_mask();
    void set_mask(const array_t<bool>& mask);
    void reset_mask();
    std::size_t get_domain_size() const;
    std::size_t count_points() const;
    const std::string& get_error_message() const;
};

}  // namespace ulvane::core

namespace ulvane::core::serialization {

void save_data_t(output_archive_t& ar, const data_t& data);
void load_data_t(input_archive_t& ar, data_t& data);

template <>
struct record_of<data_t> : record_by<save_data_t, load_data_t> {};

}  // namespace ulvane::core::serialization
