/*
 * Forwards the data operations of the handle through getp, which raises object_impl_exc on an
 * empty handle. Copies of a handle share one implementation, so an edit through one shows in the
 * others.
 */
#include "ulvane/core/data/data_t.h"

#include "ulvane/core/entities/handle_definitions.h"

namespace ulvane::core {

// Tests m_impl directly instead of calling getp, so an empty handle has 0 variables where
// get_domain_size raises.
std::size_t data_t::count_variables() const { return m_impl ? m_impl->get_domain_size() : 0; }

// The reference leads to an array inside the implementation, as in abc_data_points_h, so it must
// not outlive the last handle that holds it.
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

ULVANE_HANDLE_DEFINITIONS(ulvane::core::data_t, ulvane::core::data::abc_data_i, CONSTRAINED, ALLOW, save_data_t,
                          load_data_t)
