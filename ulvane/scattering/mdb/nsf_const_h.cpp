#include "ulvane/scattering/mdb/nsf_const_h.h"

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

template <class H>
void nsf_const_h<H>::save(core::serialization::output_archive_t& ar, std::uint32_t) const {
    core::serialization::save_complex(ar, m_value);
}

template <class H>
void nsf_const_h<H>::load(core::serialization::input_archive_t& ar, std::uint32_t) {
    core::serialization::load_complex(ar, m_value);
}

template class nsf_const_h<sf_t>;

}  // namespace ulvane::scattering::mdb
