/*
 * Looks up a complex scattering factor in an energy table. The shared lookup checks the table,
 * asks the derived class to turn the wavelength into an energy, and interpolates both parts at
 * that energy; X-ray and neutron tables differ only in this conversion.
 */
#include "ulvane/scattering/mdb/tabulated_sf_h.h"

#include <string>
#include <utility>

#include "ulvane/core/entities/member_handler_impl.h"
#include "ulvane/core/functor/interpolate.h"
#include "ulvane/core/serialization/value_records.h"

namespace ulvane::scattering::mdb {

template <class H>
abc_sf_h<H>::abc_sf_h(std::vector<double> energies, std::vector<double> re, std::vector<double> im)
    : m_x(std::move(energies)), m_re(std::move(re)), m_im(std::move(im)) {}

template <class H>
std::complex<double> abc_sf_h<H>::get_value(double wavelength) const {
    // Checked at each lookup, since neither the default constructor nor the one taking vectors
    // compares the lengths.
    if (m_x.size() < 2 || m_re.size() != m_x.size() || m_im.size() != m_x.size())
        throw_ulvane_exc("scattering factor table of " + std::to_string(m_x.size()) + " energies, " +
                         std::to_string(m_re.size()) + " real and " + std::to_string(m_im.size()) +
                         " imaginary values: a lookup needs at least two rows of each");
    const double energy = convert_wavelength(wavelength);
    const double real = core::functor::interpolate_linear(energy, m_x, m_re);
    const double imaginary = core::functor::interpolate_log_log(energy, m_x, m_im);
    // The table stores the imaginary part positive, as the log-log interpolation needs; the sign
    // is applied only here.
    return {real, -imaginary};
}

template <class H>
xsf_h<H>* xsf_h<H>::clone() const {
    return new xsf_h(*this);
}

template <class H>
double xsf_h<H>::convert_wavelength(double wavelength) const {
    // Energy falls as 1/λ: 2 Å gives about 6199.2 eV, half the value at 1 Å.
    return 1.2398418743309972e-6 / wavelength * 1e10;
}

template <class H>
nsf_h<H>* nsf_h<H>::clone() const {
    return new nsf_h(*this);
}

template <class H>
double nsf_h<H>::convert_wavelength(double wavelength) const {
    // Energy falls as 1/λ²: 2 Å gives about 0.02045 eV, a quarter of the value at 1 Å.
    return 0.08180420235572412 / (wavelength * wavelength);
}

template class abc_sf_h<sf_t>;
template class xsf_h<sf_t>;
template class nsf_h<sf_t>;

}  // namespace ulvane::scattering::mdb

template class ulvane::core::member_handler_h<ulvane::scattering::mdb::abc_sf_h<ulvane::scattering::sf_t>,
                                              ulvane::scattering::mdb::abc_sf_i, void>;
