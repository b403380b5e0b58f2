#pragma once

// A fixture of the layering check, never compiled: an include from a floor of the scattering
// folders to one above it, which the check must name.
#include "ulvane/scattering/reftrans/abc_reftrans_h.h"
