#pragma once

#include <complex>
#include <cstdint>
#include <vector>

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/mdb/sf_t.h"

namespace ulvane::scattering::mdb {

// A factor tabulated over energy (eV): one row per energy, ascending, with the real part and the
// imaginary part (stored positive). The real part is interpolated linearly, the imaginary part
// log-log, and the factor is real - i imaginary. A lookup needs at least two rows and as many
// values of each part as energies; an energy outside the table is an interpolation error.
template <class H>
class abc_sf_h : public core::member_handler_h<abc_sf_h<H>, abc_sf_i, void> {
    using base_type = core::member_handler_h<abc_sf_h<H>, abc_sf_i, void>;

public:
    abc_sf_h() = default;
    abc_sf_h(std::vector<double> energies, std::vector<double> re, std::vector<double> im);

    std::complex<double> get_value(double wavelength) const override;
    // The table's argument (the photon or neutron energy in eV) for a wavelength in ångström.
    virtual double convert_wavelength(double wavelength) const = 0;

protected:
    std::vector<double> m_x;
    std::vector<double> m_re;
    std::vector<double> m_im;

public:
    // The record: the energies, the real parts and the imaginary parts, each as a vector of doubles.
    using self = abc_sf_h;
    using members = core::member_list<core::member<&self::m_x>, core::member<&self::m_re>, core::member<&self::m_im>>;
};

// The X-ray anomalous factors f1 and f2 of an element, in electrons.
template <class H>
class xsf_h : public abc_sf_h<H> {
public:
    using abc_sf_h<H>::abc_sf_h;

    xsf_h* clone() const override;
    // hc / λ: 12398.418743309972 eV for 1 Å.
    double convert_wavelength(double wavelength) const override;
};

// The energy-dependent neutron scattering length of an isotope, in femtometres.
template <class H>
class nsf_h : public abc_sf_h<H> {
public:
    using abc_sf_h<H>::abc_sf_h;

    nsf_h* clone() const override;
    // h² / (2 m λ²): 0.08180420235572412 eV for 1 Å.
    double convert_wavelength(double wavelength) const override;
};

extern template class abc_sf_h<sf_t>;
extern template class xsf_h<sf_t>;
extern template class nsf_h<sf_t>;

}  // namespace ulvane::scattering::mdb

extern template class ulvane::core::member_handler_h<ulvane::scattering::mdb::abc_sf_h<ulvane::scattering::sf_t>,
                                                     ulvane::scattering::mdb::abc_sf_i, void>;
