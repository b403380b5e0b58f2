/*
 * Supplies what costs have in common: their settings, the length check of their arrays, a weighted
 * sum of squares and scaling by a reference cost. evaluate_weighted fills the caller's residuals
 * and returns their squared norm; normalize takes such a cost with its residuals and scales both,
 * so that they stay consistent. The reference is kept between calls and cleared by load.
 */
#include "ulvane/core/model/abc_cost_h.h"

#include <cmath>
#include <memory>
#include <utility>

#include "ulvane/core/entities/member_handler_impl.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/math/mpfit_enorm.h"
#include "ulvane/math/mpfit_vector_loops.h"

namespace ulvane::core::model {

namespace sz = serialization;

setting_t make_weight_setting(double weight) {
    return setting_t(std::make_unique<entities::setting_h<setting_t, double>>(
        "Weight", weight, "Factor of the cost; each residual is multiplied by its square root"));
}

setting_t make_normalize_setting(bool normalize) {
    return setting_t(std::make_unique<entities::setting_h<setting_t, bool>>(
        "Normalize", normalize, "Costs relative to the first evaluation after a reset"));
}

setting_t make_error_weighting_setting(const std::string& mode) {
    return setting_t::make_string_option("Error Weighting", mode,
                                         array_t<std::string>::make_from_vector({"data", "none"}),
                                         "\"none\" ignores the data errors");
}

void check_cost_array(const array_t<double>& array, std::size_t count, const char* what) {
    if (array.size() != count)
        throw_ulvane_exc("cost: " + std::to_string(array.size()) + " " + what + " for " + std::to_string(count) +
                         " residuals");
}

template <class C>
abc_cost_h<C>::abc_cost_h(setting_t weight, setting_t normalize)
    : m_weight(std::move(weight)), m_normalize(std::move(normalize)) {}

template <class C>
abc_cost_h<C>::abc_cost_h(const abc_cost_h& other) : base_type(other) {
    core::copy_members(*this, other);
}

template <class C>
abc_cost_h<C>::~abc_cost_h() = default;

// The base cost is 0 and leaves the residuals untouched.
template <class C>
double abc_cost_h<C>::evaluate(const array_t<double>&, const array_t<double>&, const array_t<double>&,
                               const array_t<double>&, array_t<double>&) {
    return 0.0;
}

template <class C>
double abc_cost_h<C>::evaluate_weighted(const array_t<double>&, const array_t<double>& values,
                                        const array_t<double>& errors, const array_t<double>& model_values,
                                        array_t<double>& residuals) {
    // The caller sizes the residuals beforehand, and that size is the count the others must match,
    // since the loops below get bare pointers.
    const std::size_t n = residuals.size();
    check_cost_array(values, n, "values");
    check_cost_array(errors, n, "errors");
    check_cost_array(model_values, n, "model values");
    // The square root puts the weight into the squares: weight 4 doubles each residual, which
    // makes its square count fourfold.
    const math::mpfit_square_sum squares = math::mpfit_weighted_differences(
        n, values.data(), model_values.data(), errors.data(), std::sqrt(read_weight()), true, residuals.data());
    const double norm = math::mpfit_enorm(n, residuals.data(), squares);
    return norm * norm;
}

template <class C>
double abc_cost_h<C>::read_weight() const {
    return m_weight.get_double_value();
}

// With x = 8 and weight 2 the first call sets the reference to 4, halves the residuals and returns
// 4 * 2 / 4 = 2. A later x = 2 gives 0.5. The weight is divided out first, so the reference does
// not depend on it.
template <class C>
double abc_cost_h<C>::normalize(double x, double weight, array_t<double>& residuals) {
    if (!m_normalize.get_bool_value()) return x;
    const double unweighted = weight > 0 ? x / weight : x;
    // Zero means not yet set. A zero, infinite or NaN cost does not become the reference, and
    // until one is found x and the residuals pass through unscaled.
    if (m_reference_cost == 0.0 && unweighted > 0 && std::isfinite(unweighted)) m_reference_cost = unweighted;
    if (!(m_reference_cost > 0)) return x;
    const double scale = 1.0 / std::sqrt(m_reference_cost);
    for (double& r : residuals) r *= scale;
    return unweighted * weight / m_reference_cost;
}

template <class C>
void abc_cost_h<C>::load(sz::input_archive_t& ar, std::uint32_t version) {
    base_type::load(ar, version);
    // A loaded cost takes its reference anew from the next usable evaluation.
    m_reference_cost = 0.0;
}

template class abc_cost_h<cost_t>;

}  // namespace ulvane::core::model

template class ulvane::core::member_handler_h<ulvane::core::model::abc_cost_h<ulvane::core::cost_t>,
                                              ulvane::core::model::abc_cost_i>;
