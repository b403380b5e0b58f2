#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ulvane/core/serialization/record_of.h"

namespace ulvane::core {

// A named independent variable of a functor. Copies share one value cell, and the cell
// is the variable's identity: writing through any copy is seen by every holder.
class variable_t {
public:
    variable_t() : m_value(make_cell()) {}
    explicit variable_t(std::string name) : m_name(std::move(name)), m_value(make_cell()) {}

    const std::string& name() const { return m_name; }
    void set_name(std::string name) { m_name = std::move(name); }

    double value() const { return *m_value; }
    void set_value(double value) const { *m_value = value; }

    // Hidden variables (internal integration variables) are not listed among a functor's variables.
    bool visible() const { return m_visible; }
    void set_visible(bool visible) { m_visible = visible; }

    const std::shared_ptr<double>& cell() const { return m_value; }
    void set_cell(std::shared_ptr<double> cell) { m_value = std::move(cell); }

    // Same cell, same variable; the name plays no part.
    bool same_as(const variable_t& other) const { return m_value == other.m_value; }
    const double* identity() const { return m_value.get(); }

private:
    // Each cell has a 128-byte block (an adjacent cache-line pair) of its own: the worker copies of a
    // parallel evaluation write their cells at every point, and cells allocated one after another
    // would otherwise share lines between the threads.
    struct alignas(128) cell_block {
        double value = 0.0;
    };
    static std::shared_ptr<double> make_cell() {
        auto block = std::make_shared<cell_block>();
        return {block, &block->value};
    }

    std::string m_name;
    std::shared_ptr<double> m_value;
    bool m_visible = true;
};

}  // namespace ulvane::core

namespace ulvane::core::entities {

// The variable family: the version of variable_t and the value type itself as "variable".
// Repeating it changes nothing.
void register_variable_class();

}  // namespace ulvane::core::entities

// The variable record, written in place (not through a pointer record).
namespace ulvane::core::serialization {

// Class version (first time), name, visibility byte, shared value cell.
void save_variable_t(output_archive_t& ar, const variable_t& variable);
void load_variable_t(input_archive_t& ar, variable_t& variable);

// u64 count, then each variable record.
void save_vector(output_archive_t& ar, const std::vector<variable_t>& variables);
void load_vector(input_archive_t& ar, std::vector<variable_t>& variables);

// At least a string length, a flag and a cell id.
template <>
struct record_of<variable_t> : record_by<save_variable_t, load_variable_t, 8 + 1 + 4> {};

}  // namespace ulvane::core::serialization
