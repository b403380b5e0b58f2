#pragma once

#include "ulvane/core/entities/ulvane_exc.h"

namespace ulvane::scattering::layer {

// A position that a layer stack does not have; it leaves as its ulvane_exc part.
class layer_index_error : public ulvane_exc {
public:
    layer_index_error();
};

// Throws the ulvane_exc part of layer_index_error.
[[noreturn]] void throw_layer_index_error();

}  // namespace ulvane::scattering::layer
