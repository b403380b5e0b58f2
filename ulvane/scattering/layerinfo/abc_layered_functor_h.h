#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "ulvane/core/entities/input_revisions.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/value_writes.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/abc_functor_h.h"
#include "ulvane/core/functor/member_variables.h"
#include "ulvane/scattering/multilayer/multilayer_t.h"
#include "ulvane/scattering/source/source_t.h"

namespace ulvane::scattering::reflectivity {

// The smallest magnitude of Q (or k) a calculator works with.
inline constexpr double smallest_wave_number = 2.220446049250313e-15;

// max(|x|, 2.220446049250313e-15); a NaN gives the floor.
inline double floored_magnitude(double x) { return std::fmax(std::abs(x), smallest_wave_number); }

// What every calculator over a flattened multilayer shares: the sample, the source, its own
// records of kind R (one per layer or slice, top medium first) and their staleness. Structural
// changes below (event 100) rebuild the records; value changes (101) mark their inputs stale, and
// the next evaluation refreshes them. Every evaluation also asks whether the free parameters the
// records' inputs were taken from (record_inputs) still hold what they held then, however they
// were written; a write of anything else costs a look at their revisions, never a refresh. After a
// write of any setting the records are made again where a repetition or slice count they were
// flattened with has changed (a graded material reads a slice count it does not list). The records
// are the calculator's own, so one object is evaluated by one thread at a time; parallel
// evaluation runs on clones with records of their own.
//
// The records' materials and the source may read variables (a graded SLD over T, a wavelength over
// L), which a block path must take from the block's points (member_variables); a visit that
// replaces one of them makes the records again, so that they read the new cell as the sample and
// the source now do.
template <class F, class R>
class abc_layered_functor_h : public core::functor::abc_functor_h<F> {
public:
    using record_type = R;

    // No sample, no records, marked stale.
    abc_layered_functor_h() = default;
    // Takes the handles over, then builds the records (none without a multilayer).
    abc_layered_functor_h(multilayer_t multilayer, source_t source);
    // The functor base copied, no sample, no source, no records, marked stale: the derived copy
    // takes the sample and the source by its own rules, then rebuilds.
    abc_layered_functor_h(const abc_layered_functor_h& other) : core::functor::abc_functor_h<F>(other) {}
    abc_layered_functor_h& operator=(const abc_layered_functor_h&) = delete;
    ~abc_layered_functor_h() override;

    // The functor base's reaction, the records rebuilt, marked stale.
    void on_state_changed() override;
    void on_value_changed() override;
    // As the functor base; a visit of all variables that replaced a cell the records read rebuilds
    // them, marked stale.
    void visit_variables(std::function<void(core::variable_t&)> visitor, bool all) override;

    const std::vector<R>& records() const { return m_layers; }

protected:
    // Rebuilds the records from the multilayer (no records without one); a failing rebuild leaves
    // the previous records and throws. A sample of more than max_layer_records records leaves no
    // records and is refused by the evaluations instead, so that it can be mended first: a change,
    // a copy or a load does not fail on it.
    void rebuild_layerinfo();
    // Every evaluation starts with one of the next three, the one place where the record limit is
    // checked: each first follows the writes that no event announced, and flattens again a sample
    // that was over the limit at the last rebuild (the count may have come down without an event),
    // ulvane_exc naming what takes it past the limit while it still is.
    //
    // Then ulvane_exc when there are fewer than two records (no multilayer, or its last rebuild
    // failed).
    void require_records();
    // require_records, then the records' inputs refreshed when stale, by the
    // `refresh_layerinfo(records, source)` of the record kind: the shared one of layer_records.h,
    // or one declared beside a kind of its own (found by argument-dependent lookup).
    void prepare_records();
    // Then `index` (the top medium 0) checked against the records: ulvane_exc "layer index is out
    // of range" for an index at or above their count, a negative one included.
    std::size_t checked_record_index(int index);
    // The variables the records read (through their materials and the source), collected when not
    // known, with one mask for each record.
    core::functor::member_variables& record_variables();
    // Hands `add` every parameter that the records' inputs are taken from: those of the records and
    // the source; a set-up that reads members of its own adds them.
    virtual void record_inputs(const std::function<void(core::parameter_t&)>& add);

    multilayer_t m_multilayer;
    source_t m_source;
    std::vector<R> m_layers;
    bool m_dirty = true;

private:
    void require_flattened();

    bool m_over_record_limit = false;
    // The counts the records were flattened with, and the setting writes seen since.
    std::vector<std::int64_t> m_flattening_counts;
    core::entities::setting_writes_watch m_setting_writes;
    // What the records' inputs were last taken from; listed again after each rebuild.
    core::entities::input_revisions m_inputs;
    core::functor::member_variables m_record_variables;
};

}  // namespace ulvane::scattering::reflectivity
