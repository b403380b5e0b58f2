#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/core/serialization/base_part.h"
#include "ulvane/scattering/material/abc_material_i.h"
#include "ulvane/scattering/material/material_t.h"

namespace ulvane::scattering::material {

// Slice `index` of a graded material of class G, standing on one copy of that material which all
// the slices of a visit share: every read first places the copy at this slice (its index, its
// position and the variable's cell, as make_slice places a copy of its own), so a material cut in
// n slices costs one copy of its members, not n, and each read gives what make_slice(index) gave
// when the visit was made, bit for bit. The position is the one the visit's slice count gave, kept
// by the slice: the classes whose count is no setting of theirs tell nobody when it changes, and
// the slices of a visit must describe the sample they were cut from (a new visit cuts anew). A
// clone stands on the same copy: the slices of a visit and their clones are read by one thread at a
// time, as a calculator's records are. Its child is the copy. It is made by visits only, never
// registered, so no handle stores it; its own record is the abc_material_i part.
template <class G>
class graded_slice_h final : public abc_material_i {
public:
    // `copy` holds a G.
    graded_slice_h(material_t copy, std::size_t index, double position)
        : abc_material_i(*copy.getp()), m_copy(std::move(copy)), m_index(index), m_position(position) {}

    graded_slice_h* clone() const override { return new graded_slice_h(*this); }
    std::complex<double> get_sld(const source_t& source) const override { return placed().get_sld(source); }
    double get_magnetic_sld(const source_t& source) const override { return placed().get_magnetic_sld(source); }
    void get_structure_factor(const source_t& source, int h, int k, int l, double* sf_re, double* sf_im,
                              double* phase) const override {
        placed().get_structure_factor(source, h, k, l, sf_re, sf_im, phase);
    }
    void get_reciprocal_vector(int h, int k, int l, double* gx, double* gy, double* gz) const override {
        placed().get_reciprocal_vector(h, k, l, gx, gy, gz);
    }
    int count_slices() const override { return m_copy.getp()->count_slices(); }
    bool is_crystal() const override { return m_copy.getp()->is_crystal(); }
    bool is_magnetic() const override { return m_copy.getp()->is_magnetic(); }
    // The slices of the material this one is a slice of.
    std::unique_ptr<abc_material_i> make_slice(std::size_t index) const override {
        return m_copy.getp()->make_slice(index);
    }
    void visit_slices(material_visitor_t visitor) const override { m_copy.getp()->visit_slices(std::move(visitor)); }
    void iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) override {
        m_copy.visit_entities(std::move(visitor), depth);
    }
    void save(core::serialization::output_archive_t& ar, std::uint32_t) const override {
        core::serialization::save_base_part<abc_material_i>(ar, *this);
    }
    void load(core::serialization::input_archive_t& ar, std::uint32_t) override {
        core::serialization::load_base_part<abc_material_i>(ar, *this);
    }

private:
    // The copy placed at this slice. A read writes the shared copy, which the handle lends as it
    // lends any implementation.
    const G& placed() const {
        G& copy = static_cast<G&>(*m_copy.get_shared());
        copy.place(m_index, m_position);
        return copy;
    }

    material_t m_copy;
    std::size_t m_index;
    double m_position;
};

}  // namespace ulvane::scattering::material
