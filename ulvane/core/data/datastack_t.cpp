#include "ulvane/core/data/datastack_t.h"

#include <utility>

#include "ulvane/core/entities/constrained_entity_t_impl.h"
#include "ulvane/core/entities/entity_t_impl.h"
#include "ulvane/core/serialization/handle_record.h"

template class ulvane::core::event_dispatcher_t<ulvane::core::data::abc_datastack_i, std::shared_ptr>;
template class ulvane::core::entity_t<ulvane::core::data::abc_datastack_i>;
template class ulvane::core::constrained_entity_t<ulvane::core::data::abc_datastack_i>;

namespace ulvane::core {

datastack_t* datastack_t::clone() const { return new datastack_t(deep_copy, *this); }

void datastack_t::add(data_t data) { getp()->add(std::move(data)); }
void datastack_t::replace(std::size_t index, data_t data) { getp()->replace(index, std::move(data)); }
std::size_t datastack_t::get_size() const { return getp()->get_size(); }
void datastack_t::remove(std::size_t index) { getp()->remove(index); }
void datastack_t::clear() { getp()->clear(); }
std::size_t datastack_t::count_points() const { return getp()->count_points(); }
data_t datastack_t::get_data(std::size_t index) const { return getp()->get_data(index); }
void datastack_t::apply_masks() { getp()->apply_masks(); }
void datastack_t::visit_data(std::function<void(data_t&)> visitor) { getp()->visit_data(std::move(visitor)); }

}  // namespace ulvane::core

namespace ulvane::core::serialization {

void save_datastack_t(output_archive_t& ar, const datastack_t& stack) { save_handle(ar, stack); }
void load_datastack_t(input_archive_t& ar, datastack_t& stack) { load_entity_handle(ar, stack); }

}  // namespace ulvane::core::serialization
