#pragma once

#include <span>

// The whole library's start-up registration. It sits above the core and the scattering
// subsystems, so that each family registers itself where its classes live and the core never
// names the families built on it.
namespace ulvane::registry {

// One class family of the start-up registration: its number in the fixed family order (1
// settings, 2 constraints, 3 parameters, 4 variable, 5 functors, 6 distributions, 7 integration I,
// 8 numerical derivatives, 9 integration II, 10 data, models, costs and optimizers, 11 material
// database, 12 scattering) and the function that registers its classes and class versions.
struct startup_family_t {
    int family;
    void (*register_classes)();
};

// The families in start-up order; one family may be split over several functions.
std::span<const startup_family_t> startup_families();

// Registers every family in start-up order. A second call changes neither the registry nor the
// version map. Runs once when the library is loaded, before any archive can be written or read.
void register_startup_classes();

}  // namespace ulvane::registry
