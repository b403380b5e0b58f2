/*
 * Computes the residuals and the cost for all the scalings with one template, where `if constexpr`
 * removes the steps a scaling does not need. An evaluation checks the array lengths, reads the
 * settings, writes the weighted residuals and then passes their sum of squares to normalize. The
 * caller sizes the residual array beforehand, and that size sets the number of points. The macros
 * at the end instantiate the template once for each entry of the scaling list.
 */
#include "ulvane/core/model/scaling_cost_h.h"

#include <cmath>
#include <string>

#include "ulvane/core/entities/member_handler_impl.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/math/mpfit_enorm.h"
#include "ulvane/math/mpfit_vector_loops.h"

namespace ulvane::core::model {

namespace sz = serialization;

namespace {

// The values per point of `count` coordinates over n > 0 points; refuses a count that is not a
// positive multiple of n.
std::size_t point_dimension(std::size_t count, std::size_t n) {
    // The first test also catches a count of 0, which the remainder alone would let through. 12
    // coordinates over 4 points give 3 per point; 10 over 4 are refused.
    if (count < n || count % n != 0)
        throw_ulvane_exc("cost: " + std::to_string(count) + " coordinates do not divide into " + std::to_string(n) +
                         " points");
    return count / n;
}

// The square root of the plain sum of squares of the point's k coordinates.
double modulus(const double* point, std::size_t k) {
    double sum = 0.0;
    for (std::size_t j = 0; j < k; ++j) sum += point[j] * point[j];
    return std::sqrt(sum);
}

}  // namespace

template <class C, class Scaling>
scaling_cost_h<C, Scaling>::~scaling_cost_h() = default;

template <class C, class Scaling>
double scaling_cost_h<C, Scaling>::evaluate(const array_t<double>& coordinates, const array_t<double>& values,
                                            const array_t<double>& errors, const array_t<double>& model_values,
                                            array_t<double>& residuals) {
    const std::size_t n = residuals.size();
    check_cost_array(values, n, "values");
    check_cost_array(model_values, n, "model values");
    if constexpr (Scaling::reads_errors) check_cost_array(errors, n, "errors");
    // Has to come before point_dimension, which divides by n.
    if (n == 0) return 0.0;
    std::size_t k = 0;
    if constexpr (Scaling::q_power > 0) k = point_dimension(coordinates.size(), n);
    const double weight = this->read_weight();
    // The weight applies to the squared residual, so each residual takes its root: with weight 4,
    // a residual of 3 becomes 6, and 36 is 4 times 9.
    const double s = std::sqrt(weight);
    bool weigh = true;
    // Without this setting the flag stays true, and those scalings ignore it.
    if constexpr (Scaling::error_weighting) weigh = m_error_weighting.get_string_value() != "none";
    double norm = 0.0;
    if constexpr (Scaling::weighted_difference) {
        // The inner call fills the residuals before mpfit_enorm runs, since arguments are
        // evaluated before the call.
        norm = math::mpfit_enorm(n, residuals.data(),
                                 math::mpfit_weighted_differences(n, values.data(), model_values.data(), errors.data(),
                                                                  s, weigh, residuals.data()));
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            // Unread errors are not indexed, so that array may then have a different length or be
            // empty.
            const double sigma = Scaling::reads_errors ? errors[i] : 0.0;
            const double q = Scaling::q_power > 0 ? modulus(coordinates.data() + i * k, k) : 0.0;
            // For q2 with value 5, model value 3 and the point (3, 4), q is 5 and the residual 2 *
            // 25 = 50; weight 4 makes it 100.
            residuals[i] = Scaling::residual(values[i], model_values[i], sigma, q, weigh) * s;
        }
        norm = math::mpfit_enorm(n, residuals.data());
    }
    // The norm is a root, so squaring it gives the sum of squares, which already contains the
    // weight.
    return this->normalize(norm * norm, weight, residuals);
}

#define ULVANE_SCALING_COST_INSTANCE(kind) template class scaling_cost_h<cost_t, kind##_scaling>;
ULVANE_COST_SCALINGS(ULVANE_SCALING_COST_INSTANCE)
#undef ULVANE_SCALING_COST_INSTANCE

}  // namespace ulvane::core::model

#define ULVANE_SCALING_COST_MEMBERS(kind)                                                               \
    template class ulvane::core::member_handler_h<                                                      \
        ulvane::core::model::scaling_cost_h<ulvane::core::cost_t, ulvane::core::model::kind##_scaling>, \
        ulvane::core::model::abc_cost_h<ulvane::core::cost_t>>;
ULVANE_COST_SCALINGS(ULVANE_SCALING_COST_MEMBERS)
#undef ULVANE_SCALING_COST_MEMBERS
