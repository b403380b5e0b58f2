/*
 * Evaluates the Cromer-Mann sum from one flat coefficient list, whose length alone determines the
 * number of terms.
 */
#include "ulvane/scattering/mdb/cromermann_h.h"

#include <cmath>
#include <cstddef>

#include "ulvane/core/entities/member_handler_impl.h"
#include "ulvane/core/serialization/value_records.h"

namespace ulvane::scattering::mdb {

template <class H>
cromermann_h<H>* cromermann_h<H>::clone() const {
    return new cromermann_h(*this);
}

template <class H>
double cromermann_h<H>::get_value(double q) const {
    // Must come first: the size is unsigned, so an empty list would make size - 1 wrap round.
    if (m_coefficients.empty()) throw_ulvane_exc("Cromer-Mann factor without coefficients");
    // Nine values give n = 4: a at 0 to 3, c at 4, b at 5 to 8. A single value gives n = 0 and
    // just the constant.
    const std::size_t n = (m_coefficients.size() - 1) / 2;
    const double s2 = q * q / 157.91367041742973;  // (q / 4π)², the square of sin θ / λ
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) sum += m_coefficients[i] * std::exp(-m_coefficients[n + 1 + i] * s2);
    return sum + m_coefficients[n];
}

template class cromermann_h<sfq_t>;

}  // namespace ulvane::scattering::mdb

template class ulvane::core::member_handler_h<ulvane::scattering::mdb::cromermann_h<ulvane::scattering::sfq_t>,
                                              ulvane::scattering::mdb::abc_sfq_i, void>;
