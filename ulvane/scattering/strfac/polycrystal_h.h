#pragma once

#include <cstddef>
#include <tuple>

#include "ulvane/scattering/strfac/polycrystal.h"
#include "ulvane/scattering/strfac/strfac_node_h.h"

// The interference of a finite paracrystalline stack as functor nodes of q, itself a functor.
// The count setting holds an int and the background setting a bool; another alternative throws
// std::bad_variant_access.
namespace ulvane::scattering::strfac {

// m_q, m_spacing, m_disorder, m_count, m_with_background.
template <class F>
struct polycrystal_kind {
    using members = std::tuple<F, core::parameter_t, core::parameter_t, core::setting_t, core::setting_t>;
    static constexpr const char* name = "polycrystal";
    static constexpr std::size_t formula_members[] = {0, 1, 2, 3, 4};

    static double value(const F& q, const core::parameter_t& spacing, const core::parameter_t& disorder,
                        const core::setting_t& count, const core::setting_t& with_background) {
        const double x = operand_value(q);
        const double d = operand_value(spacing);
        const int n = count.get_int_value();
        const double sigma = operand_value(disorder);
        return polycrystal(x, d, n, sigma, with_background.get_bool_value());
    }
};

// The diffuse background alone: m_q, m_spacing, m_disorder, m_count.
template <class F>
struct polycr_bkgr_kind {
    using members = std::tuple<F, core::parameter_t, core::parameter_t, core::setting_t>;
    static constexpr const char* name = "polycr_bkgr";
    static constexpr std::size_t formula_members[] = {0, 1, 2, 3};

    static double value(const F& q, const core::parameter_t& spacing, const core::parameter_t& disorder,
                        const core::setting_t& count) {
        const double x = operand_value(q);
        const double d = operand_value(spacing);
        const int n = count.get_int_value();
        return polycr_bkgr(x, d, n, operand_value(disorder));
    }
};

template <class F>
using polycrystal_h = strfac_node_h<polycrystal_kind<F>>;
template <class F>
using polycr_bkgr_h = strfac_node_h<polycr_bkgr_kind<F>>;

extern template class strfac_node_h<polycrystal_kind<core::functor_t<double>>>;
extern template class strfac_node_h<polycr_bkgr_kind<core::functor_t<double>>>;

}  // namespace ulvane::scattering::strfac
