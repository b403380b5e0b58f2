#pragma once

// A fixture of the layering check, never compiled: an include from a floor of the core to one above
// it, which the check must name.
#include "ulvane/core/functor/functor_t.h"
