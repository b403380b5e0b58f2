#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/model/abc_cost_h.h"
#include "ulvane/core/model/cost_t.h"
#include "ulvane/core/serialization/archive_fwd.h"

// The eight cost functions: one template over a scaling, one small type per scaling with its
// name, what it reads and its residual before the weight. Instantiated in scaling_cost_h.cpp.
namespace ulvane::core::model {

// The scalings, each `kind` giving kind##_scaling and kind##_scaling_cost_h<C>.
#define ULVANE_COST_SCALINGS(X) X(no) X(log) X(sqrt) X(q2) X(q4) X(logq) X(logq2) X(logq4)

namespace scaling_detail {

// ln x for x > 0, else 0 (NaN too).
inline double log_or_zero(double x) { return x > 0 ? std::log(x) : 0.0; }
// x for x > 0, else 0 (NaN too).
inline double positive_part(double x) { return x > 0 ? x : 0.0; }

// What a scaling reads: whether it has the "Error Weighting" setting, whether it reads the
// errors, and the power of the coordinates' modulus q in its residual (0: coordinates unread).
// Each scaling adds its `name` and its `residual(d, m, sigma, q, weigh)` before the weight, from
// the data value d, the model value m, the error sigma (0 where unread), q (0 where unread) and
// whether the errors weight it ("Error Weighting" not "none"); one whose residual is that of the
// error-weighted evaluation says `weighted_difference` instead.
template <bool ErrorWeighting, bool ReadsErrors, int QPower>
struct scaling_traits {
    static constexpr bool error_weighting = ErrorWeighting;
    static constexpr bool reads_errors = ReadsErrors;
    static constexpr int q_power = QPower;
    static constexpr bool weighted_difference = false;
};

// (d - m) or (L(d) - L(m)) times q to the power.
template <int QPower, bool Logarithmic>
struct modulus_scaling : scaling_traits<false, false, QPower> {
    static double residual(double d, double m, double, double q, bool) {
        double r = Logarithmic ? log_or_zero(d) - log_or_zero(m) : d - m;
        for (int i = 0; i < QPower; ++i) r *= q;
        return r;
    }
};

}  // namespace scaling_detail

// (d - m) / sigma, or d - m: the residuals of the error-weighted evaluation, formed by its loop.
struct no_scaling : scaling_detail::scaling_traits<true, true, 0> {
    static constexpr const char* name = "none";
    static constexpr bool weighted_difference = true;
};

// The factor uses the raw data value.
struct log_scaling : scaling_detail::scaling_traits<true, true, 0> {
    static constexpr const char* name = "log";
    static double residual(double d, double m, double sigma, double, bool weigh) {
        const double g = weigh && sigma > 0 ? d / sigma : 1.0;
        return (scaling_detail::log_or_zero(d) - scaling_detail::log_or_zero(m)) * g;
    }
};

// Always weighted by the errors.
struct sqrt_scaling : scaling_detail::scaling_traits<false, true, 0> {
    static constexpr const char* name = "sqrt";
    static double residual(double d, double m, double sigma, double, bool) {
        const double a = std::sqrt(scaling_detail::positive_part(d));
        const double b = std::sqrt(scaling_detail::positive_part(m));
        const double h = sigma > 0 ? 2.0 * a / sigma : 1.0;
        return (a - b) * h;
    }
};

struct q2_scaling : scaling_detail::modulus_scaling<2, false> {
    static constexpr const char* name = "q2";
};
struct q4_scaling : scaling_detail::modulus_scaling<4, false> {
    static constexpr const char* name = "q4";
};
struct logq_scaling : scaling_detail::modulus_scaling<1, true> {
    static constexpr const char* name = "logq";
};
struct logq2_scaling : scaling_detail::modulus_scaling<2, true> {
    static constexpr const char* name = "logq2";
};
struct logq4_scaling : scaling_detail::modulus_scaling<4, true> {
    static constexpr const char* name = "logq4";
};

// A cost function of one scaling. Its `evaluate` writes residual i = scaling residual times the
// square root of the weight, and answers their sum of squares, normalised when "Normalize" is
// set. Arrays of another length than the residuals, and (where the scaling reads them)
// coordinates that are not a whole number of values per point, are refused before anything is
// written: such a cost cannot be computed, and answering 0 would look like a perfect fit.
template <class C, class Scaling>
class scaling_cost_h final : public core::member_handler_h<scaling_cost_h<C, Scaling>, abc_cost_h<C>> {
    using base_type = core::member_handler_h<scaling_cost_h<C, Scaling>, abc_cost_h<C>>;

public:
    using scaling = Scaling;

    // The registry's default instance: empty settings, left to `load`.
    scaling_cost_h() = default;
    scaling_cost_h(setting_t weight, setting_t normalize) requires(!Scaling::error_weighting)
        : base_type(std::move(weight), std::move(normalize)) {}
    scaling_cost_h(setting_t weight, setting_t normalize, setting_t error_weighting) requires(Scaling::error_weighting)
        : base_type(std::move(weight), std::move(normalize)), m_error_weighting(std::move(error_weighting)) {}
    scaling_cost_h(const scaling_cost_h& other) : base_type(other) { core::copy_members(*this, other); }
    scaling_cost_h& operator=(const scaling_cost_h&) = delete;
    ~scaling_cost_h() override;

    scaling_cost_h* clone() const override { return new scaling_cost_h(*this); }
    std::string get_scaling_name() const override { return Scaling::name; }

    double evaluate(const array_t<double>& coordinates, const array_t<double>& values, const array_t<double>& errors,
                    const array_t<double>& model_values, array_t<double>& residuals) override;

private:
    // Stays empty where the scaling has no such setting.
    setting_t m_error_weighting;

public:
    // "Error Weighting" where the scaling has it: visited after the base's settings, recorded after
    // the abc_cost_h part.
    using self = scaling_cost_h;
    using members = std::conditional_t<Scaling::error_weighting,
                                       core::member_list<core::member<&self::m_error_weighting>>, core::member_list<>>;
};

#define ULVANE_SCALING_COST_ALIAS(kind) \
    template <class C>                  \
    using kind##_scaling_cost_h = scaling_cost_h<C, kind##_scaling>;
ULVANE_COST_SCALINGS(ULVANE_SCALING_COST_ALIAS)
#undef ULVANE_SCALING_COST_ALIAS

}  // namespace ulvane::core::model

#define ULVANE_SCALING_COST_EXTERN(kind)                                                                \
    extern template class ulvane::core::member_handler_h<                                               \
        ulvane::core::model::scaling_cost_h<ulvane::core::cost_t, ulvane::core::model::kind##_scaling>, \
        ulvane::core::model::abc_cost_h<ulvane::core::cost_t>>;                                         \
    extern template class ulvane::core::model::scaling_cost_h<ulvane::core::cost_t,                     \
                                                              ulvane::core::model::kind##_scaling>;
ULVANE_COST_SCALINGS(ULVANE_SCALING_COST_EXTERN)
#undef ULVANE_SCALING_COST_EXTERN
