#pragma once

#include <vector>

#include "ulvane/scattering/layerinfo/layer_record_t.h"
#include "ulvane/scattering/material/material_t.h"
#include "ulvane/scattering/source/source_t.h"

namespace ulvane::scattering::profile {

// What a depth profile keeps of one layer between refreshes: a private clone of the material, the
// σ of the layer's top interface and the thickness.
struct profile_cache_t {
    material_t m_material;
    double m_sigma = 0.0;
    double m_thickness = 0.0;
};

class layerinfo_profile_t : public reflectivity::layer_record_t<layerinfo_profile_t, profile_cache_t> {
public:
    using layer_record_t::layer_record_t;
};

// The refresh of the profile's records, which the layered-functor base finds for this record kind:
// each record takes a deep copy of its layer's material (empty for none; one copy for the records
// that share a layer), the σ of its layer's roughness and its layer's thickness. The records keep
// no source.
void refresh_layerinfo(std::vector<layerinfo_profile_t>& records, const source_t& source);

}  // namespace ulvane::scattering::profile
