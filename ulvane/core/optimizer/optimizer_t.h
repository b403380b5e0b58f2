/*
 * Declares the handle through which callers run and query a minimiser of a model stack, and how it
 * is archived. The handle adds a future to the constrained-entity base, and its operations mirror
 * those of the implementation interface. The record_of specialisation names the functions that
 * write and read it.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <future>
#include <memory>
#include <string>

#include "ulvane/core/entities/constrained_entity_i.h"
#include "ulvane/core/entities/constrained_entity_t.h"
#include "ulvane/core/model/modelstack_t.h"
#include "ulvane/core/optimizer/abc_minimizer_i.h"
#include "ulvane/core/serialization/record_of.h"

namespace ulvane::core::optimizer {
using abc_model_minimizer_i = abc_minimizer_i<entities::constrained_entity_i, modelstack_t>;
}  // namespace ulvane::core::optimizer

// These declarations stop each including file from instantiating the bases itself; the program
// needs one explicit instantiation of each to link.
extern template class ulvane::core::event_dispatcher_t<ulvane::core::optimizer::abc_model_minimizer_i, std::shared_ptr>;
extern template class ulvane::core::entity_t<ulvane::core::optimizer::abc_model_minimizer_i>;
extern template class ulvane::core::constrained_entity_t<ulvane::core::optimizer::abc_model_minimizer_i>;

namespace ulvane::core {

// The handle of a minimiser of a model stack. Besides the implementation it holds the result of
// a run started elsewhere, which every construction, copy and clone leaves empty. Its operations
// on an empty handle raise object_impl_exc.
class optimizer_t : public constrained_entity_t<optimizer::abc_model_minimizer_i> {
public:
    using constrained_entity_t::constrained_entity_t;
    optimizer_t() = default;
    // Written out because std::future cannot be copied, so a defaulted copy constructor would be
    // deleted.
    optimizer_t(const optimizer_t& other);
    optimizer_t(optimizer_t&& other) noexcept;
    optimizer_t& operator=(const optimizer_t& other);
    optimizer_t& operator=(optimizer_t&& other) noexcept;
    ~optimizer_t() override;

    // The covariant return type lets callers keep the concrete handle without a cast; the caller
    // receives a raw pointer.
    optimizer_t* clone() const override;

    modelstack_t& get_target();
    bool minimize();
    void cancel();
    bool is_cancelled() const;
    std::size_t get_iteration() const;
    std::size_t get_num_evaluations() const;
    double get_progress() const;
    void restore_initial_values();
    double get_cost() const;
    array_t<double> get_initial_values() const;
    std::string get_message() const;
    std::int64_t get_status() const;
    double evaluate_cost(const array_t<double>& x, bool per_dof, bool scaled);
    double evaluate_cost(bool per_dof, bool scaled);

private:
    // Carries the same bool that minimize returns. A new special member must leave it out too, or
    // copying stops compiling.
    std::future<bool> m_future;
};

}  // namespace ulvane::core

namespace ulvane::core::serialization {

void save_optimizer_t(output_archive_t& ar, const optimizer_t& optimizer);
void load_optimizer_t(input_archive_t& ar, optimizer_t& optimizer);

template <>
struct record_of<optimizer_t> : record_by<save_optimizer_t, load_optimizer_t> {};

}  // namespace ulvane::core::serialization
