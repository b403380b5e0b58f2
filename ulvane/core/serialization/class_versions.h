#pragma once

#include <cstdint>

// Class versions: every class has version 0 except the rows of the exception tables, which are
// registered with their classes at start-up and written into each archive that holds them. A
// subsystem built on the core lists its own exceptions beside its classes, with
// ULVANE_CLASS_VERSION_ROW inside namespace ulvane::core::serialization.
namespace ulvane::core {
class data_t;
namespace data {
template <class D>
class text_data_h;
}  // namespace data
}  // namespace ulvane::core

namespace ulvane::core::serialization {

template <class T>
struct class_version_of {
    static constexpr std::uint32_t value = 0;
};

#define ULVANE_CLASS_VERSION_ROW(type, version)         \
    template <>                                         \
    struct class_version_of<type> {                     \
        static constexpr std::uint32_t value = version; \
    };

// The core classes whose version is not 0, one row X(class, version) each.
#define ULVANE_CLASS_VERSION_EXCEPTIONS(X) X(data::text_data_h<data_t>, 1)

ULVANE_CLASS_VERSION_EXCEPTIONS(ULVANE_CLASS_VERSION_ROW)
#undef ULVANE_CLASS_VERSION_EXCEPTIONS

}  // namespace ulvane::core::serialization
