/*
 * Implements the source handle, whose getters all pass through one check for an empty handle
 * before they reach the implementation.
 */
#include "ulvane/scattering/source/source_t.h"

#include "ulvane/core/entities/handle_definitions.h"

namespace ulvane::scattering {

source_impl_exc::source_impl_exc() : ulvane_exc("source has not been initialized or provided") {}

namespace {

const source::abc_source_i& implementation_of(const source_t& source) {
    // The exception is copied into its base type, so a handler for source_impl_exc does not catch
    // it; catch ulvane_exc instead.
    if (source.empty()) throw ulvane_exc(source_impl_exc());
    // The reference is borrowed and stays valid only while some handle keeps the implementation
    // alive.
    return *source.get_shared();
}

}  // namespace

double source_t::get_wavelength() const { return implementation_of(*this).get_wavelength(); }

std::string source_t::get_wavelength_units() const { return implementation_of(*this).get_wavelength_units(); }

int source_t::get_radiation_type() const { return implementation_of(*this).get_radiation_type(); }

}  // namespace ulvane::scattering

ULVANE_HANDLE_DEFINITIONS(ulvane::scattering::source_t, ulvane::scattering::source::abc_source_i, CONSTRAINED, ALLOW,
                          save_source_t, load_source_t)
