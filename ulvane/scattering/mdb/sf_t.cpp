/*
 * Forwards lookups from the two scattering factor handles to the implementation they hold, after
 * testing that there is one.
 */
#include "ulvane/scattering/mdb/sf_t.h"

#include "ulvane/core/entities/handle_definitions.h"

namespace ulvane::scattering {

sf_impl_exc::sf_impl_exc() : ulvane_exc("scattering factor is unknown") {}

namespace {

// Copies only the ulvane_exc part into the thrown object, so a catch clause for sf_impl_exc does
// not match it; callers must catch ulvane_exc.
[[noreturn]] void throw_unknown_factor() { throw ulvane_exc(sf_impl_exc()); }

}  // namespace

std::complex<double> sf_t::get_value(double wavelength) const {
    if (!m_impl) throw_unknown_factor();
    return m_impl->get_value(wavelength);
}

double sfq_t::get_value(double q) const {
    if (!m_impl) throw_unknown_factor();
    return m_impl->get_value(q);
}

}  // namespace ulvane::scattering

ULVANE_HANDLE_DEFINITIONS(ulvane::scattering::sf_t, ulvane::scattering::mdb::abc_sf_i, ENTITY, ALLOW, save_sf_t,
                          load_sf_t)
ULVANE_HANDLE_DEFINITIONS(ulvane::scattering::sfq_t, ulvane::scattering::mdb::abc_sfq_i, ENTITY, ALLOW, save_sfq_t,
                          load_sfq_t)
