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

using ulvane::core::functor_t;
using ulvane_fuzz::check_archive;

using check_t = void (*)(std::string_view);
constexpr check_t kinds[] = {
    check_archive<ulvane::core::parameter_t>,       check_archive<functor_t<double>>,
    check_archive<functor_t<std::complex<double>>>, check_archive<ulvane::scattering::material_t>,
    check_archive<ulvane::scattering::geometry_t>,  check_archive<ulvane::scattering::shape_t>,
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
