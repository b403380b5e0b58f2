#pragma once

#include <cstdint>
#include <string>

#include "ulvane/core/entities/abc_parameter_i.h"
#include "ulvane/core/entities/boundary_t.h"
#include "ulvane/core/entities/value_writes.h"

namespace ulvane::core::entities {

// A free parameter: a named raw value with a scale, a fit error, user limits (the range a fit
// explores), physical limits (the range the quantity can take at all) and a fixed state. A value
// change dispatches 101; a limits change dispatches 100, then 101 when the value had to move.
template <class P>
class parameter_h : public abc_parameter_i<P> {
public:
    // The registry's default instance: value 0, scale and factor 1, every limit inactive.
    parameter_h() = default;
    // Value v, with user limits v -/+ |v|/2 (or [-1e-8, 1e-8] for |v| <= 2^-52 and NaN).
    parameter_h(std::string name, double v);
    // Every field but the note; a fresh entity part.
    parameter_h(const parameter_h& other);
    parameter_h& operator=(const parameter_h&) = delete;

    parameter_h* clone() const override;
    double get_value() const override;
    double get_raw_value() const override;
    bool set_value(double x, bool unbounded, bool silent) override;
    void set_raw_value(double x, bool silent) override;
    void set_scale(double scale) override;
    double get_scale() const override;
    void set_error(double error) override;
    double get_error() const override;
    bool is_fixed() const override;
    void set_fixed(bool fixed) override;
    bool get_flag() const override;
    void set_flag(bool flag) override;
    double get_factor() const override;
    void set_factor(double factor) override;
    bool set_min(double x) override;
    bool set_max(double x) override;
    bool set_limits(double min, double max) override;
    double get_min(bool scaled) const override;
    double get_max(bool scaled) const override;
    bool is_independent() const override;
    std::string get_text() const override;
    bool set_physical_min(double x) override;
    bool set_physical_max(double x) override;
    bool set_physical_limits(double min, double max) override;
    std::string get_name() const override;
    void set_name(std::string name) override;
    void set_note(std::string note) override;
    std::string get_note() const override;
    void set_text(std::string text) override;
    const revision_t* revision() const override { return &m_revision; }
    // The interface part, then every field but the note; loading dispatches nothing.
    void save(serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(serialization::input_archive_t& ar, std::uint32_t version) override;

    // Whether every field that save writes is as parameter_h("", v) makes it for this parameter's
    // raw value v: a parameter made from a plain number, which its value alone stands for.
    bool is_plain() const;

    // Whether the last bounded set_value had to raise the value to a minimum or lower it to a maximum.
    bool hit_min() const { return m_hit_min; }
    bool hit_max() const { return m_hit_max; }
    const min_boundary_t<double>& user_min() const { return m_user_min; }
    const max_boundary_t<double>& user_max() const { return m_user_max; }
    const min_boundary_t<double>& physical_min() const { return m_physical_min; }
    const max_boundary_t<double>& physical_max() const { return m_physical_max; }

private:
    // The write's revision taken, then 101 unless silent.
    void announce_value(bool silent);
    // Moves the raw value into [min, max] when it lies outside; 101 when it moved.
    void pull_value_into(double min, double max);
    // Raises (lowers) the raw value to x when it lies below (above); 101 when it moved.
    void raise_value_to(double x);
    void lower_value_to(double x);

    std::string m_name;
    double m_value = 0.0;
    double m_reference_value = 0.0;
    double m_error = 0.0;
    min_boundary_t<double> m_user_min;
    max_boundary_t<double> m_user_max;
    min_boundary_t<double> m_physical_min;
    max_boundary_t<double> m_physical_max;
    bool m_hit_min = false;
    bool m_hit_max = false;
    double m_scale = 1.0;
    double m_factor = 1.0;
    bool m_fixed = false;
    bool m_flag = false;
    std::string m_text;
    std::string m_note;
    revision_t m_revision;
};

}  // namespace ulvane::core::entities

extern template class ulvane::core::entities::parameter_h<ulvane::core::parameter_t>;
