#pragma once

#include <cstddef>
#include <string>

#include "ulvane/core/data/abc_data_i.h"
#include "ulvane/core/data/data_points.h"

namespace ulvane::core::data {

// What every data set answers alike: its points with their masked arrays, the message of its last
// failed load, and the edits of values, errors and mask. Getters hand out the stored arrays and
// setters keep the caller's, so storage is shared, never copied outside the rebuild of the masked
// arrays; every edit that keeps a point announces 100.
class abc_data_points_h : public abc_data_i {
public:
    const array_t<double>& get_masked_coordinates() const override {
        return (follow_inputs(), m_points.masked_coordinates);
    }
    const array_t<double>& get_masked_values() const override { return (follow_inputs(), m_points.masked_values); }
    const array_t<double>& get_masked_errors() const override { return (follow_inputs(), m_points.masked_errors); }
    const array_t<bool>& get_mask() const override { return (follow_inputs(), m_points.mask); }
    const array_t<double>& get_coordinates() const override { return (follow_inputs(), m_points.coordinates); }
    const array_t<double>& get_values() const override { return (follow_inputs(), m_points.values); }
    const array_t<double>& get_errors() const override { return (follow_inputs(), m_points.errors); }
    void set_values(const array_t<double>& values) override;
    void set_errors(const array_t<double>& errors) override;
    void apply_mask() override;
    void set_mask(const array_t<bool>& mask) override;
    void reset_mask() override;
    std::size_t get_domain_size() const override { return (follow_inputs(), m_points.domain_size); }
    std::size_t count_points() const override { return (follow_inputs(), m_points.masked_values.size()); }
    const std::string& get_error_message() const override { return (follow_inputs(), m_error_message); }

protected:
    abc_data_points_h() = default;
    // Shares the arrays' storage with the source.
    abc_data_points_h(const abc_data_points_h&) = default;
    abc_data_points_h& operator=(const abc_data_points_h&) = delete;

    void announce(bool changed);
    // Runs before the points are read or edited: a data set read from what its settings name reads
    // it again there once they were written since, however they were.
    virtual void follow_inputs() const {}

    data_points_t m_points;
    std::string m_error_message;
};

}  // namespace ulvane::core::data
