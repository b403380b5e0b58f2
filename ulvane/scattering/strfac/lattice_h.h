#pragma once

#include <cstddef>
#include <tuple>

#include "ulvane/core/serialization/class_versions.h"
#include "ulvane/scattering/strfac/lattice.h"
#include "ulvane/scattering/strfac/strfac_node_h.h"

// The structure factors of finite lattices as functor nodes of the wave-vector components qx
// (and qy), which are variables held by the node: it reads them from its own handles, whatever
// their names and their places in the name-sorted variable list. The count settings hold ints;
// another alternative throws std::bad_variant_access. Their records carry class version 1, which
// adds the components after the fields; a version 0 record takes them from its variable list.
namespace ulvane::scattering::strfac {

// m_period, m_count; qx.
template <class F>
struct continuous_lattice_1d_kind {
    using members = std::tuple<core::parameter_t, core::setting_t, core::variable_t>;
    static constexpr const char* name = "continuous_lattice_1d";
    static constexpr std::size_t formula_members[] = {2, 0, 1};

    static double value(const core::parameter_t& period, const core::setting_t& count, const core::variable_t& qx) {
        const double x = qx.value();
        const double a = operand_value(period);
        return continuous_lattice_1d(x, a, count.get_int_value());
    }
};

// m_period_x, m_period_y, m_count_x, m_count_y; qx, qy.
template <class F>
struct continuous_lattice_2d_kind {
    using members = std::tuple<core::parameter_t, core::parameter_t, core::setting_t, core::setting_t, core::variable_t,
                               core::variable_t>;
    static constexpr const char* name = "continuous_lattice_2d";
    static constexpr std::size_t formula_members[] = {4, 5, 0, 1, 2, 3};

    static double value(const core::parameter_t& period_x, const core::parameter_t& period_y,
                        const core::setting_t& count_x, const core::setting_t& count_y, const core::variable_t& qx,
                        const core::variable_t& qy) {
        const double x = qx.value();
        const double y = qy.value();
        const double a = operand_value(period_x);
        const double b = operand_value(period_y);
        const int n1 = count_x.get_int_value();
        return continuous_lattice_2d(x, y, a, b, n1, count_y.get_int_value());
    }
};

// A Gaussian peak at the nearest reciprocal-lattice point G, whose height A and extra width W
// are functors of the peak variable, which holds G when they are evaluated: m_peak_x,
// m_amplitude, m_width, m_period, m_count; qx.
template <class F>
struct descrete_lattice1d_kind {
    using members = std::tuple<peak_variable, F, F, core::parameter_t, core::setting_t, core::variable_t>;
    static constexpr const char* name = "descrete_lattice1d";
    static constexpr std::size_t formula_members[] = {5, 3, 4, 1, 2};

    static double value(const peak_variable& peak_x, const F& amplitude, const F& width,
                        const core::parameter_t& period, const core::setting_t& count, const core::variable_t& qx) {
        const double x = qx.value();
        const double a = operand_value(period);
        const double g = nearest_reciprocal_point(x, a);
        const int n = count.get_int_value();
        peak_x.variable.set_value(g);
        const double height = operand_value(amplitude);
        return descrete_lattice1d(x, a, n, height, operand_value(width));
    }
};

// The product of two such peaks, one height A of (Gx, Gy) and the widths Wx of Gx and Wy of Gy:
// m_peak_x, m_peak_y, m_amplitude, m_width_x, m_width_y, m_period_x, m_period_y, m_count_x,
// m_count_y; qx, qy.
template <class F>
struct descrete_lattice2d_kind {
    using members = std::tuple<peak_variable, peak_variable, F, F, F, core::parameter_t, core::parameter_t,
                               core::setting_t, core::setting_t, core::variable_t, core::variable_t>;
    static constexpr const char* name = "descrete_lattice2d";
    static constexpr std::size_t formula_members[] = {9, 10, 5, 6, 7, 8, 2, 3, 4};

    static double value(const peak_variable& peak_x, const peak_variable& peak_y, const F& amplitude, const F& width_x,
                        const F& width_y, const core::parameter_t& period_x, const core::parameter_t& period_y,
                        const core::setting_t& count_x, const core::setting_t& count_y, const core::variable_t& qx,
                        const core::variable_t& qy) {
        const double x = qx.value();
        const double y = qy.value();
        const double a = operand_value(period_x);
        const double b = operand_value(period_y);
        const int n1 = count_x.get_int_value();
        const int n2 = count_y.get_int_value();
        peak_x.variable.set_value(nearest_reciprocal_point(x, a));
        peak_y.variable.set_value(nearest_reciprocal_point(y, b));
        const double height = operand_value(amplitude);
        const double wx = operand_value(width_x);
        return descrete_lattice2d(x, y, a, b, n1, n2, height, wx, operand_value(width_y));
    }
};

template <class F>
using continuous_lattice_1d_h = strfac_node_h<continuous_lattice_1d_kind<F>>;
template <class F>
using continuous_lattice_2d_h = strfac_node_h<continuous_lattice_2d_kind<F>>;
template <class F>
using descrete_lattice1d_h = strfac_node_h<descrete_lattice1d_kind<F>>;
template <class F>
using descrete_lattice2d_h = strfac_node_h<descrete_lattice2d_kind<F>>;

extern template class strfac_node_h<continuous_lattice_1d_kind<core::functor_t<double>>>;
extern template class strfac_node_h<continuous_lattice_2d_kind<core::functor_t<double>>>;
extern template class strfac_node_h<descrete_lattice1d_kind<core::functor_t<double>>>;
extern template class strfac_node_h<descrete_lattice2d_kind<core::functor_t<double>>>;

}  // namespace ulvane::scattering::strfac

// Version 1 records add the wave-vector components; version 0 records still load.
namespace ulvane::core::serialization {
ULVANE_CLASS_VERSION_ROW(scattering::strfac::continuous_lattice_1d_h<functor_t<double>>, 1)
ULVANE_CLASS_VERSION_ROW(scattering::strfac::continuous_lattice_2d_h<functor_t<double>>, 1)
ULVANE_CLASS_VERSION_ROW(scattering::strfac::descrete_lattice1d_h<functor_t<double>>, 1)
ULVANE_CLASS_VERSION_ROW(scattering::strfac::descrete_lattice2d_h<functor_t<double>>, 1)
}  // namespace ulvane::core::serialization
