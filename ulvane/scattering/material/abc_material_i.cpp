/*
 * Supplies the default walk over a material's slices, built on the virtual make_slice, and the
 * shared slice rule and index error.
 */
#include "ulvane/scattering/material/abc_material_i.h"

#include "ulvane/core/entities/ulvane_exc.h"

namespace ulvane::scattering::material {

void abc_material_i::visit_slices(material_visitor_t visitor) const {
    const int slices = count_slices();
    for (int i = 0; i < slices; ++i) visitor(make_slice(static_cast<std::size_t>(i)));
}

void throw_slice_index_out_of_range() { throw_ulvane_exc("Index is out of range"); }

std::unique_ptr<abc_material_i> make_single_slice(const abc_material_i& material, std::size_t index) {
    if (index != 0) throw_slice_index_out_of_range();
    // clone returns a raw pointer, which is owned from here on.
    return std::unique_ptr<abc_material_i>(material.clone());
}

}  // namespace ulvane::scattering::material
