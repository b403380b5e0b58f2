#pragma once

#include <complex>
#include <cstddef>
#include <functional>
#include <memory>

#include "ulvane/core/entities/constrained_entity_i.h"
#include "ulvane/scattering/source/source_t.h"

namespace ulvane::scattering::material {

class abc_material_i;

// Receives, one at a time, the new materials that a slice visit makes.
using material_visitor_t = std::function<void(std::unique_ptr<abc_material_i>)>;

// A material: the complex scattering length density of a substance for a radiation source, and
// for crystals the reciprocal-lattice vector and the structure factor of a reflection (h, k, l).
// Graded materials are cut into slices, each a plain material. Materials keep no cached results:
// every call computes from the current member values. Only materials that compute from a
// composition read the source; the others accept an empty one. The archive part of the interface
// is the constrained-entity part under the class version of abc_material_i.
class abc_material_i : public core::entities::constrained_entity_i {
public:
    abc_material_i* clone() const override = 0;

    virtual std::complex<double> get_sld(const source_t& source) const = 0;
    // 0 when the material has none.
    virtual double get_magnetic_sld(const source_t& source) const = 0;
    // The magnitudes of the real-part and imaginary-part structure factors and their relative
    // phase in units of π; three zeros for amorphous materials.
    virtual void get_structure_factor(const source_t& source, int h, int k, int l, double* sf_re, double* sf_im,
                                      double* phase) const = 0;
    // Three zeros for amorphous materials.
    virtual void get_reciprocal_vector(int h, int k, int l, double* gx, double* gy, double* gz) const = 0;
    virtual int count_slices() const = 0;
    virtual bool is_crystal() const = 0;
    virtual bool is_magnetic() const = 0;
    // A new material for slice `index`; a non-graded material has the one slice 0, a copy made as
    // `clone` makes it. Any other index throws "Index is out of range" and makes nothing.
    virtual std::unique_ptr<abc_material_i> make_slice(std::size_t index) const = 0;
    // Hands the visitor a new material for each slice in slice order, each computing what
    // make_slice gives for its index: here make_slice itself; a graded material cut into many
    // slices lets them share one copy of its members.
    virtual void visit_slices(material_visitor_t visitor) const;
};

// ulvane_exc "Index is out of range": a slice index the material does not have.
[[noreturn]] void throw_slice_index_out_of_range();

// The slice rule of a non-graded material: slice 0 is its clone.
std::unique_ptr<abc_material_i> make_single_slice(const abc_material_i& material, std::size_t index);

// What every material family answers alike before grading: one slice, a crystal or not by family,
// and a magnetic flag (which gates nothing here; each family says what it does with it).
template <bool Crystal>
class abc_homogeneous_material_h : public abc_material_i {
public:
    abc_homogeneous_material_h() = default;
    explicit abc_homogeneous_material_h(bool magnetic) : m_magnetic(magnetic) {}

    int count_slices() const override { return 1; }
    bool is_crystal() const override { return Crystal; }
    bool is_magnetic() const override { return m_magnetic; }
    std::unique_ptr<abc_material_i> make_slice(std::size_t index) const override {
        return make_single_slice(*this, index);
    }

protected:
    bool m_magnetic = false;
};

}  // namespace ulvane::scattering::material
