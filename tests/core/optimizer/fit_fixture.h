/*
 * Builds what a fit test needs, from the parameters up to the optimiser. A test makes parameters
 * with limited(), puts its models into a stack with make_stack() and hands the stack and an
 * lm_settings to make_lm(), which places a constrained_lm behind the general optimizer_t.
 * Constraints go in through implementation() and attach(), once the optimiser exists and before it
 * minimises.
 */
#pragma once

// Fits for the optimiser tests: models over in-memory data, stacks, optimisers with chosen
// settings, and a Levenberg-Marquardt optimiser that takes constraints.
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/model/model_fixture.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/model/modelstack_h.h"
#include "ulvane/core/optimizer/lm_optimizer_h.h"

namespace fit_fixture {

using namespace model_fixture;
using ulvane::core::constraint_t;
using ulvane::core::optimizer_t;
using ulvane::core::setting_t;
using lm_t = ulvane::core::optimizer::lm_optimizer_h<optimizer_t>;

inline modelstack_t make_stack(std::vector<model_t> models) {
    return modelstack_t(std::make_unique<ulvane::core::model::modelstack_h<modelstack_t>>(std::move(models)));
}

inline parameter_t limited(const std::string& name, double value, double lo = -1e3, double hi = 1e3) {
    parameter_t p = free_parameter(name, value);
    p.getp()->set_limits(lo, hi);
    return p;
}

// Tests name just the fields they change, as in {.max_iterations = 40, .report_interval = 1};
// designated initialisers must follow the order of declaration here.
struct lm_settings {
    int max_iterations = 200;
    int max_evaluations = 0;
    int report_interval = 0;
    bool raise = false;
    double ftol = 1e-10, xtol = 1e-10, gtol = 1e-10;
};

// The optimiser with the constraints a test attaches.
class constrained_lm : public lm_t {
public:
    constrained_lm(modelstack_t target, const lm_settings& s)
        : lm_t(std::move(target), integer("Maximum Iterations", s.max_iterations),
               integer("Maximum Evaluations", s.max_evaluations), integer("Report Interval", s.report_interval),
               setting_t(std::make_unique<ulvane::core::entities::setting_h<setting_t, bool>>("Raise", s.raise, "")),
               real("ftol", s.ftol), real("xtol", s.xtol), real("gtol", s.gtol)) {}
    // A second constraint under the same key replaces the first.
    void attach(std::uint64_t key, constraint_t constraint) { constraint_map().insert_or_assign(key, constraint); }

private:
    static setting_t integer(const char* name, int value) {
        return setting_t::make_bound_int(name, value, INT_MIN, INT_MAX, "", false);
    }
    // The range goes down to -1 so that a test can pass a zero or negative tolerance and see the
    // optimiser itself refuse it.
    static setting_t real(const char* name, double value) {
        return setting_t::make_bound_double(name, value, -1.0, 1.0, "", false);
    }
};

inline optimizer_t make_lm(modelstack_t target, const lm_settings& s = {}) {
    return optimizer_t(std::make_unique<constrained_lm>(std::move(target), s));
}

// Throws std::bad_cast if the implementation is not a constrained_lm.
inline constrained_lm& implementation(optimizer_t& optimizer) {
    return dynamic_cast<constrained_lm&>(*optimizer.getp());
}

}  // namespace fit_fixture
