#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/layerinfo/abc_layered_functor_h.h"
#include "ulvane/scattering/multilayer/multilayer_t.h"
#include "ulvane/scattering/source/source_t.h"

namespace ulvane::scattering::reftrans {

// The base of the reflection and transmission functors: a complex functor node over a multilayer
// whose value is an amplitude, a wave field or a wave number inside the sample, at the normal
// wave number k of the incident wave in the top medium that the functor `m_k` yields (used as k
// itself, |k| at least 2.220446049250313e-15). `m_layer_index` is an integer setting, the record
// asked for (0 the top medium), shared with clones. R is the record kind; the records are visited
// as children after the handles. A clone owns a copy of the k functor, the sample and the source.
template <class F, class R>
class abc_reftrans_h : public core::member_handler_h<abc_reftrans_h<F, R>, reflectivity::abc_layered_functor_h<F, R>,
                                                     core::functor::abc_functor_h<F>> {
    using base_type = core::member_handler_h<abc_reftrans_h<F, R>, reflectivity::abc_layered_functor_h<F, R>,
                                             core::functor::abc_functor_h<F>>;

public:
    using typename reflectivity::abc_layered_functor_h<F, R>::entity_interface_type;

    // The registry's default instance: empty handles, no records, marked stale.
    abc_reftrans_h() = default;
    // Takes the handles over, then builds the records (none without a multilayer).
    abc_reftrans_h(core::functor_t<double> k, multilayer_t multilayer, core::setting_t layer_index, source_t source);
    // The functor base copied, the k functor, the multilayer and the source cloned, the layer-index
    // setting shared, records built anew.
    abc_reftrans_h(const abc_reftrans_h& other);
    ~abc_reftrans_h() override;

    abc_reftrans_h* clone() const override = 0;
    // The k functor, the multilayer, the source, then every record that holds a layer.
    void iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) override;
    // The record, then the records rebuilt.
    void load(core::serialization::input_archive_t& ar, std::uint32_t version) override;

protected:
    // max(|k|, 2.220446049250313e-15) of the k functor's value at the current variables.
    double wave_number() const;
    // The value of the layer-index setting (std::bad_variant_access unless it holds an integer).
    int layer_index() const;
    // That index checked against the records (checked_record_index): ulvane_exc "layer index is
    // out of range".
    std::size_t checked_layer_index();

    core::functor_t<double> m_k;
    core::setting_t m_layer_index;

public:
    // Recorded after the functor base part; the layer-index setting visited after the base's
    // settings.
    using self = abc_reftrans_h;
    using members = core::member_list<core::member<&self::m_k>, core::member<&self::m_multilayer>,
                                      core::member<&self::m_layer_index>, core::member<&self::m_source>>;
};

}  // namespace ulvane::scattering::reftrans
