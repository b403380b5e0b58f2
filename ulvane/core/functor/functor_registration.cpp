#include "ulvane/core/functor/functor_registration.h"

#include <complex>

#include "ulvane/core/functor/abc_functor_h.h"
#include "ulvane/core/serialization/archive.h"

namespace ulvane::core::functor {

void register_functor_classes() {
    using serialization::register_class_version;
    using serialization::type_hash;
    register_class_version(type_hash<functor_t<double>>(), 0);
    register_class_version(type_hash<functor_t<std::complex<double>>>(), 0);
    register_class_version(type_hash<functor_t<bool>>(), 0);
    register_class_version(type_hash<abc_functor_h<functor_t<double>>>(), 0);
}

}  // namespace ulvane::core::functor
