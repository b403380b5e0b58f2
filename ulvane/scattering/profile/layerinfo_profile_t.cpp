/*
 * Refreshes profile records from the layers they point at, so every record must already have its
 * layer.
 */
#include "ulvane/scattering/profile/layerinfo_profile_t.h"

#include <unordered_map>

#include "ulvane/scattering/layer/abc_layer_i.h"

namespace ulvane::scattering::profile {

void refresh_layerinfo(std::vector<layerinfo_profile_t>& records, const source_t&) {
    // The records of one layer (its further positions and repetitions) share its copy.
    std::unordered_map<const layer::abc_layer_i*, material_t> copies;
    for (layerinfo_profile_t& record : records) {
        const layer::abc_layer_i& layer = *record.getp();
        // A new entry starts as an empty handle and `made` is true just for a layer's first
        // record: two layers repeated ten times give twenty records but two deep copies.
        const auto [copy, made] = copies.try_emplace(&layer);
        if (made) copy->second = material_t(core::deep_copy, layer.get_material());
        record.m_material = copy->second;
        record.m_sigma = layer.get_roughness().getp()->get_sigma();
        record.m_thickness = layer.get_thickness();
    }
}

}  // namespace ulvane::scattering::profile
