#pragma once

#include <memory>
#include <string>

#include "ulvane/core/entities/constrained_entity_t.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/serialization/record_of.h"
#include "ulvane/scattering/source/abc_source_i.h"

extern template class ulvane::core::event_dispatcher_t<ulvane::scattering::source::abc_source_i, std::shared_ptr>;
extern template class ulvane::core::entity_t<ulvane::scattering::source::abc_source_i>;
extern template class ulvane::core::constrained_entity_t<ulvane::scattering::source::abc_source_i>;

namespace ulvane::scattering {

// The error of a source handle without implementation; it leaves as its ulvane_exc part.
class source_impl_exc : public ulvane_exc {
public:
    source_impl_exc();
};

// The handle of a radiation source. Copies share the implementation; `clone` and the deep_copy
// constructor wrap a wired clone of it. An empty source is allowed wherever a material ignores
// the source; asking it for anything throws "source has not been initialized or provided".
class source_t : public core::constrained_entity_t<source::abc_source_i> {
public:
    using constrained_entity_t::constrained_entity_t;

    source_t* clone() const override;

    double get_wavelength() const;
    std::string get_wavelength_units() const;
    int get_radiation_type() const;
};

}  // namespace ulvane::scattering

namespace ulvane::core::serialization {

void save_source_t(output_archive_t& ar, const scattering::source_t& source);
void load_source_t(input_archive_t& ar, scattering::source_t& source);
template <>
struct record_of<scattering::source_t> : record_by<save_source_t, load_source_t> {};

}  // namespace ulvane::core::serialization
