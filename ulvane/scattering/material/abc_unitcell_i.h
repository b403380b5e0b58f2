#pragma once

#include "ulvane/core/entities/constrained_entity_i.h"

namespace ulvane::scattering::material {

// The lattice of a crystal: three lengths a, b, c (in whatever unit they were given) and three
// angles α (between b and c), β (between a and c), γ (between a and b), returned in radians.
// Nothing is cached or checked: every query reads the current member values, and angles that
// cannot form a cell give NaN or infinities.
class abc_unitcell_i : public core::entities::constrained_entity_i {
public:
    abc_unitcell_i* clone() const override = 0;

    virtual double get_a() const = 0;
    virtual double get_b() const = 0;
    virtual double get_c() const = 0;
    virtual double get_alpha() const = 0;
    virtual double get_beta() const = 0;
    virtual double get_gamma() const = 0;
    virtual double get_volume() const = 0;
    // The Cartesian position of fractional coordinates, in the frame with b along y and a in the
    // x-y plane.
    virtual void to_cartesian(float x, float y, float z, double* X, double* Y, double* Z) const = 0;
    // G = h a* + k b* + l c* in that frame, with the 2π of the crystallographer's convention.
    virtual void get_reciprocal_vector(int h, int k, int l, double* gx, double* gy, double* gz) const = 0;
    // |G| computed from the reciprocal metric.
    virtual double get_reciprocal_length(int h, int k, int l) const = 0;
};

}  // namespace ulvane::scattering::material
