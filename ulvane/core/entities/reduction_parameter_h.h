#pragma once

#include <cstdint>
#include <iosfwd>

#include "ulvane/core/entities/abc_math_parameter_h.h"
#include "ulvane/core/entities/array_math_handler_h.h"
#include "ulvane/core/entities/parameter_t.h"

namespace ulvane::core::entities {

// A reduction over a list of parameters: its value is the kernel's. Only min and max have a
// formula text, and only with exactly two operands: "fmin(" a ", " b ")", "fmax(" a ", " b ")".
// Instantiated in reduction_parameter_h.cpp.
template <class Kernel>
class reduction_parameter_h final : public Kernel {
public:
    using Kernel::Kernel;
    using formula_writer_t = typename Kernel::formula_writer_t;

    reduction_parameter_h* clone() const override { return new reduction_parameter_h(*this); }
    double get_value() const override { return this->value(); }
    bool write_formula(std::ostream& out, formula_writer_t writer) const override;
    void save(serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(serialization::input_archive_t& ar, std::uint32_t version) override;
};

#define ULVANE_REDUCTION_PARAMETER_NODE(kind, scratch, expression, pair_text, gpu_text) \
    template <class P>                                                                  \
    using kind##_parameter_h = reduction_parameter_h<kind##_handler_h<abc_math_parameter_h<P>, P>>;
ULVANE_REDUCTIONS(ULVANE_REDUCTION_PARAMETER_NODE)
#undef ULVANE_REDUCTION_PARAMETER_NODE

#define ULVANE_REDUCTION_PARAMETER_EXTERN(kind, scratch, expression, pair_text, gpu_text) \
    extern template class reduction_parameter_h<kind##_handler_h<abc_math_parameter_h<parameter_t>, parameter_t>>;
ULVANE_REDUCTIONS(ULVANE_REDUCTION_PARAMETER_EXTERN)
#undef ULVANE_REDUCTION_PARAMETER_EXTERN

}  // namespace ulvane::core::entities
