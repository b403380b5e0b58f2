/*
 * Returns the stored complex value for whatever wavelength is asked, and clones by copying that
 * value.
 */
#include "ulvane/scattering/mdb/nsf_const_h.h"

#include "ulvane/core/entities/member_handler_impl.h"
#include "ulvane/core/serialization/value_records.h"

namespace ulvane::scattering::mdb {

template <class H>
nsf_const_h<H>* nsf_const_h<H>::clone() const {
    return new nsf_const_h(*this);
}

template <class H>
std::complex<double> nsf_const_h<H>::get_value(double) const {
    return m_value;
}

template class nsf_const_h<sf_t>;

}  // namespace ulvane::scattering::mdb

// The header declares this base instantiation extern; its definitions come from
// member_handler_impl.h, included above.
template class ulvane::core::member_handler_h<ulvane::scattering::mdb::nsf_const_h<ulvane::scattering::sf_t>,
                                              ulvane::scattering::mdb::abc_sf_i, void>;
