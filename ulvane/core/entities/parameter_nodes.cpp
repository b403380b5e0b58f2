/*
 * Supplies the formula, save and load bodies of the computed parameter nodes, instantiates them
 * for parameter_t, registers the parameter classes under their names and builds nodes for the
 * factory functions. The bodies are thin: each hands the node to a shared function of the operand
 * layer, which walks the operands in declaration order. The factories go through make_node, which
 * puts a new node on the heap and wraps it in a parameter_t, so the result can serve as an operand
 * of the next node. Building a node computes nothing; its kernel works out the value from the
 * operands when asked.
 */
#include "ulvane/core/entities/parameter_nodes.h"

#include "ulvane/core/entities/distribution_nodes.h"
#include "ulvane/core/entities/operand_holder_h_impl.h"
#include "ulvane/core/entities/parameter_h.h"
#include "ulvane/core/entities/reduction_parameter_h.h"
#include "ulvane/core/entities/value_h.h"
#include "ulvane/core/serialization/handlers.h"

namespace ulvane::core::entities {

// With no pattern given, write_node_formula takes the one named by the kind's op type. `writer` is
// passed on to each operand's write_operand, so nested operands are written with the caller's
// choice. The answer is false when the pattern asks for an operand the node does not have and the
// pattern writer passes that on.
template <class Kernel>
bool parameter_node_h<Kernel>::write_formula(std::ostream& out, formula_writer_t writer) const {
    return write_node_formula<Kernel>(out, *this, writer);
}

// Differs from write_formula in the pattern alone, which is looked up by op type. The operands
// again go through `writer`, so the caller has to pass the one that suits this text.
template <class Kernel>
bool parameter_node_h<Kernel>::write_gpu_formula(std::ostream& out, formula_writer_t writer) const {
    return write_node_formula<Kernel>(out, *this, writer, cuda_formula<typename Kernel::op_type>);
}

// The template argument is spelled out because deduction from *this would pick
// parameter_node_h<Kernel>, and the version words would then be looked up for the wrong class. A
// binary operator writes the kernel's version, the holder's version, the base part, then the left
// and right operands; a math function skips the kernel's version, and the gamma, Bessel and
// conditional kinds write no version at all.
template <class Kernel>
void parameter_node_h<Kernel>::save(serialization::output_archive_t& ar, std::uint32_t) const {
    save_node<Kernel>(ar, *this);
}

// Has to consume exactly what save writes, version words included, because a word too many or too
// few would shift everything read after it.
template <class Kernel>
void parameter_node_h<Kernel>::load(serialization::input_archive_t& ar, std::uint32_t) {
    load_node<Kernel>(ar, *this);
}

// Uses just the kind from each list entry and ignores the text and the expression. The kind is
// pasted into the handler's name, so an entry `sin` gives sin_handler_h. These instantiations are
// needed because the member bodies above are defined in this .cpp.
#define ULVANE_INSTANTIATE_OF_ONE(kind, text, expression) \
    template class parameter_node_h<kind##_handler_h<abc_math_parameter_h<parameter_t>, parameter_t>>;
// For handlers that name the types of their left and right operands separately.
#define ULVANE_INSTANTIATE_OF_TWO(kind, text, expression) \
    template class parameter_node_h<kind##_handler_h<abc_math_parameter_h<parameter_t>, parameter_t, parameter_t>>;
// The two-argument and gamma functions also use the one-type macro: their holders take a single
// operand type and repeat it for both operands. The binary operators have separate left and right
// types and need the other macro.
ULVANE_MATH_FUNCTIONS_1_ARG(ULVANE_INSTANTIATE_OF_ONE)
ULVANE_UNARY_OPERATORS(ULVANE_INSTANTIATE_OF_ONE)
ULVANE_MATH_FUNCTIONS_2_ARG(ULVANE_INSTANTIATE_OF_ONE)
ULVANE_GAMMA_FUNCTIONS(ULVANE_INSTANTIATE_OF_ONE)
ULVANE_BINARY_OPERATORS(ULVANE_INSTANTIATE_OF_TWO)
#undef ULVANE_INSTANTIATE_OF_ONE
#undef ULVANE_INSTANTIATE_OF_TWO
template class parameter_node_h<cyl_bessel_j_h<abc_math_parameter_h<parameter_t>, parameter_t, parameter_t>>;
// The conditional node mixes operand types, a constraint followed by two parameters, so it fits
// neither macro and is written out.
template class parameter_node_h<
    conditional_handler_h<abc_math_parameter_h<parameter_t>, constraint_t, parameter_t, parameter_t>>;
// The class is named through a second macro instead of by pasting the kind here, so the naming of
// distribution nodes is kept in one place.
#define ULVANE_DISTRIBUTION_PARAMETER_INSTANCE(kind) template class ULVANE_DISTRIBUTION_PARAMETER_NODE_CLASS(kind);
ULVANE_DISTRIBUTIONS(ULVANE_DISTRIBUTION_PARAMETER_INSTANCE)
#undef ULVANE_DISTRIBUTION_PARAMETER_INSTANCE

namespace {

using conditional_node_h = conditional_parameter_h<parameter_t, constraint_t>;

// Completes the node template with parameter_t and moves the operands into its constructor in the
// order given. The operands arrive by value, so the moves use up this function's own copies and
// leave the caller's handles intact. The unique_ptr passes ownership of the node to the returned
// parameter. Node has to be a template over one type, which leaves out the conditional node with
// its two.
template <template <class> class Node>
parameter_t make_node(auto... operands) {
    return parameter_t::make_from_handler(std::make_unique<Node<parameter_t>>(std::move(operands)...));
}

}  // namespace

}  // namespace ulvane::core::entities

