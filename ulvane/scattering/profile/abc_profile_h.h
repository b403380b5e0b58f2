#pragma once

#include <complex>
#include <cstdint>
#include <functional>

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/functor/abc_functor_h.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/layerinfo/abc_layered_functor_h.h"
#include "ulvane/scattering/multilayer/multilayer_t.h"
#include "ulvane/scattering/source/source_t.h"

namespace ulvane::scattering::profile {

// The scattering length density of a multilayer at the depth z below its top surface, the value of
// a real functor. One record per layer or slice, from the top medium to the substrate, caches each
// layer's material, σ and thickness. Only the interface nearest to z contributes: around each
// interface lies a window of ±3·1.41421356237·σ (σ of the layer below), half-open with its
// shallower end included, in which `interface_sld` blends the two layers; elsewhere a layer's own
// `layer_sld` is the value.
//
// As in every layered functor, structural changes below (event 100) rebuild the records; value
// changes (101) only mark them for a refresh, which the next evaluation makes. The records are the
// profile's own: they are not
// among its children, so no event of theirs reaches it. One thread evaluates a profile at a time.
template <class F, class R>
class abc_profile_h : public core::member_handler_h<abc_profile_h<F, R>, reflectivity::abc_layered_functor_h<F, R>,
                                                    core::functor::abc_functor_h<F>> {
public:
    using base_type = core::member_handler_h<abc_profile_h<F, R>, reflectivity::abc_layered_functor_h<F, R>,
                                             core::functor::abc_functor_h<F>>;
    using typename base_type::entity_interface_type;

    // The registry's default instance: empty handles, no records, marked for a refresh.
    abc_profile_h() = default;
    // Takes the handles over as they are, then builds the records (none without a multilayer).
    abc_profile_h(core::functor_t<double> depth, multilayer_t multilayer, source_t source);
    // The functor base copied, the depth, the multilayer and the source cloned, records built anew.
    abc_profile_h(const abc_profile_h& other);
    abc_profile_h& operator=(const abc_profile_h&) = delete;
    ~abc_profile_h() override;

    virtual std::complex<double> layer_sld(const R& record) const = 0;
    // The value at depth offset dz inside the window of an interface of width sigma.
    virtual std::complex<double> interface_sld(double dz, double sigma, std::complex<double> below,
                                               std::complex<double> above) const = 0;

    // The SLD at the depth functor's value. ulvane_exc when there are fewer than two records (no
    // multilayer, or its last rebuild failed).
    std::complex<double> evaluate() override;
    // The record, then the records rebuilt.
    void load(core::serialization::input_archive_t& ar, std::uint32_t version) override;

protected:
    core::functor_t<double> m_depth;

public:
    // The children and, after the functor base part, the record: the depth, the multilayer, the
    // source. The records and the flag are the profile's own state, neither copied nor written.
    using self = abc_profile_h;
    using members = core::member_list<core::member<&self::m_depth>, core::member<&self::m_multilayer>,
                                      core::member<&self::m_source>>;
};

}  // namespace ulvane::scattering::profile
