/*
 * Rotates a vector by three angles in degrees, applying the product of the three axis rotations
 * written out as one matrix.
 */
#include "ulvane/scattering/csg/rotation.h"

#include <cmath>

namespace ulvane::scattering::csg {

namespace {

double radians(double degrees) { return degrees * 3.141592653589793 / 180; }

}  // namespace

vector_t rotate_by_angles(const vector_t& v, double alpha, double beta, double gamma) {
    const double ca = std::cos(radians(alpha));
    const double sa = std::sin(radians(alpha));
    const double cb = std::cos(radians(beta));
    const double sb = std::sin(radians(beta));
    const double cg = std::cos(radians(gamma));
    const double sg = std::sin(radians(gamma));
    // With alpha 90 and the others 0, (1,0,0) becomes (0,1,0) up to rounding.
    return {ca * cb * v.x + (ca * sb * sg - sa * cg) * v.y + (ca * sb * cg + sa * sg) * v.z,
            sa * cb * v.x + (sa * sb * sg + ca * cg) * v.y + (sa * sb * cg - ca * sg) * v.z,
            -sb * v.x + cb * sg * v.y + cb * cg * v.z};
}

}  // namespace ulvane::scattering::csg
