#include "ulvane/core/data/data_t.h"

#include "ulvane/core/entities/constrained_entity_t_impl.h"
#include "ulvane/core/entities/entity_t_impl.h"
#include "ulvane/core/serialization/handle_record.h"

template class ulvane::core::event_dispatcher_t<ulvane::core::data::abc_data_i, std::shared_ptr>;
template class ulvane::core::entity_t<ulvane::core::data::abc_data_i>;
template class ulvane::core::constrained_entity_t<ulvane::core::data::abc_data_i>;

namespace ulvane::core {

data_t* data_t::clone() const { return new data_t(deep_copy, *this); }

std::size_t data_t::count_variables() const { return m_impl ? m_impl->get_domain_size() : 0; }

const array_t<double>& data_t::get_masked_coordinates() const { return getp()->get_masked_coordinates(); }
const array_t<double>& data_t::get_masked_values() const { return getp()->get_masked_values(); }
const array_t<double>& data_t::get_masked_errors() const { return getp()->get_masked_errors(); }
const array_t<bool>& data_t::get_mask() const { return getp()->get_mask(); }
const array_t<double>& data_t::get_coordinates() const { return getp()->get_coordinates(); }
const array_t<double>& data_t::get_values() const { return getp()->get_values(); }
const array_t<double>& data_t::get_errors() const { return getp()->get_errors(); }
void data_t::set_values(const array_t<double>& values) { getp()->set_values(values); }
void data_t::set_errors(const array_t<double>& errors) { getp()->set_errors(errors); }
void data_t::apply_mask() { getp()->apply_mask(); }
void data_t::set_mask(const array_t<bool>& mask) { getp()->set_mask(mask); }
void data_t::reset_mask() { getp()->reset_mask(); }
std::size_t data_t::get_domain_size() const { return getp()->get_domain_size(); }
std::size_t data_t::count_points() const { return getp()->count_points(); }
const std::string& data_t::get_error_message() const { return getp()->get_error_message(); }

}  // namespace ulvane::core

namespace ulvane::core::serialization {

void save_data_t(output_archive_t& ar, const data_t& data) { save_handle(ar, data); }
void load_data_t(input_archive_t& ar, data_t& data) { load_entity_handle(ar, data); }

}  // namespace ulvane::core::serialization
