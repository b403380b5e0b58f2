#pragma once

#include "ulvane/core/entities/constrained_entity_i.h"

namespace ulvane::scattering::roughness {

// The roughness of the interface at the top of a layer. The calculators read only σ, the
// root-mean-square width; the other two parameters are kept, copied and saved with it. The
// archive part of the interface is the constrained-entity part under the class version of
// abc_roughness_i.
class abc_roughness_i : public core::entities::constrained_entity_i {
public:
    abc_roughness_i* clone() const override = 0;

    // A new roughness of its own that shares this one's parameters and setting (expressions
    // included): the roughness of the interfaces inside a graded layer, one for each slice.
    virtual abc_roughness_i* make_sharing_copy() const = 0;

    virtual double get_sigma() const = 0;
    virtual double get_param2() const = 0;
    virtual double get_param3() const = 0;
};

}  // namespace ulvane::scattering::roughness
