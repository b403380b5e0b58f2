#pragma once

#include "ulvane/scattering/csg/vector_t.h"

namespace ulvane::scattering::csg {

// v turned about the origin by gamma about x, then beta about y, then alpha about z; the
// angles are in degrees.
vector_t rotate_by_angles(const vector_t& v, double alpha, double beta, double gamma);

}  // namespace ulvane::scattering::csg
