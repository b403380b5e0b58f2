/*
 * Gives the optimiser handle its value semantics and sends each operation on to the implementation
 * that getp() returns. The special members pass only the base part along, so the stored future
 * stays with the object that holds it. The handle macro at the end, placed outside the namespace,
 * ties the type to its implementation interface and its save and load functions.
 */
#include "ulvane/core/optimizer/optimizer_t.h"

#include "ulvane/core/entities/handle_definitions.h"

namespace ulvane::core {

optimizer_t::optimizer_t(const optimizer_t& other) : constrained_entity_t(other) {}

// A pending result is not carried over: the new handle starts with an empty m_future and the
// source keeps its own.
optimizer_t::optimizer_t(optimizer_t&& other) noexcept : constrained_entity_t(std::move(other)) {}

// Replaces only the base part; the m_future already held by the left side is left as it was.
optimizer_t& optimizer_t::operator=(const optimizer_t& other) {
    constrained_entity_t::operator=(other);
    return *this;
}

optimizer_t& optimizer_t::operator=(optimizer_t&& other) noexcept {
    constrained_entity_t::operator=(std::move(other));
    return *this;
}

optimizer_t::~optimizer_t() = default;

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

ULVANE_HANDLE_DEFINITIONS(ulvane::core::optimizer_t, ulvane::core::optimizer::abc_model_minimizer_i, CONSTRAINED, ALLOW,
                          save_optimizer_t, load_optimizer_t)
