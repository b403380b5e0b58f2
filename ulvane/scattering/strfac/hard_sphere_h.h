#pragma once

#include <cstddef>
#include <tuple>

#include "ulvane/scattering/strfac/hard_sphere.h"
#include "ulvane/scattering/strfac/strfac_node_h.h"

// The liquid-like structure factors of spheres as functor nodes of q, itself a functor. The
// parameters and q are read at every evaluation.
namespace ulvane::scattering::strfac {

// Percus-Yevick hard spheres: m_q, m_radius, m_volume_fraction.
template <class F>
struct hard_sphere_kind {
    using members = std::tuple<F, core::parameter_t, core::parameter_t>;
    static constexpr const char* name = "hard_sphere";
    static constexpr std::size_t formula_members[] = {0, 1, 2};

    static double value(const F& q, const core::parameter_t& radius, const core::parameter_t& volume_fraction) {
        const double x = operand_value(q);
        const double r = operand_value(radius);
        return hard_sphere(x, r, operand_value(volume_fraction));
    }
};

// Sticky hard spheres: m_q, m_radius, m_volume_fraction, m_stickiness.
template <class F>
struct steaky_hard_sphere_kind {
    using members = std::tuple<F, core::parameter_t, core::parameter_t, core::parameter_t>;
    static constexpr const char* name = "steaky_hard_sphere";
    static constexpr std::size_t formula_members[] = {0, 1, 2, 3};

    static double value(const F& q, const core::parameter_t& radius, const core::parameter_t& volume_fraction,
                        const core::parameter_t& stickiness) {
        const double x = operand_value(q);
        const double r = operand_value(radius);
        const double eta = operand_value(volume_fraction);
        return steaky_hard_sphere(x, r, eta, operand_value(stickiness));
    }
};

template <class F>
using hard_sphere_h = strfac_node_h<hard_sphere_kind<F>>;
template <class F>
using steaky_hard_sphere_h = strfac_node_h<steaky_hard_sphere_kind<F>>;

extern template class strfac_node_h<hard_sphere_kind<core::functor_t<double>>>;
extern template class strfac_node_h<steaky_hard_sphere_kind<core::functor_t<double>>>;

}  // namespace ulvane::scattering::strfac
