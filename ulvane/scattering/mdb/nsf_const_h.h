#pragma once

#include <complex>
#include <cstdint>

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/mdb/sf_t.h"

namespace ulvane::scattering::mdb {

// A neutron scattering length (femtometres) that does not depend on the wavelength.
template <class H>
class nsf_const_h : public core::member_handler_h<nsf_const_h<H>, abc_sf_i, void> {
    using base_type = core::member_handler_h<nsf_const_h<H>, abc_sf_i, void>;

public:
    nsf_const_h() = default;
    explicit nsf_const_h(std::complex<double> value) : m_value(value) {}

    nsf_const_h* clone() const override;
    std::complex<double> get_value(double wavelength) const override;

private:
    std::complex<double> m_value;

public:
    // The record: the real part, then the imaginary part.
    using self = nsf_const_h;
    using members = core::member_list<core::member<&self::m_value>>;
};

extern template class nsf_const_h<sf_t>;

}  // namespace ulvane::scattering::mdb

extern template class ulvane::core::member_handler_h<ulvane::scattering::mdb::nsf_const_h<ulvane::scattering::sf_t>,
                                                     ulvane::scattering::mdb::abc_sf_i, void>;
