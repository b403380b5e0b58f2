#pragma once

// The four specular calculators of real reflectivity, under the short names their tests use.
#include "scattering/reflectivity/reflectometry.h"
#include "ulvane/scattering/reflectivity/specrefl_dynamic_h.h"
#include "ulvane/scattering/reflectivity/specrefl_kinematic_h.h"
#include "ulvane/scattering/reflectivity/specrefl_matrix_lr_h.h"
#include "ulvane/scattering/reflectivity/specrefl_parratt_h.h"

namespace reflectometry {

using parratt_h = ulvane::scattering::reflectivity::specrefl_parratt_h<real_t>;
using kinematic_h = ulvane::scattering::reflectivity::specrefl_kinematic_h<real_t>;
using dynamic_h = ulvane::scattering::reflectivity::specrefl_dynamic_h<real_t>;
using matrix_lr_h = ulvane::scattering::reflectivity::specrefl_matrix_lr_h<real_t>;

}  // namespace reflectometry
