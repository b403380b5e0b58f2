#pragma once

#include "ulvane/core/data/data_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/model/abc_functor_model_h.h"
#include "ulvane/core/model/cost_t.h"
#include "ulvane/core/model/model_t.h"

// The two functor models. Both refuse an empty functor and a data set whose domain size is not
// the functor's variable count; failed checks leave the model unchanged.
namespace ulvane::core::model {

// Always fits against its data set: a functor and a cost function are required, and a data set,
// when given, must keep points.
template <class M, class D>
class functor_model_h final : public abc_functor_model_h<M, D> {
public:
    functor_model_h() = default;
    // The checks of the setters: non-empty functor and cost function, a fitting data set.
    functor_model_h(functor_t<double> functor, D data, cost_t cost);
    functor_model_h(const functor_model_h&) = default;

    functor_model_h* clone() const override { return new functor_model_h(*this); }
    // std::runtime_error "model: non-empty data is required for cost evaluation" without points.
    double evaluate_cost_at(const array_t<double>& coordinates, bool per_dof, bool scaled) override;
    // An empty handle is accepted (no data); a data set without points is refused.
    void set_data(D data) override;
    // "model: cost function is empty" for an empty handle.
    void set_cost_function(cost_t cost) override;

private:
    [[noreturn]] void throw_missing_data() const override;
    // A non-empty data set must fit the functor and keep points.
    void check_data(const D& data) const;
};

// Also runs without data, as a simulation at the caller's coordinates; the cost function may be
// empty until a cost is wanted.
template <class M, class D>
class optional_data_functor_model_h final : public abc_functor_model_h<M, D> {
public:
    optional_data_functor_model_h() = default;
    // The checks of the setters: a non-empty functor, a fitting data set when it keeps points.
    optional_data_functor_model_h(functor_t<double> functor, D data, cost_t cost);
    optional_data_functor_model_h(const optional_data_functor_model_h&) = default;

    optional_data_functor_model_h* clone() const override { return new optional_data_functor_model_h(*this); }
    // Without coordinates: "model: coordinates are required for simulation-only evaluation".
    // With points in the data set: the cost at `coordinates`; otherwise a simulation, cost 0.
    double evaluate_cost_at(const array_t<double>& coordinates, bool per_dof, bool scaled) override;
    // An empty handle and a data set without points are accepted.
    void set_data(D data) override;
    // An empty handle is accepted; the result arrays are kept.
    void set_cost_function(cost_t cost) override;

private:
    [[noreturn]] void throw_missing_data() const override;
};

}  // namespace ulvane::core::model

extern template class ulvane::core::model::functor_model_h<ulvane::core::model_t, ulvane::core::data_t>;
extern template class ulvane::core::model::optional_data_functor_model_h<ulvane::core::model_t, ulvane::core::data_t>;
