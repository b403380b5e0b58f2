// The archive loader over arbitrary bytes. The first byte picks the type loaded (its value
// modulo the number of types, in the order of `kinds`), the rest is the archive.
#include <complex>

#include "fuzz/fuzz_support.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/registry/startup_registration.h"
#include "ulvane/scattering/geometry/geometry_t.h"
#include "ulvane/scattering/material/material_t.h"
#include "ulvane/scattering/shape/shape_t.h"

namespace {

namespace sz = ulvane::core::serialization;
using ulvane::core::functor_t;

template <class T>
void load_functor(sz::input_archive_t& ar, functor_t<T>& f) { sz::load_functor_t(ar, f); }
template <class T>
void save_functor(sz::output_archive_t& ar, const functor_t<T>& f) { sz::save_functor_t(ar, f); }

using check_t = void (*)(std::string_view);
constexpr check_t kinds[] = {
    [](std::string_view b) { ulvane_fuzz::check_archive<ulvane::core::parameter_t>(b, sz::load_parameter_t, sz::save_parameter_t); },
    [](std::string_view b) { ulvane_fuzz::check_archive<functor_t<double>>(b, load_functor<double>, save_functor<double>); },
    [](std::string_view b) {
        using complex = std::complex<double>;
        ulvane_fuzz::check_archive<functor_t<complex>>(b, load_functor<complex>, save_functor<complex>);
    },
    [](std::string_view b) { ulvane_fuzz::check_archive<ulvane::scattering::material_t>(b, sz::load_material_t, sz::save_material_t); },
    [](std::string_view b) { ulvane_fuzz::check_archive<ulvane::scattering::geometry_t>(b, sz::load_geometry_t, sz::save_geometry_t); },
    [](std::string_view b) { ulvane_fuzz::check_archive<ulvane::scattering::shape_t>(b, sz::load_shape_t, sz::save_shape_t); },
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ulvane::registry::register_startup_classes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    kinds[data[0] % std::size(kinds)](std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    return 0;
}
