/*
 * Forwards each list and data operation of a data-stack handle to the implementation that getp()
 * yields, moving data sets and visitors on; no list state is kept here.
 */
#include "ulvane/core/data/datastack_t.h"

#include <utility>

#include "ulvane/core/entities/handle_definitions.h"

namespace ulvane::core {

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

// The last two names are the functions declared in datastack_t.h and bound there by record_of, so
// renaming one means changing both places.
ULVANE_HANDLE_DEFINITIONS(ulvane::core::datastack_t, ulvane::core::data::abc_datastack_i, CONSTRAINED, ALLOW,
                          save_datastack_t, load_datastack_t)
