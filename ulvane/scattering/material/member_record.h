#pragma once

#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/serialization/archive_fwd.h"

// The handle record of a numeric member, a parameter or a real functor, so that the material and
// unit-cell families are written once over both kinds. (Values are read with core::operand_value,
// which serves both.)
namespace ulvane::scattering::material {

inline void save_member(core::serialization::output_archive_t& ar, const core::parameter_t& member) {
    core::serialization::save_parameter_t(ar, member);
}

inline void save_member(core::serialization::output_archive_t& ar, const core::functor_t<double>& member) {
    core::serialization::save_functor_t(ar, member);
}

inline void load_member(core::serialization::input_archive_t& ar, core::parameter_t& member) {
    core::serialization::load_parameter_t(ar, member);
}

inline void load_member(core::serialization::input_archive_t& ar, core::functor_t<double>& member) {
    core::serialization::load_functor_t(ar, member);
}

}  // namespace ulvane::scattering::material