// The parameter classes in their registration order, with their registered names.
#define ULVANE_PARAMETER_CLASSES(X)                                                      \
    X(entities::parameter_h<parameter_t>, "parameter_handler")                           \
    X(entities::value_h<parameter_t>, "value_handler")                                   \
    X(entities::arg_parameter_h<parameter_t>, "arg_parameter_handler")                   \
    X(entities::imag_parameter_h<parameter_t>, "imag_parameter_handler")                 \
    X(entities::real_parameter_h<parameter_t>, "real_parameter_handler")                 \
    X(entities::norm_parameter_h<parameter_t>, "norm_parameter_handler")                 \
    X(entities::abs_parameter_h<parameter_t>, "abs_parameter_handler")                   \
    X(entities::sin_parameter_h<parameter_t>, "sin_parameter_handler")                   \
    X(entities::sinc_parameter_h<parameter_t>, "sinc_parameter_handler")                 \
    X(entities::j1_over_x_parameter_h<parameter_t>, "j1_over_x_parameter_handler")       \
    X(entities::cos_parameter_h<parameter_t>, "cos_parameter_handler")                   \
    X(entities::tan_parameter_h<parameter_t>, "tan_parameter_handler")                   \
    X(entities::sinh_parameter_h<parameter_t>, "sinh_parameter_handler")                 \
    X(entities::cosh_parameter_h<parameter_t>, "cosh_parameter_handler")                 \
    X(entities::tanh_parameter_h<parameter_t>, "tanh_parameter_handler")                 \
    X(entities::exp_parameter_h<parameter_t>, "exp_parameter_handler")                   \
    X(entities::log_parameter_h<parameter_t>, "log_parameter_handler")                   \
    X(entities::log10_parameter_h<parameter_t>, "log10_parameter_handler")               \
    X(entities::sqrt_parameter_h<parameter_t>, "sqrt_parameter_handler")                 \
    X(entities::erf_parameter_h<parameter_t>, "erf_parameter_handler")                   \
    X(entities::erfc_parameter_h<parameter_t>, "erfc_parameter_handler")                 \
    X(entities::asin_parameter_h<parameter_t>, "asin_parameter_handler")                 \
    X(entities::acos_parameter_h<parameter_t>, "acos_parameter_handler")                 \
    X(entities::atan_parameter_h<parameter_t>, "atan_parameter_handler")                 \
    X(entities::atan2_parameter_h<parameter_t>, "atan2_parameter_handler")               \
    X(entities::asinh_parameter_h<parameter_t>, "asinh_parameter_handler")               \
    X(entities::acosh_parameter_h<parameter_t>, "acosh_parameter_h")                     \
    X(entities::atanh_parameter_h<parameter_t>, "atanh_parameter_handler")               \
    X(entities::log2_parameter_h<parameter_t>, "log2_parameter_handler")                 \
    X(entities::sum_parameter_h<parameter_t>, "sum_parameter_handler")                   \
    X(entities::mean_parameter_h<parameter_t>, "mean_parameter_handler")                 \
    X(entities::product_parameter_h<parameter_t>, "product_parameter_handler")           \
    X(entities::variance_parameter_h<parameter_t>, "variance_parameter_handler")         \
    X(entities::stddev_parameter_h<parameter_t>, "stddev_parameter_handler")             \
    X(entities::max_parameter_h<parameter_t>, "max_parameter_handler")                   \
    X(entities::min_parameter_h<parameter_t>, "min_parameter_handler")                   \
    X(entities::gamma_p_parameter_h<parameter_t>, "gamma_p_parameter_handler")           \
    X(entities::gamma_q_parameter_h<parameter_t>, "gamma_q_parameter_handler")           \
    X(entities::tgamma_lower_parameter_h<parameter_t>, "tgamma_lower_parameter_handler") \
    X(entities::tgamma_upper_parameter_h<parameter_t>, "tgamma_upper_parameter_handler") \
    X(entities::cyl_bessel_j_parameter_h<parameter_t>, "cyl_bessel_j_parameter_handler") \
    X(entities::plus_parameter_h<parameter_t>, "plus_parameter_handler")                 \
    X(entities::minus_parameter_h<parameter_t>, "minus_parameter_handler")               \
    X(entities::multiply_parameter_h<parameter_t>, "multiply_parameter_handler")         \
    X(entities::divide_parameter_h<parameter_t>, "divide_parameter_handler")             \
    X(entities::power_parameter_h<parameter_t>, "power_parameter_handler")               \
    X(entities::unary_minus_parameter_h<parameter_t>, "unary_minus_parameter_handler")   \
    X(entities::unary_plus_parameter_h<parameter_t>, "unary_plus_parameter_handler")     \
    X(entities::conditional_node_h, "conditional_parameter_handler")

