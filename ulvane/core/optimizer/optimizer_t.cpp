#include "ulvane/core/optimizer/optimizer_t.h"

#include "ulvane/core/entities/constrained_entity_t_impl.h"
#include "ulvane/core/entities/entity_t_impl.h"
#include "ulvane/core/serialization/handle_record.h"

template class ulvane::core::event_dispatcher_t<ulvane::core::optimizer::abc_model_minimizer_i, std::shared_ptr>;
template class ulvane::core::entity_t<ulvane::core::optimizer::abc_model_minimizer_i>;
template class ulvane::core::constrained_entity_t<ulvane::core::optimizer::abc_model_minimizer_i>;

namespace ulvane::core {

optimizer_t::optimizer_t(const optimizer_t& other) : constrained_entity_t(other) {}

optimizer_t::optimizer_t(optimizer_t&& other) noexcept : constrained_entity_t(std::move(other)) {}

optimizer_t& optimizer_t::operator=(const optimizer_t& other) {
    constrained_entity_t::operator=(other);
    return *this;
}

optimizer_t& optimizer_t::operator=(optimizer_t&& other) noexcept {
    constrained_entity_t::operator=(std::move(other));
    return *this;
}

optimizer_t::~optimizer_t() = default;

optimizer_t* optimizer_t::clone() const { return new optimizer_t(deep_copy, *this); }

modelstack_t& optimizer_t::get_target() { return getp()->get_target(); }
bool optimizer_t::minimize() { return getp()->minimize(); }
void optimizer_t::cancel() { getp()->cancel(); }
bool optimizer_t::is_cancelled() const { return getp()->is_cancelled(); }
std::size_t optimizer_t::get_iteration() const { return getp()->get_iteration(); }
std::size_t optimizer_t::get_num_evaluations() const { return getp()->get_num_evaluations(); }
double optimizer_t::get_progress() const { return getp()->get_progress(); }
void optimizer_t::restore_initial_values() { getp()->restore_initial_values(); }
double optimizer_t::get_cost() const { return getp()->get_cost(); }
array_t<double> optimizer_t::get_initial_values() const { return getp()->get_initial_values(); }
std::string optimizer_t::get_message() const { return getp()->get_message(); }
std::int64_t optimizer_t::get_status() const { return getp()->get_status(); }
double optimizer_t::evaluate_cost(const array_t<double>& x, bool per_dof, bool scaled) {
    return getp()->evaluate_cost(x, per_dof, scaled);
}
double optimizer_t::evaluate_cost(bool per_dof, bool scaled) { return getp()->evaluate_cost(per_dof, scaled); }

}  // namespace ulvane::core

namespace ulvane::core::serialization {

void save_optimizer_t(output_archive_t& ar, const optimizer_t& optimizer) { save_handle(ar, optimizer); }
void load_optimizer_t(input_archive_t& ar, optimizer_t& optimizer) { load_entity_handle(ar, optimizer); }

}  // namespace ulvane::core::serialization
