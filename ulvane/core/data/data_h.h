#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "ulvane/core/data/abc_data_i.h"
#include "ulvane/core/data/data_points.h"
#include "ulvane/core/data/data_t.h"
#include "ulvane/core/entities/member_list.h"
#include "ulvane/core/serialization/archive_fwd.h"

namespace ulvane::core::data {

// The in-memory data set. Getters hand out the stored arrays and setters keep the caller's, so
// storage is shared, never copied outside the rebuild of the masked arrays. Every rebuild that
// keeps a point announces 100.
template <class D>
class data_h : public abc_data_i {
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

    const array_t<double>& get_masked_coordinates() const override { return m_points.masked_coordinates; }
    const array_t<double>& get_masked_values() const override { return m_points.masked_values; }
    const array_t<double>& get_masked_errors() const override { return m_points.masked_errors; }
    const array_t<bool>& get_mask() const override { return m_points.mask; }
    const array_t<double>& get_coordinates() const override { return m_points.coordinates; }
    const array_t<double>& get_values() const override { return m_points.values; }
    const array_t<double>& get_errors() const override { return m_points.errors; }
    void set_values(const array_t<double>& values) override;
    void set_errors(const array_t<double>& errors) override;
    void apply_mask() override;
    void set_mask(const array_t<bool>& mask) override;
    void reset_mask() override;
    std::size_t get_domain_size() const override { return m_points.domain_size; }
    std::size_t count_points() const override { return m_points.masked_values.size(); }
    const std::string& get_error_message() const override { return m_error_message; }

    // The abc_data_i part, coordinates, values, errors, mask, then D (8 bytes).
    void save(serialization::output_archive_t& ar, std::uint32_t version) const override;
    // The same; then the masked arrays are rebuilt from the loaded mask (100 when a point is kept).
    void load(serialization::input_archive_t& ar, std::uint32_t version) override;

private:
    void announce(bool changed);

    data_points_t m_points;
    std::string m_error_message;

public:
    // The points are the whole record; the message is never written.
    using self = data_h;
    using members = core::member_list<core::member<&self::m_points>>;
};

}  // namespace ulvane::core::data

extern template class ulvane::core::data::data_h<ulvane::core::data_t>;
