#pragma once

#include <cstdint>
#include <functional>

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/optimizer/abc_model_minimizer_h.h"
#include "ulvane/core/optimizer/mpfit_minpack.h"
#include "ulvane/core/serialization/archive_fwd.h"

namespace ulvane::core::optimizer {

// The bounded, constrained least-squares optimiser of a model stack: a Levenberg-Marquardt fit
// pass, then a zero-iteration pass at the solution whose Jacobian of the plain error-weighted
// residuals gives the parameters' standard errors. The run always answers true; the outcome is
// in the status and message.
template <class O>
class lm_optimizer_h : public core::member_handler_h<lm_optimizer_h<O>, abc_model_minimizer_h<O>> {
    using base_type = core::member_handler_h<lm_optimizer_h<O>, abc_model_minimizer_h<O>>;

public:
    // The registry's default instance: empty settings, left to `load`.
    lm_optimizer_h() = default;
    // Refuses an empty target.
    lm_optimizer_h(modelstack_t target, setting_t max_iterations, setting_t max_evaluations, setting_t report_interval,
                   setting_t raise_on_failure, setting_t ftol, setting_t xtol, setting_t gtol);
    // The base's copy; the tolerance settings shared.
    lm_optimizer_h(const lm_optimizer_h& other);
    lm_optimizer_h& operator=(const lm_optimizer_h&) = delete;
    ~lm_optimizer_h() override;

    lm_optimizer_h* clone() const override { return new lm_optimizer_h(*this); }
    // The base's settings, then ftol, xtol and gtol.
    void visit_settings(std::function<void(setting_t&)> visitor, int depth) override;
    // Iteration and cost kept, the models' results stored, then event 1001.
    void report_iteration(std::size_t iteration, double cost) override;
    bool run() override;

private:
    setting_t m_ftol;
    setting_t m_xtol;
    setting_t m_gtol;
    // The relative precision of the residuals, from which the finite-difference steps follow.
    double m_epsfcn = mpfit_epsilon;

public:
    // In record order, after the base part; the finite-difference precision is not written.
    using self = lm_optimizer_h;
    using members =
        core::member_list<core::member<&self::m_ftol>, core::member<&self::m_gtol>, core::member<&self::m_xtol>>;
};

// The message and status of each code of the fit pass; false for a code outside the table.
bool lm_outcome(int code, std::uint64_t& status, const char*& message);

// A fit of `target` with 200 iterations at most, no evaluation limit, no reports, no raise on
// failure and the tolerances 1e-10.
optimizer_t make_lm_optimizer(modelstack_t target);

}  // namespace ulvane::core::optimizer

extern template class ulvane::core::member_handler_h<
    ulvane::core::optimizer::lm_optimizer_h<ulvane::core::optimizer_t>,
    ulvane::core::optimizer::abc_model_minimizer_h<ulvane::core::optimizer_t>>;
extern template class ulvane::core::optimizer::lm_optimizer_h<ulvane::core::optimizer_t>;
