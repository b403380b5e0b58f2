#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/mdb/sf_t.h"

namespace ulvane::scattering::mdb {

// The Cromer-Mann X-ray atomic form factor of an element or ion, in electrons:
// f0(q) = c + sum over i of a_i exp(-b_i (q / 4π)²), with the coefficients laid out as
// a1 ... an, c, b1 ... bn (2n + 1 values; nine for the usual four terms).
template <class H>
class cromermann_h : public core::member_handler_h<cromermann_h<H>, abc_sfq_i, void> {
    using base_type = core::member_handler_h<cromermann_h<H>, abc_sfq_i, void>;

public:
    cromermann_h() = default;
    explicit cromermann_h(std::vector<double> coefficients) : m_coefficients(std::move(coefficients)) {}

    cromermann_h* clone() const override;
    // An empty coefficient list has no constant term to return: ulvane_exc.
    double get_value(double q) const override;

private:
    std::vector<double> m_coefficients;

public:
    // The record: the coefficients as a vector of doubles.
    using self = cromermann_h;
    using members = core::member_list<core::member<&self::m_coefficients>>;
};

extern template class cromermann_h<sfq_t>;

}  // namespace ulvane::scattering::mdb

extern template class ulvane::core::member_handler_h<ulvane::scattering::mdb::cromermann_h<ulvane::scattering::sfq_t>,
                                                     ulvane::scattering::mdb::abc_sfq_i, void>;
