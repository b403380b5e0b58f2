#pragma once

#include <cstdint>
#include <functional>

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/functor/evaluation_block.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/functor/shared_members.h"
#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/layerinfo/abc_layered_functor_h.h"
#include "ulvane/scattering/multilayer/multilayer_t.h"
#include "ulvane/scattering/reflectivity/record_potentials.h"
#include "ulvane/scattering/source/source_t.h"

namespace ulvane::scattering::reflectivity {

// The base of the specular reflectivity calculators: a real functor node whose value is the
// reflected intensity of a multilayer at the scattering vector Q that the functor `m_q` yields,
// for the radiation of `m_source`. R is the record kind of its calculators; the records are not
// among its children. A clone shares the sample and the source but owns its Q functor and its
// records, so that clones evaluate on several threads at once.
//
// A calculator that its user made or loaded holds the user's sample and source: a replacement of
// a variable (replace_variable, detach_variables) acts on them, and the calculator follows every
// later change of them. A copy (a worker's, an integrand's, a clone) holds a sample or a source of
// its own from the first replacing visit that would give one of its variables another cell (a
// worker's private cells, an integral's own variable): the replacement never reaches the user's.
template <class F, class R>
class abc_reflectivity_h : public core::member_handler_h<abc_reflectivity_h<F, R>, abc_layered_functor_h<F, R>,
                                                         core::functor::abc_functor_h<F>> {
    using base_type =
        core::member_handler_h<abc_reflectivity_h<F, R>, abc_layered_functor_h<F, R>, core::functor::abc_functor_h<F>>;

public:
    using typename abc_layered_functor_h<F, R>::entity_interface_type;

    // The registry's default instance: empty handles, no records, marked stale.
    abc_reflectivity_h() = default;
    // Takes the handles over, then builds the records (none without a multilayer).
    abc_reflectivity_h(core::functor_t<double> q, multilayer_t multilayer, source_t source);
    // The functor base copied, the Q functor cloned, the sample and the source shared (until a
    // replacement would reach them), records built anew.
    abc_reflectivity_h(const abc_reflectivity_h& other);
    ~abc_reflectivity_h() override;

    abc_reflectivity_h* clone() const override = 0;
    // As the layered base. On a copy, a visit of all variables that would replace one that the
    // sample or the source reads runs on a copy of that member of the calculator's own (sharing
    // the free parameters and the settings, as every copy of a sample does), which its clones then
    // share.
    void visit_variables(std::function<void(core::variable_t&)> visitor, bool all) override;
    // The record, then the records rebuilt; the members loaded are the calculator's own.
    void load(core::serialization::input_archive_t& ar, std::uint32_t version) override;

protected:
    // The common start of an evaluation: Q at the current variable values, the records' inputs
    // refreshed when stale; returns Qc = max(|Q|, 2.220446049250313e-15). ulvane_exc when there
    // are fewer than two records.
    double scattering_vector();
    // The same for the points of a block: Q at each point, the records' inputs refreshed when stale
    // (once), then k = Qc/2 at each point into k, and the records' potentials over the block in
    // m_potentials.
    void half_scattering_vectors(const core::functor::evaluation_block& block, double* k);

    core::functor_t<double> m_q;
    lanes::record_potentials m_potentials;

private:
    core::functor::shared_members<abc_reflectivity_h> m_shared;

public:
    // The children and, after the functor base part (no class version of its own), the record:
    // the Q functor, the multilayer, the source; neither the records nor the flag are written.
    using self = abc_reflectivity_h;
    using members =
        core::member_list<core::member<&self::m_q>, core::member<&self::m_multilayer, core::copy_rule::share>,
                          core::member<&self::m_source, core::copy_rule::share>>;
};

}  // namespace ulvane::scattering::reflectivity
