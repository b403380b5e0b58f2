#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/model/abc_model_i.h"
#include "ulvane/core/model/cost_t.h"
#include "ulvane/core/model/model_t.h"
#include "ulvane/core/serialization/archive_fwd.h"

namespace ulvane::core::model {

// The layout and shared operations of the functor models: a real functor evaluated over a data
// set's kept points into the model values, and a cost function that turns those and the data
// into residuals and a cost. The classes differ in what they accept as data and cost function
// and in how they run without data. The members are shared with their other holders.
template <class M, class D>
class abc_functor_model_h : public core::member_handler_h<abc_functor_model_h<M, D>, abc_model_i> {
    using base_type = core::member_handler_h<abc_functor_model_h<M, D>, abc_model_i>;

public:
    // The registry's default instance: empty handles and arrays, left to `load`.
    abc_functor_model_h() = default;
    // Takes the handles over; the concrete class checks them and sizes the result arrays.
    abc_functor_model_h(functor_t<double> functor, D data, cost_t cost);
    // Shares the functor, data set and cost function; result arrays of its own, sized to the
    // data set, and no stored results.
    abc_functor_model_h(const abc_functor_model_h& other);
    abc_functor_model_h& operator=(const abc_functor_model_h&) = delete;
    ~abc_functor_model_h() override;

    // The cost at the data set's kept points, divided by the degrees of freedom with `per_dof`.
    double evaluate_cost(bool per_dof, bool scaled) override;
    D& get_data() override { return m_data; }
    const array_t<double>& get_model_values() const override { return m_model_values; }
    const array_t<double>& get_residuals() const override { return m_residuals; }
    std::size_t count_points() const override { return m_data.empty() ? 0 : m_data.count_points(); }
    cost_t& get_cost_function() override { return m_cost_function; }
    functor_t<double>& get_functor() override { return m_functor; }
    // "model: functor is empty" for an empty handle; then as every setter: the member replaced,
    // the subscriptions moved to it, the result arrays resized, 100.
    void set_functor(functor_t<double> functor) override;
    // The functor's cancel flag.
    void cancel() override;
    void clear_cancel() override;
    // Independent copies of the model values and residuals.
    void store_result() override;
    const array_t<double>& get_stored_model_values() const override { return m_stored_model_values; }
    const array_t<double>& get_stored_residuals() const override { return m_stored_residuals; }

    // The kept points minus the distinct free parameters of the functor, data set and cost
    // function; "model: degrees of freedom must be positive ..." when that is not above 0, since
    // dividing by it would give an infinite or negative cost.
    double count_degrees_of_freedom();

protected:
    // The refusal of `evaluate_cost` without data or points.
    [[noreturn]] virtual void throw_missing_data() const = 0;
    bool has_points() const { return count_points() > 0; }
    std::size_t functor_variables() const { return m_functor.empty() ? 0 : m_functor.count_variables(); }
    // "model: domain size mismatch between functor and data" unless the data set's domain
    // size is the functor's variable count.
    void check_domain(const D& data) const;
    // Moves `next` into `member`: the subscription to the old member dropped, one to the new
    // made (where each is set), then the result arrays resized when `resize`, then 100.
    template <class H>
    void replace_member(H& member, H next, bool resize);
    // New result arrays of one zero per kept point.
    void resize_results();
    // The functor at `coordinates` into the model values, then the cost function with the data
    // set's kept values and errors; `per_dof` as for `evaluate_cost`. The result arrays are first
    // resized when the count of kept points is not theirs.
    double evaluate_at_data_points(const array_t<double>& coordinates, bool per_dof, bool scaled);
    // A simulation at `coordinates`: new model values of one per point, no residuals, cost 0.
    double simulate(const array_t<double>& coordinates);

private:
    functor_t<double>& functor();
    cost_t& cost_function();

    functor_t<double> m_functor;
    D m_data;
    cost_t m_cost_function;
    array_t<double> m_model_values;
    array_t<double> m_residuals;
    array_t<double> m_stored_model_values;
    array_t<double> m_stored_residuals;

public:
    // Recorded after the abc_model_i part, shared by a copy (which then gets its own result arrays);
    // the functor, the data set and the cost function are the children (an empty one visits
    // nothing). The stored copies are not written.
    using self = abc_functor_model_h;
    using members = core::member_list<core::member<&self::m_functor, copy_rule::share>,
                                      core::member<&self::m_data, copy_rule::share>,
                                      core::member<&self::m_cost_function, copy_rule::share>,
                                      core::member<&self::m_model_values>, core::member<&self::m_residuals>>;
};

}  // namespace ulvane::core::model

extern template class ulvane::core::member_handler_h<
    ulvane::core::model::abc_functor_model_h<ulvane::core::model_t, ulvane::core::data_t>,
    ulvane::core::model::abc_model_i>;
extern template class ulvane::core::model::abc_functor_model_h<ulvane::core::model_t, ulvane::core::data_t>;
