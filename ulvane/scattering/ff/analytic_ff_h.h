#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/ff/wave_vector_node_h.h"

namespace ulvane::scattering::ff {

// The closed-form solids: the number of parameters and the kernel over their values, in member
// order, at one point and at n points of columns.
#define ULVANE_ANALYTIC_FF_KIND(kind, count)                                                                \
    struct kind##_ff_kind {                                                                                 \
        static constexpr std::size_t parameter_count = count;                                               \
        static double value(double qx, double qy, double qz, const std::array<double, parameter_count>& p); \
        static void block(std::size_t n, const double* qx, const double* qy, const double* qz,              \
                          const std::array<double, parameter_count>& p, double* out);                       \
    };
ULVANE_ANALYTIC_FF_KIND(box, 6)       // wx, wy, wz, swx, swy, swz
ULVANE_ANALYTIC_FF_KIND(sphere, 2)    // radius, sw
ULVANE_ANALYTIC_FF_KIND(cylinder, 4)  // radius, height, swp, swz
#undef ULVANE_ANALYTIC_FF_KIND

// The form factor of a closed-form solid as a leaf of a complex functor graph: the kernel at the
// current q and parameter values, imaginary part 0. A copy shares free parameters and clones
// expressions. Its record is the functor base part, then the parameters in member order.
template <class F, class Kind>
class analytic_ff_h final : public core::member_visits_h<analytic_ff_h<F, Kind>, wave_vector_node_h> {
    using base_type = core::member_visits_h<analytic_ff_h<F, Kind>, wave_vector_node_h>;

public:
    using kind_type = Kind;
    static constexpr std::size_t parameter_count = Kind::parameter_count;
    using parameters_type = std::array<core::parameter_t, parameter_count>;

    // The registry's default instance: empty parameters, left to load.
    analytic_ff_h() = default;
    analytic_ff_h(core::variable_t qx, core::variable_t qy, core::variable_t qz, parameters_type parameters);
    analytic_ff_h(const analytic_ff_h& other);

    analytic_ff_h* clone() const override { return new analytic_ff_h(*this); }
    std::complex<double> evaluate() override;
    // The parameters read once, the kernel over the block's wave-vector columns.
    void evaluate_block(const core::functor::evaluation_block& block, std::complex<double>* out) override;
    void save(core::serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(core::serialization::input_archive_t& ar, std::uint32_t version) override;

    // The parameters' current values, in member order.
    std::array<double, parameter_count> parameter_values() const;

private:
    parameters_type m_parameters;
    core::functor::block_buffer<double> m_values;

public:
    using self = analytic_ff_h;
    using members = core::member_list<core::member<&self::m_parameters>>;
};

template <class F>
using box_ff_h = analytic_ff_h<F, box_ff_kind>;
template <class F>
using sphere_ff_h = analytic_ff_h<F, sphere_ff_kind>;
template <class F>
using cylinder_ff_h = analytic_ff_h<F, cylinder_ff_kind>;

}  // namespace ulvane::scattering::ff

extern template class ulvane::scattering::ff::analytic_ff_h<ulvane::core::functor_t<std::complex<double>>,
                                                            ulvane::scattering::ff::box_ff_kind>;
extern template class ulvane::scattering::ff::analytic_ff_h<ulvane::core::functor_t<std::complex<double>>,
                                                            ulvane::scattering::ff::sphere_ff_kind>;
extern template class ulvane::scattering::ff::analytic_ff_h<ulvane::core::functor_t<std::complex<double>>,
                                                            ulvane::scattering::ff::cylinder_ff_kind>;

namespace ulvane::scattering {

// Each makes the node, wraps it and sets its "Name" and "Notes".
core::functor_t<std::complex<double>> make_box_ff(core::variable_t qx, core::variable_t qy, core::variable_t qz,
                                                  core::parameter_t wx, core::parameter_t wy, core::parameter_t wz,
                                                  core::parameter_t swx, core::parameter_t swy, core::parameter_t swz,
                                                  std::string name, std::string notes);
core::functor_t<std::complex<double>> make_sphere_ff(core::variable_t qx, core::variable_t qy, core::variable_t qz,
                                                     core::parameter_t radius, core::parameter_t sw, std::string name,
                                                     std::string notes);
core::functor_t<std::complex<double>> make_cylinder_ff(core::variable_t qx, core::variable_t qy, core::variable_t qz,
                                                       core::parameter_t radius, core::parameter_t height,
                                                       core::parameter_t swp, core::parameter_t swz, std::string name,
                                                       std::string notes);

}  // namespace ulvane::scattering
