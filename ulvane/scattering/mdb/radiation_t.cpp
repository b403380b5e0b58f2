/*
 * Reduces a source's own answers to a radiation kind and a wavelength in ångström.
 */
#include "ulvane/scattering/mdb/radiation_t.h"

#include "ulvane/scattering/source/source_t.h"

namespace ulvane::scattering::mdb {

radiation_t radiation_t::from_source_values(int type, double wavelength, const std::string& units) {
    // 0.154 with "nm" becomes 1.54; the comparison is case-sensitive, so "NM" is not converted.
    return {type, units == "nm" ? wavelength * 10.0 : wavelength};
}

radiation_t radiation_of(const source_t& s) {
    return radiation_t::from_source_values(s.get_radiation_type(), s.get_wavelength(), s.get_wavelength_units());
}

}  // namespace ulvane::scattering::mdb
