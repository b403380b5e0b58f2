#pragma once

#include "ulvane/scattering/csg/vector_t.h"

namespace ulvane::scattering::csg {

// A mesh vertex. `normal` is meaningful only when `has_normal` is set; it need not be
// of unit length.
struct vertex_t {
    vector_t pos;
    vector_t normal;
    bool has_normal = false;

    void flip() {
        if (has_normal) normal = -normal;
    }
};

// The vertex at fraction s of the way from a to b. The normal is interpolated (not
// renormalised) only when a has one; b's normal is used as it is, set or not.
inline vertex_t interpolate(const vertex_t& a, const vertex_t& b, double s) {
    vertex_t v{a.pos + s * (b.pos - a.pos), {}, false};
    if (a.has_normal) {
        v.normal = a.normal + s * (b.normal - a.normal);
        v.has_normal = true;
    }
    return v;
}

}  // namespace ulvane::scattering::csg
