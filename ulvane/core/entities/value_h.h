#pragma once

#include <cstdint>
#include <string>

#include "ulvane/core/entities/abc_parameter_i.h"

namespace ulvane::core::entities {

// A constant: fixed, its own limits, named "<constant> " and its value; it never changes.
template <class P>
class value_h : public abc_parameter_i<P> {
public:
    // The registry's default instance holds 0.
    value_h() = default;
    explicit value_h(double value) : m_value(value) {}
    // The value and the visible flag; a fresh entity part.
    value_h(const value_h&) = default;
    value_h& operator=(const value_h&) = delete;

    value_h* clone() const override { return new value_h(*this); }
    double get_value() const override { return m_value; }
    double get_min(bool) const override { return m_value; }
    double get_max(bool) const override { return m_value; }
    bool is_fixed() const override { return true; }
    std::string get_name() const override;
    // The interface part, then the value.
    void save(serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(serialization::input_archive_t& ar, std::uint32_t version) override;

private:
    double m_value = 0.0;
};

}  // namespace ulvane::core::entities

extern template class ulvane::core::entities::value_h<ulvane::core::parameter_t>;
