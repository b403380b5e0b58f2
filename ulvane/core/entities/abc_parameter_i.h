#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <utility>

#include "ulvane/core/entities/entities_fwd.h"
#include "ulvane/core/entities/entity_i.h"
#include "ulvane/core/entities/value_writes.h"

namespace ulvane::core::entities {

// The interface of everything a parameter handle holds: the free parameter, the constant and the
// expression nodes. Every operation but `get_value` and `clone` answers here as an expression node
// does (setters do nothing, those that answer say false; scale and factor 1, error and limits 0,
// names and texts empty); the free parameter and the constant override what differs.
template <class P>
class abc_parameter_i : public entity_i<P, variable_t, setting_t> {
public:
    // Writes one operand of a formula text into the stream, in the writer's own way.
    using formula_writer_t = std::function<void(std::ostream&, const P&)>;

    abc_parameter_i* clone() const override = 0;

    virtual double get_value() const = 0;
    virtual double get_raw_value() const { return get_value(); }
    virtual bool set_value(double, bool, bool) { return false; }
    virtual void set_raw_value(double, bool) {}
    virtual void set_scale(double) {}
    virtual double get_scale() const { return 1.0; }
    virtual void set_error(double) {}
    virtual double get_error() const { return 0.0; }
    virtual bool is_fixed() const { return false; }
    virtual void set_fixed(bool) {}
    virtual bool get_flag() const { return false; }
    virtual void set_flag(bool) {}
    virtual double get_factor() const { return 1.0; }
    virtual void set_factor(double) {}
    virtual bool set_min(double) { return false; }
    virtual bool set_max(double) { return false; }
    virtual bool set_limits(double, double) { return false; }
    virtual double get_min(bool) const { return 0.0; }
    virtual double get_max(bool) const { return 0.0; }
    // True only for a free parameter: visitors stop at it and the copy rule shares it.
    virtual bool is_independent() const { return false; }
    virtual std::string get_text() const { return {}; }
    virtual bool set_physical_min(double) { return false; }
    virtual bool set_physical_max(double) { return false; }
    virtual bool set_physical_limits(double, double) { return false; }
    virtual std::string get_name() const { return {}; }
    virtual void set_name(std::string) {}
    virtual void set_note(std::string) {}
    virtual std::string get_note() const { return {}; }
    virtual void set_text(std::string) {}
    // The revision of the value; none for a node without a value of its own.
    virtual const revision_t* revision() const { return nullptr; }
    // Writes the expression as a C expression, the operands through `writer`; answers whether a
    // complete text was written. The default writes nothing.
    virtual bool write_formula(std::ostream&, formula_writer_t) const { return false; }
    // The same as CUDA source: the formula, but CUDA's name where it spells a function otherwise;
    // answers false, having written nothing of its own, where CUDA has no equivalent.
    virtual bool write_gpu_formula(std::ostream& out, formula_writer_t writer) const {
        return write_formula(out, std::move(writer));
    }

    // The interface's own content: the visible flag (one byte).
    void save(serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(serialization::input_archive_t& ar, std::uint32_t version) override;

    // A free parameter whose flag is false is passed over by visits that do not ask for all.
    bool is_visible() const { return m_visible; }
    void set_visible(bool visible) { m_visible = visible; }

private:
    bool m_visible = true;
};

}  // namespace ulvane::core::entities
