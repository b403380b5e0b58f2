#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/model/abc_cost_i.h"
#include "ulvane/core/model/cost_t.h"
#include "ulvane/core/serialization/archive_fwd.h"

namespace ulvane::core::model {

// The settings of a usable cost function: a double "Weight" (each residual is multiplied by its
// square root), a bool "Normalize" (costs relative to the first one after a reset) and the string
// "Error Weighting" of the classes that have it ("none" ignores the data errors, "data" uses them).
setting_t make_weight_setting(double weight);
setting_t make_normalize_setting(bool normalize);
setting_t make_error_weighting_setting(const std::string& mode);

// The base of the cost functions: the weight, the optional normalisation against a reference cost
// and the plain error-weighted evaluation, shared by every scaling. Copies share the settings and
// start without a reference.
template <class C>
class abc_cost_h : public core::member_handler_h<abc_cost_h<C>, abc_cost_i> {
    using base_type = core::member_handler_h<abc_cost_h<C>, abc_cost_i>;

public:
    // The registry's default instance: empty settings, left to `load`.
    abc_cost_h() = default;
    abc_cost_h(setting_t weight, setting_t normalize);
    abc_cost_h(const abc_cost_h& other);
    abc_cost_h& operator=(const abc_cost_h&) = delete;
    ~abc_cost_h() override;

    abc_cost_h* clone() const override = 0;

    // The next normalised evaluation takes a new reference.
    void reset() override { m_reference_cost = 0.0; }
    // The base scales nothing: 0.0, nothing written.
    double evaluate(const array_t<double>& coordinates, const array_t<double>& values, const array_t<double>& errors,
                    const array_t<double>& model_values, array_t<double>& residuals) override;
    // w * sum(((d - m) / sigma)^2) with factor 1 where sigma is not positive; never normalised.
    // Arrays of another length than the residuals are refused before anything is read.
    double evaluate_weighted(const array_t<double>& coordinates, const array_t<double>& values,
                             const array_t<double>& errors, const array_t<double>& model_values,
                             array_t<double>& residuals) override;

    void load(serialization::input_archive_t& ar, std::uint32_t version) override;

    double reference_cost() const { return m_reference_cost; }

protected:
    double read_weight() const;
    // The last step of a scaled evaluation of raw cost x: x itself without normalisation, else
    // the cost relative to the reference (taken from the first positive finite unweighted cost
    // after a reset) times w, with the residuals rescaled to match.
    double normalize(double x, double weight, array_t<double>& residuals);

private:
    setting_t m_weight;
    setting_t m_normalize;
    double m_reference_cost = 0.0;

public:
    // "Weight" and "Normalize": visited after the entity's settings, recorded after the abc_cost_i
    // part. The reference is never written and a copy starts without one.
    using self = abc_cost_h;
    using members = core::member_list<core::member<&self::m_weight>, core::member<&self::m_normalize>>;
};

// "cost: <n> <what> for <count> residuals" unless the array holds one element per residual.
void check_cost_array(const array_t<double>& array, std::size_t count, const char* what);

}  // namespace ulvane::core::model

extern template class ulvane::core::member_handler_h<ulvane::core::model::abc_cost_h<ulvane::core::cost_t>,
                                                     ulvane::core::model::abc_cost_i>;
extern template class ulvane::core::model::abc_cost_h<ulvane::core::cost_t>;
