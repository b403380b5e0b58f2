/*
 * Finds the scattering length density at one depth by walking a stack of layer records downwards
 * from the top surface. Construction from handles, copying and loading each end with the records
 * built, and evaluation brings them up to date before reading them. The walk picks a layer or an
 * interface and leaves the value itself to the derived class's `layer_sld` and `interface_sld`.
 */
#include "ulvane/scattering/profile/abc_profile_h.h"

#include <complex>
#include <cstddef>
#include <utility>
#include <vector>

#include "ulvane/core/entities/member_handler_impl.h"
#include "ulvane/scattering/layerinfo/abc_layered_functor_h_impl.h"
#include "ulvane/scattering/profile/layerinfo_profile_t.h"

template class ulvane::scattering::reflectivity::abc_layered_functor_h<
    ulvane::core::functor_t<std::complex<double>>, ulvane::scattering::profile::layerinfo_profile_t>;

namespace ulvane::scattering::profile {

namespace {

// The half-width of an interface's window.
template <class R>
double window(const R& record) {
    // At this distance the erf argument in `profile_sld0_h` is ±3, which leaves the blend about
    // 1.1e-5 of the contrast away from the plain layer's value.
    return record.m_sigma * 3.0 * 1.41421356237;
}

}  // namespace

template <class F, class R>
abc_profile_h<F, R>::abc_profile_h(core::functor_t<double> depth, multilayer_t multilayer, source_t source)
    : base_type(std::move(multilayer), std::move(source)), m_depth(std::move(depth)) {}

template <class F, class R>
abc_profile_h<F, R>::abc_profile_h(const abc_profile_h& other) : base_type(other) {
    core::copy_members(*this, other);
    this->rebuild_layerinfo();
}

template <class F, class R>
abc_profile_h<F, R>::~abc_profile_h() = default;

template <class F, class R>
std::complex<double> abc_profile_h<F, R>::evaluate() {
    const double z = core::operand_value(m_depth);
    // Must precede the look at the records: `layers[1]` and `layers[n - 2]` below rely on at least
    // two being there.
    this->prepare_records();
    const std::vector<R>& layers = this->m_layers;
    const std::size_t n = layers.size();
    if (z < -window(layers[1])) return layer_sld(layers[0]);
    double d = 0.0;
    // d is the depth of record k's upper interface. For a film of thickness 100 and σ 1 on a
    // substrate of σ 2, the blends cover [−4.24, 4.24) and [91.51, 108.49). Where windows overlap,
    // the upper interface wins, being tested first.
    for (std::size_t k = 1; k + 1 < n; ++k) {
        const R& record = layers[k];
        const double w = window(record);
        const double bottom = d + record.m_thickness;
        if (d - w <= z && z < d + w)
            return interface_sld(z - d, record.m_sigma, layer_sld(record), layer_sld(layers[k - 1]));
        if (d + w <= z && z < bottom - window(layers[k + 1])) return layer_sld(record);
        d = bottom;
    }
    // With two records the loop is skipped and d is still 0. The substrate's thickness is not
    // read.
    const R& substrate = layers[n - 1];
    const double w = window(substrate);
    if (d - w <= z && z < d + w)
        return interface_sld(z - d, substrate.m_sigma, layer_sld(substrate), layer_sld(layers[n - 2]));
    return layer_sld(substrate);
}

template <class F, class R>
void abc_profile_h<F, R>::load(core::serialization::input_archive_t& ar, std::uint32_t version) {
    base_type::load(ar, version);
    this->rebuild_layerinfo();
}

template class abc_profile_h<core::functor_t<std::complex<double>>, layerinfo_profile_t>;

}  // namespace ulvane::scattering::profile

template class ulvane::core::member_handler_h<
    ulvane::scattering::profile::abc_profile_h<ulvane::core::functor_t<std::complex<double>>,
                                               ulvane::scattering::profile::layerinfo_profile_t>,
    ulvane::scattering::reflectivity::abc_layered_functor_h<ulvane::core::functor_t<std::complex<double>>,
                                                            ulvane::scattering::profile::layerinfo_profile_t>,
    ulvane::core::functor::abc_functor_h<ulvane::core::functor_t<std::complex<double>>>>;
