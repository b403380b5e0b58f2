#pragma once

#include <functional>
#include <iosfwd>
#include <string>

#include "ulvane/core/entities/entities_fwd.h"
#include "ulvane/core/entities/entity_i.h"

namespace ulvane::core::entities {

// A boolean expression over parameters: whether it holds, how far it is from holding (0 while it
// holds), how far its negation is from holding, and its formula text.
class abc_constraint_i : public entity_i<parameter_t, variable_t, setting_t> {
public:
    using formula_writer_t = std::function<void(std::ostream&, const parameter_t&)>;

    abc_constraint_i* clone() const override = 0;
    // Writes the expression with its parameter operands through `writer`; answers whether a
    // complete text was written.
    virtual bool write_formula(std::ostream& out, formula_writer_t writer) const = 0;
    virtual bool evaluate() const = 0;
    virtual double get_violation() const = 0;
    virtual double get_negated_violation() const = 0;
    virtual std::string get_name() const = 0;
    virtual void set_name(const std::string& name) = 0;
};

}  // namespace ulvane::core::entities
