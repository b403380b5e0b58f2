#include "ulvane/scattering/material/abc_material_i.h"

#include "ulvane/core/entities/ulvane_exc.h"

namespace ulvane::scattering::material {

void throw_slice_index_out_of_range() { throw_ulvane_exc("Index is out of range"); }

std::unique_ptr<abc_material_i> make_single_slice(const abc_material_i& material, std::size_t index) {
    if (index != 0) throw_slice_index_out_of_range();
    return std::unique_ptr<abc_material_i>(material.clone());
}

}  // namespace ulvane::scattering::material
