#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "ulvane/core/entities/abc_parameter_i.h"
#include "ulvane/core/entities/entity_t.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/serialization/record_of.h"

namespace ulvane::core {

// The handle of a free parameter, a constant or a parameter expression. The ordinary copy shares
// the implementation. The parameter copy rule (the deep_copy constructor, and `clone`) shares a
// free parameter and deep-copies a constant or an expression, so that every copy of an
// expression still varies with the same free parameters.
class parameter_t : public entity_t<entities::abc_parameter_i<parameter_t>> {
public:
    using implementation_type = entities::abc_parameter_i<parameter_t>;
    using formula_writer_t = implementation_type::formula_writer_t;

    parameter_t() = default;
    // Takes over a new implementation and wires it (make_from_handler).
    explicit parameter_t(std::unique_ptr<implementation_type> impl) : entity_t(std::move(impl)) {}
    // The parameter copy rule.
    parameter_t(deep_copy_t, const parameter_t& source);
    parameter_t(const parameter_t&) = default;
    parameter_t(parameter_t&&) noexcept = default;
    parameter_t& operator=(const parameter_t&) = default;
    parameter_t& operator=(parameter_t&&) noexcept = default;
    ~parameter_t() override;

    // A new free parameter with value 0 (limits [-1e-8, 1e-8]).
    static parameter_t make_from_name(std::string name);
    // A new constant.
    static parameter_t make_from_value(double value);
    static parameter_t make_from_handler(std::unique_ptr<implementation_type> impl);

    // This handle now shares other's implementation; nothing is rewired.
    void assign_implementation(parameter_t other) { set_shared(other.get_shared()); }

    // By the copy rule: a free parameter is shared, anything else deep-copied.
    parameter_t* clone() const override;
    // Both identities are taken first; true for the parameter itself or one its expression reaches.
    bool has_parameter(const parameter_t& parameter) const override;
    // A free parameter visits this handle (when `all` or visible); an expression its operands.
    void visit_parameters(std::function<void(parameter_t&)> visitor, bool all) override;
};

// The step of randomize_parameters for one parameter: unless it is fixed, a value drawn uniformly
// in [get_min(false), get_max(false)) from a generator seeded with `seed`, set through set_value.
void randomize_parameter(parameter_t& parameter, int seed);

// The value an expression node reads from a parameter operand.
double operand_value(const parameter_t& parameter);
// Writes a parameter operand of a formula through the writer; always a complete text.
bool write_operand(std::ostream& out, const parameter_t& parameter, const parameter_t::formula_writer_t& writer);

// Builders: new expression nodes over the operands (taken by value, so the caller's copies follow
// the copy rule), wrapped and subscribed to their operands' events.
parameter_t make_plus_parameter(parameter_t a, parameter_t b);
parameter_t make_minus_parameter(parameter_t a, parameter_t b);
parameter_t make_multiply_parameter(parameter_t a, parameter_t b);
parameter_t make_divide_parameter(parameter_t a, parameter_t b);
// a / v over a new constant v.
parameter_t make_divide_parameter_by_value(parameter_t a, double v);
parameter_t make_unary_minus_parameter(parameter_t a);
parameter_t make_sqrt_parameter(parameter_t a);
// atan2(y, x): left y, right x.
parameter_t make_atan2_parameter(parameter_t y, parameter_t x);

}  // namespace ulvane::core

namespace ulvane::core::serialization {

// The handle record (class version of parameter_t, then the implementation as a named pointer
// record); the load rewires the implementation and attaches the archive's Python object.
void save_parameter_t(output_archive_t& ar, const parameter_t& parameter);
void load_parameter_t(input_archive_t& ar, parameter_t& parameter);

template <>
struct record_of<parameter_t> : record_by<save_parameter_t, load_parameter_t> {};

// A u64 count, then each handle record; parameters shared when saved are shared after loading.
void save_parameter_vector(output_archive_t& ar, const std::vector<parameter_t>& parameters);
void load_parameter_vector(input_archive_t& ar, std::vector<parameter_t>& parameters);

// A list of parameters whose plain ones (free parameters that parameter_h::is_plain, met for the
// first time in the archive) go as one block of their values: the u64 count, the values (a double
// array record), the u32 pointer id of the first plain parameter, the others following it one by
// one, a flag array (plain or not, one a parameter), then the handle record of each other
// parameter. Parameters shared when saved are shared after loading, with the records that refer
// to them before or after as well.
void save_parameter_block(output_archive_t& ar, const std::vector<parameter_t>& parameters);
void load_parameter_block(input_archive_t& ar, std::vector<parameter_t>& parameters);

}  // namespace ulvane::core::serialization

extern template class ulvane::core::entities::entity_i<ulvane::core::parameter_t, ulvane::core::variable_t,
                                                       ulvane::core::setting_t>;
extern template class ulvane::core::entities::abc_parameter_i<ulvane::core::parameter_t>;
extern template class ulvane::core::event_dispatcher_t<
    ulvane::core::entities::abc_parameter_i<ulvane::core::parameter_t>, std::shared_ptr>;
extern template class ulvane::core::entity_t<ulvane::core::entities::abc_parameter_i<ulvane::core::parameter_t>>;
