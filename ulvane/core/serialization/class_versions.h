#pragma once

#include <cstdint>

// Class versions: every class has version 0 except the rows of the exception table, which are
// registered with their classes at start-up and written into each archive that holds them.
namespace ulvane::core {
class data_t;
namespace data {
template <class D>
class text_data_h;
}  // namespace data
template <class T>
class functor_t;
}  // namespace ulvane::core

namespace ulvane::scattering::strfac {
template <class Kind>
class strfac_node_h;
template <class F>
struct continuous_lattice_1d_kind;
template <class F>
struct continuous_lattice_2d_kind;
template <class F>
struct descrete_lattice1d_kind;
template <class F>
struct descrete_lattice2d_kind;
}  // namespace ulvane::scattering::strfac

namespace ulvane::core::serialization {

template <class T>
struct class_version_of {
    static constexpr std::uint32_t value = 0;
};

#define ULVANE_CLASS_VERSION_ROW(type, version)           \
    template <>                                           \
    struct class_version_of<type> {                          \
        static constexpr std::uint32_t value = version; \
    };

// The classes whose version is not 0, one row X(class, version) each. The lattice structure
// factors' version 1 records add their wave-vector variables; version 0 records still load.
#define ULVANE_LATTICE_H(kind) ::ulvane::scattering::strfac::strfac_node_h<::ulvane::scattering::strfac::kind<functor_t<double>>>
#define ULVANE_CLASS_VERSION_EXCEPTIONS(X)             \
    X(data::text_data_h<data_t>, 1)                    \
    X(ULVANE_LATTICE_H(continuous_lattice_1d_kind), 1) \
    X(ULVANE_LATTICE_H(continuous_lattice_2d_kind), 1) \
    X(ULVANE_LATTICE_H(descrete_lattice1d_kind), 1)    \
    X(ULVANE_LATTICE_H(descrete_lattice2d_kind), 1)

ULVANE_CLASS_VERSION_EXCEPTIONS(ULVANE_CLASS_VERSION_ROW)
#undef ULVANE_LATTICE_H

}  // namespace ulvane::core::serialization
