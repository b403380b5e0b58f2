#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "ulvane/core/entities/member_list.h"
#include "ulvane/core/functor/abc_functor_h.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/multilayer/multilayer_t.h"
#include "ulvane/scattering/source/source_t.h"

namespace ulvane::scattering::reflectivity {

// The smallest magnitude of Q (or k) a calculator works with.
inline constexpr double smallest_wave_number = 2.220446049250313e-15;

// max(|x|, 2.220446049250313e-15); a NaN gives the floor.
inline double floored_magnitude(double x) { return std::fmax(std::abs(x), smallest_wave_number); }

// The base of the specular reflectivity calculators: a real functor node whose value is the
// reflected intensity of a multilayer at the scattering vector Q that the functor `m_q` yields,
// for the radiation of `m_source`. R is the record kind of its calculators; the records, one per
// layer or slice from the top medium to the substrate, are its own and are not among its children.
//
// Structural changes below (event 100) rebuild the records; value changes (101) mark their
// inputs stale, and the next evaluation refreshes them. A clone shares the sample and the source
// but owns its Q functor and its records, so clones evaluate on several threads at once, while one
// object is evaluated by one thread at a time.
template <class F, class R>
class abc_reflectivity_h : public core::functor::abc_functor_h<F> {
public:
    using typename core::functor::abc_functor_h<F>::entity_interface_type;
    using record_type = R;

    // The registry's default instance: empty handles, no records, marked stale.
    abc_reflectivity_h() = default;
    // Takes the handles over, then builds the records (none without a multilayer).
    abc_reflectivity_h(core::functor_t<double> q, multilayer_t multilayer, source_t source);
    // The functor base copied, the Q functor cloned, the sample and the source shared, records
    // built anew.
    abc_reflectivity_h(const abc_reflectivity_h& other);
    abc_reflectivity_h& operator=(const abc_reflectivity_h&) = delete;
    ~abc_reflectivity_h() override;

    abc_reflectivity_h* clone() const override = 0;
    // The functor base's reaction, the records rebuilt, marked stale.
    void on_state_changed() override;
    void on_value_changed() override;
    // The Q functor, the multilayer, the source.
    void iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) override;
    // The functor base part, the Q functor, the multilayer, the source; no class version of its
    // own, and neither the records nor the flag.
    void save(core::serialization::output_archive_t& ar, std::uint32_t version) const override;
    // The same, then the records rebuilt.
    void load(core::serialization::input_archive_t& ar, std::uint32_t version) override;

    const std::vector<R>& records() const { return m_layers; }

protected:
    // Rebuilds the records from the multilayer (no records without one); a failing rebuild leaves
    // the previous records and throws.
    void rebuild_layerinfo();
    // The common start of an evaluation: Q at the current variable values, the records' inputs
    // refreshed when stale; returns Qc = max(|Q|, 2.220446049250313e-15). ulvane_exc when there
    // are fewer than two records (no multilayer, or its last rebuild failed).
    double scattering_vector();

    bool m_dirty = true;
    core::functor_t<double> m_q;
    multilayer_t m_multilayer;
    source_t m_source;
    std::vector<R> m_layers;

public:
    using self = abc_reflectivity_h;
    using members = core::member_list<core::member<&self::m_q>, core::member<&self::m_multilayer, core::copy_rule::share>,
                                      core::member<&self::m_source, core::copy_rule::share>>;
};

}  // namespace ulvane::scattering::reflectivity
