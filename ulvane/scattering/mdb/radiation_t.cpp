#include "ulvane/scattering/mdb/radiation_t.h"

namespace ulvane::scattering::mdb {

radiation_t radiation_t::from_source_values(int type, double wavelength, const std::string& units) {
    return {type, units == "nm" ? wavelength * 10.0 : wavelength};
}

}  // namespace ulvane::scattering::mdb
