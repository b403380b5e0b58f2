// The potentials of a box, a sphere and a polyhedral box whose material's SLD reads a second
// variable T, and of a box whose SLD reads qz: array evaluation against the point path and a
// potential built afresh at each point, parallel against serial, the point path against
// 16π·SLD·F with the shapes' closed-form factors.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scattering/ff/ff_nodes.h"
#include "scattering/potential/potentials.h"
#include "scattering/reflectivity/variable_samples.h"
#include "support/point_differential.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/functor/arithmetic_nodes.h"
#include "ulvane/core/functor/leaf_nodes.h"
#include "ulvane/scattering/geometry/geometry_builders.h"
#include "ulvane/scattering/material/gradient_material_h.h"
#include "ulvane/scattering/potential/potential_builders.h"

namespace {

using namespace point_differential;
namespace fn = ulvane::core::functor;
namespace p = ulvane::scattering::potential;
using ulvane::core::setting_t;
using ulvane::scattering::material_t;
using ulvane::scattering::source_t;
using ulvane::scattering::vertex_t;
using cplx = std::complex<double>;
using real_t = functor_t<double>;
using row = row_t<cplx>;
using potential_test::free_parameter;

real_t identity(const variable_t& v) { return real_t(std::make_unique<fn::identity_functor_h<real_t>>(v)); }
real_t constant(double value) { return real_t(std::make_unique<fn::value_functor_h<real_t>>(value)); }
real_t operator*(real_t a, real_t b) {
    return real_t(std::make_unique<fn::multiply_functor_h<real_t, real_t, real_t>>(std::move(a), std::move(b)));
}
real_t operator+(real_t a, real_t b) {
    return real_t(std::make_unique<fn::plus_functor_h<real_t, real_t, real_t>>(std::move(a), std::move(b)));
}

// A material of one slice whose SLD is the functor, with the imaginary part 1e-8.
material_t material_of(const real_t& sld) {
    variable_t position("position");
    position.set_visible(false);
    const setting_t slices(
        std::make_unique<ulvane::core::entities::setting_h<setting_t, int>>("Number of slices", 1, ""));
    return material_t(std::make_unique<ulvane::scattering::material::gradient_amorphous_material_h<material_t>>(
        position, slices, sld, constant(1e-8), real_t(), false));
}

// The SLDs as functors of the variables and their values at a point: 1e-6·T, or 1e-6·(1 + 10·qz²).
struct sld_t {
    std::function<real_t(const variables_t&)> functor;
    std::function<double(const point_t&)> at;
};
const sld_t reads_t{[](const variables_t& v) { return constant(1e-6) * identity(v["T"]); },
                    [](const point_t& q) { return 1e-6 * q["T"]; }};
const sld_t reads_qz{[](const variables_t& v) {
                         return constant(1e-6) *
                                (constant(1.0) + constant(10.0) * identity(v["qz"]) * identity(v["qz"]));
                     },
                     [](const point_t& q) { return 1e-6 * (1.0 + 10.0 * q["qz"] * q["qz"]); }};

std::vector<vertex_t> origin() { return {{free_parameter(0), free_parameter(0), free_parameter(0)}}; }

constexpr double sixteen_pi = 50.26548245743669, wx = 10.0, wy = 20.0, wz = 30.0, radius = 4.0;

p::cplx_functor_t box(const variables_t& v, const sld_t& sld) {
    return p::make_box_potential(v["qx"], v["qy"], v["qz"], material_of(sld.functor(v)), source_t(), free_parameter(wx),
                                 free_parameter(wy), free_parameter(wz), free_parameter(0), free_parameter(0),
                                 free_parameter(0), origin(), "b", "");
}
p::cplx_functor_t sphere(const variables_t& v) {
    return p::make_sphere_potential(v["qx"], v["qy"], v["qz"], material_of(reads_t.functor(v)), source_t(),
                                    free_parameter(radius), free_parameter(0), origin(), "s", "");
}
p::cplx_functor_t polyhedral_box(const variables_t& v) {
    const auto zero = [] { return free_parameter(0); };
    const auto brick =
        ulvane::scattering::geometry::make_box_geometry(free_parameter(wx), free_parameter(wy), free_parameter(wz),
                                                        "00FF00", "brick", "", origin()[0], zero(), zero(), zero());
    return p::make_shape_potential(v["qx"], v["qy"], v["qz"], material_of(reads_t.functor(v)), brick, zero(), zero(),
                                   zero(), origin(), "Potential", "");
}

// A box of the element X, whose SLD the wavelength sets, under a neutron source whose wavelength
// (Å) is T: the source reads T, and worker copies share it.
p::cplx_functor_t box_under_wavelength(const variables_t& v) {
    return p::make_box_potential(v["qx"], v["qy"], v["qz"], variable_samples::wavelength_film::material(),
                                 variable_samples::neutrons_of(v["T"]), free_parameter(wx), free_parameter(wy),
                                 free_parameter(wz), free_parameter(0), free_parameter(0), free_parameter(0), origin(),
                                 "b", "");
}

double box_factor(const point_t& q) { return ff_nodes::box_value(q["qx"], q["qy"], q["qz"], wx, wy, wz); }
double sphere_factor(const point_t& q) { return ff_nodes::sphere_value(q["qx"], q["qy"], q["qz"], radius); }

// 16π·SLD·F within `relative` of the potential's scale 16π·|SLD|·V.
std::function<expected_t<cplx>(const point_t&)> potential_of(const sld_t& sld, double (*factor)(const point_t&),
                                                             double volume, double relative) {
    return [&sld, factor, volume, relative](const point_t& q) {
        const cplx rho(sld.at(q), 1e-8);
        return expected_t<cplx>{sixteen_pi * rho * factor(q), relative * sixteen_pi * std::abs(rho) * volume};
    };
}

const std::vector<double> qz_levels{0.1, -0.2, 0.0, 0.05, -0.05, 0.15, -0.15, 0.25, -0.25, 0.3, -0.3, 0.02, -0.1};
const std::vector<axis_t> wave_vectors{{"qx", -0.3, 0.3}, {"qy", -0.3, 0.3}, {"qz", -0.3, 0.3}};

// Within the potentials' block contract, 8 x 2^-52 of |V| (of the value: one position at the
// origin). A point of the closed-form shapes takes some 40 ns: 32,000 of them go to the pool.
row potential_row(const char* name, const std::string& second, const std::vector<double>& levels,
                  std::function<p::cplx_functor_t(const variables_t&)> build,
                  std::function<expected_t<cplx>(const point_t&)> expected, bool closed_form = true) {
    return {name,
            wave_vectors,
            second,
            levels,
            std::move(build),
            {},
            within<cplx>(8 * 0x1p-52),
            "8 x 2^-52 of |V|",
            std::move(expected),
            true,
            every_pattern,
            closed_form ? std::vector<std::size_t>{1, 300, 32000} : dear_sizes};
}

std::vector<row> every_row() {
    const double box_volume = wx * wy * wz, sphere_volume = 4.0 / 3.0 * M_PI * radius * radius * radius;
    return {
        potential_row(
            "box, SLD reading T", "T", t_levels, [](const variables_t& v) { return box(v, reads_t); },
            potential_of(reads_t, box_factor, box_volume, 1e-13)),
        potential_row("sphere, SLD reading T", "T", t_levels, sphere,
                      potential_of(reads_t, sphere_factor, sphere_volume, 1e-13)),
        // The polyhedral form factor of the box's mesh, whose points take some 2 us.
        potential_row("polyhedral box, SLD reading T", "T", t_levels, polyhedral_box,
                      potential_of(reads_t, box_factor, box_volume, 1e-8), false),
        potential_row("box under a source of wavelength T", "T", t_levels, box_under_wavelength,
                      [box_volume](const point_t& q) {
                          const cplx rho = variable_samples::wavelength_film::sld(q["T"]);
                          return expected_t<cplx>{sixteen_pi * rho * box_factor(q),
                                                  1e-9 * sixteen_pi * std::abs(rho) * box_volume};
                      }),
        potential_row(
            "box, SLD reading qz", "qz", qz_levels, [](const variables_t& v) { return box(v, reads_qz); },
            potential_of(reads_qz, box_factor, box_volume, 1e-13)),
    };
}

const std::vector<row>& rows() {
    static const std::vector<row> table = every_row();
    return table;
}

class variable_material_test : public ::testing::TestWithParam<std::size_t> {};

ULVANE_POINT_DIFFERENTIAL_TESTS(variable_material_test);

}  // namespace