#define ULVANE_PARAMETER_VERSIONED(Y) Y(ulvane::core::parameter_t)

// Expands the list above in its written order, so moving an entry changes the registration order.
// The names are literals and do not follow from the class names: acosh is registered as
// "acosh_parameter_h", without the handler ending of its neighbours. The conditional class is
// listed through an alias because the comma between its two template arguments would split the
// macro argument.
ULVANE_CLASS_FAMILY(ulvane::core::entities::register_parameter_classes, ULVANE_PARAMETER_CLASSES,
                    ULVANE_PARAMETER_VERSIONED)
#undef ULVANE_PARAMETER_CLASSES
#undef ULVANE_PARAMETER_VERSIONED

namespace ulvane::core {

using entities::make_node;

// In the two-operand factories the first argument becomes operand 0 and the second operand 1,
// which is also the order of visiting, saving and evaluation. For minus and divide a swap changes
// the result.
parameter_t make_plus_parameter(parameter_t a, parameter_t b) { return make_node<entities::plus_parameter_h>(a, b); }

parameter_t make_minus_parameter(parameter_t a, parameter_t b) { return make_node<entities::minus_parameter_h>(a, b); }

parameter_t make_multiply_parameter(parameter_t a, parameter_t b) {
    return make_node<entities::multiply_parameter_h>(a, b);
}

parameter_t make_divide_parameter(parameter_t a, parameter_t b) {
    return make_node<entities::divide_parameter_h>(a, b);
}

// Wraps the number in a parameter of its own, so the result is an ordinary divide node with two
// parameter operands and is saved and written as one. The number is not tested here; it takes part
// when the node is evaluated.
parameter_t make_divide_parameter_by_value(parameter_t a, double v) {
    return make_divide_parameter(std::move(a), parameter_t::make_from_value(v));
}

parameter_t make_unary_minus_parameter(parameter_t a) { return make_node<entities::unary_minus_parameter_h>(a); }

// The operand's sign is not examined here, since its value can still change after the node is
// built.
parameter_t make_sqrt_parameter(parameter_t a) { return make_node<entities::sqrt_parameter_h>(a); }

// y comes first, as in std::atan2, where (1, 0) gives pi/2 and (0, 1) gives 0.
parameter_t make_atan2_parameter(parameter_t y, parameter_t x) { return make_node<entities::atan2_parameter_h>(y, x); }

}  // namespace ulvane::core
