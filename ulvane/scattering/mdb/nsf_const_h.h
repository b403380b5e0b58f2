#pragma once

#include <complex>
#include <cstdint>

#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/mdb/sf_t.h"

namespace ulvane::scattering::mdb {

// A neutron scattering length (femtometres) that does not depend on the wavelength.
template <class H>
class nsf_const_h : public abc_sf_i {
public:
    nsf_const_h() = default;
    explicit nsf_const_h(std::complex<double> value) : m_value(value) {}

    nsf_const_h* clone() const override;
    std::complex<double> get_value(double wavelength) const override;

    // The real part, then the imaginary part.
    void save(core::serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(core::serialization::input_archive_t& ar, std::uint32_t version) override;

private:
    std::complex<double> m_value;
};

extern template class nsf_const_h<sf_t>;

}  // namespace ulvane::scattering::mdb
