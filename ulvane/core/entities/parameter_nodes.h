#pragma once

#include <cstdint>
#include <ostream>

#include "ulvane/core/entities/abc_math_parameter_h.h"
#include "ulvane/core/entities/constraint_t.h"
#include "ulvane/core/entities/math_ops.h"
#include "ulvane/core/entities/parameter_t.h"

// The concrete parameter expression nodes, one per kind, all instantiated in parameter_nodes.cpp.
namespace ulvane::core::entities {

// A parameter node of a kernel over abc_math_parameter_h<parameter_t>: its value is the
// kernel's, its text the kind's formula (in a CUDA kernel its cuda_formula), its clone a copy of
// its own class (operands copied by their copy rules).
template <class Kernel>
class parameter_node_h final : public Kernel {
public:
    using Kernel::Kernel;
    using formula_writer_t = typename Kernel::formula_writer_t;

    parameter_node_h* clone() const override { return new parameter_node_h(*this); }
    double get_value() const override { return this->value(); }
    bool write_formula(std::ostream& out, formula_writer_t writer) const override;
    bool write_gpu_formula(std::ostream& out, formula_writer_t writer) const override;
    void save(serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(serialization::input_archive_t& ar, std::uint32_t version) override;
};

#define ULVANE_PARAMETER_NODE_OF_ONE(kind, text, expression) \
    template <class P>                                       \
    using kind##_parameter_h = parameter_node_h<kind##_handler_h<abc_math_parameter_h<P>, P>>;
#define ULVANE_PARAMETER_NODE_OF_TWO(kind, text, expression) \
    template <class P>                                       \
    using kind##_parameter_h = parameter_node_h<kind##_handler_h<abc_math_parameter_h<P>, P, P>>;
ULVANE_MATH_FUNCTIONS_1_ARG(ULVANE_PARAMETER_NODE_OF_ONE)
ULVANE_UNARY_OPERATORS(ULVANE_PARAMETER_NODE_OF_ONE)
ULVANE_MATH_FUNCTIONS_2_ARG(ULVANE_PARAMETER_NODE_OF_ONE)
ULVANE_GAMMA_FUNCTIONS(ULVANE_PARAMETER_NODE_OF_ONE)
ULVANE_BINARY_OPERATORS(ULVANE_PARAMETER_NODE_OF_TWO)
#undef ULVANE_PARAMETER_NODE_OF_ONE
#undef ULVANE_PARAMETER_NODE_OF_TWO

template <class P>
using cyl_bessel_j_parameter_h = parameter_node_h<cyl_bessel_j_h<abc_math_parameter_h<P>, P, P>>;
template <class P, class C>
using conditional_parameter_h = parameter_node_h<conditional_handler_h<abc_math_parameter_h<P>, C, P, P>>;

// Registers the free parameter, the constant and every expression node (names, factories, class
// versions) and the version of parameter_t; start-up calls it after the constraints. Repeating
// it changes nothing.
void register_parameter_classes();

}  // namespace ulvane::core::entities
