#pragma once

#include <string>

namespace ulvane::scattering {
class source_t;
}  // namespace ulvane::scattering

namespace ulvane::scattering::mdb {

inline constexpr int xray_radiation = 0;
inline constexpr int neutron_radiation = 1;

// What the database needs of a radiation source: its kind (0 X-rays, 1 neutrons; any other
// kind scatters nothing) and its wavelength in ångström.
struct radiation_t {
    int type = xray_radiation;
    double wavelength = 0.0;

    // From a source's own answers: a wavelength whose unit is exactly "nm" is converted to
    // ångström, any other unit string is read as ångström.
    static radiation_t from_source_values(int type, double wavelength, const std::string& units);
};

// The radiation of a source, from its kind, wavelength and unit; an empty source throws
// "source has not been initialized or provided".
radiation_t radiation_of(const source_t& source);

}  // namespace ulvane::scattering::mdb
