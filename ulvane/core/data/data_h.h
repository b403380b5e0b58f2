#pragma once

#include <cstdint>

#include "ulvane/core/data/abc_data_points_h.h"
#include "ulvane/core/data/data_t.h"
#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/serialization/archive_fwd.h"

namespace ulvane::core::data {

// The in-memory data set.
template <class D>
class data_h : public core::member_handler_h<data_h<D>, abc_data_points_h, abc_data_i> {
    using base_type = core::member_handler_h<data_h<D>, abc_data_points_h, abc_data_i>;

public:
    // The registry's default instance: no points, D = 0, left to `load`.
    data_h() = default;
    // N points of `domain_size` coordinates each, all kept; refuses coordinates that are not N*D
    // and errors that are neither empty nor N.
    data_h(array_t<double> coordinates, array_t<double> values, array_t<double> errors, std::uint64_t domain_size);
    // Shares the arrays' storage with the source.
    data_h(const data_h& other);
    data_h& operator=(const data_h&) = delete;
    ~data_h() override;

    data_h* clone() const override;

    // The record is the abc_data_i part, coordinates, values, errors, mask, then D (8 bytes); after
    // loading it, the masked arrays are rebuilt from the loaded mask (100 when a point is kept).
    void load(serialization::input_archive_t& ar, std::uint32_t version) override;

    // The points (of the base) are the whole record; the message is never written.
    using self = data_h;
    using members = core::member_list<core::member<&self::m_points>>;
};

}  // namespace ulvane::core::data

extern template class ulvane::core::member_handler_h<ulvane::core::data::data_h<ulvane::core::data_t>,
                                                     ulvane::core::data::abc_data_points_h,
                                                     ulvane::core::data::abc_data_i>;
extern template class ulvane::core::data::data_h<ulvane::core::data_t>;
