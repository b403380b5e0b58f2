#include "ulvane/scattering/profile/layerinfo_profile_t.h"

#include "ulvane/scattering/layer/abc_layer_i.h"

namespace ulvane::scattering::profile {

void refresh_layerinfo(std::vector<layerinfo_profile_t>& records, const source_t&) {
    for (layerinfo_profile_t& record : records) {
        const layer::abc_layer_i& layer = *record.getp();
        record.m_material = material_t(core::deep_copy, layer.get_material());
        record.m_sigma = layer.get_roughness().getp()->get_sigma();
        record.m_thickness = layer.get_thickness();
    }
}

}  // namespace ulvane::scattering::profile
