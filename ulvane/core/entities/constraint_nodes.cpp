/*
 * Gives constraint nodes their formula text and archive records, instantiates the node classes and
 * lists them for registration. Comparisons take two parameters, logical operators take
 * constraints, and bool_value_h holds a plain bool. Operator nodes leave the work to helpers
 * chosen by their kernel, while bool_value_h writes its fields itself. As the member bodies are
 * defined here, a new kind needs an instantiation here as well as an entry in the class list.
 */
#include "ulvane/core/entities/constraint_nodes.h"

#include "ulvane/core/entities/operand_holder_h_impl.h"
#include "ulvane/core/serialization/handlers.h"

namespace ulvane::core::entities {

// The kernel decides the branch at compile time, so write_node_formula is not instantiated for a
// kernel that lacks op_type::formula. A false result there means that nothing was written to the
// stream.
template <class Kernel>
bool constraint_node_h<Kernel>::write_formula(std::ostream& out, abc_constraint_i::formula_writer_t writer) const {
    // A kernel without an op (close_to) has no text over a constraint base.
    if constexpr (requires { Kernel::op_type::formula; })
        return write_node_formula<Kernel>(out, *this, writer);
    else
        return false;
}

// The version argument is ignored, here and in load, so the record has one layout whatever version
// is passed.
template <class Kernel>
void constraint_node_h<Kernel>::save(serialization::output_archive_t& ar, std::uint32_t) const {
    save_node<Kernel>(ar, *this);
}

template <class Kernel>
void constraint_node_h<Kernel>::load(serialization::input_archive_t& ar, std::uint32_t) {
    load_node<Kernel>(ar, *this);
}

template <class C>
void bool_value_h<C>::save(serialization::output_archive_t& ar, std::uint32_t) const {
    // The base part precedes the value, and load reads them in the same order; changing one side
    // alone would make the value be read from the wrong bytes.
    serialization::save_base_part<abc_constraint_h>(ar, *this);
    serialization::save_value(ar, m_value);
}

template <class C>
void bool_value_h<C>::load(serialization::input_archive_t& ar, std::uint32_t) {
    serialization::load_base_part<abc_constraint_h>(ar, *this);
    serialization::load_value(ar, m_value);
}

// Only `kind` is used; the other parameters are there because the list passes six arguments per
// comparison. A kind `k` becomes constraint_node_h<k_operator_h<...>>.
#define ULVANE_INSTANTIATE_COMPARISON(kind, op, measure, test, negated_measure, negated_test) \
    template class constraint_node_h<kind##_operator_h<abc_constraint_h, parameter_t, parameter_t>>;
// The instantiations have to stay below the member definitions, since an explicit instantiation
// covers only the members defined by that point.
ULVANE_COMPARISONS(ULVANE_INSTANTIATE_COMPARISON)
#undef ULVANE_INSTANTIATE_COMPARISON
#define ULVANE_INSTANTIATE_LOGICAL(kind, text, op, combine, combine_negated) \
    template class constraint_node_h<kind##_operator_h<abc_constraint_h, constraint_t, constraint_t>>;
ULVANE_LOGICAL_OPERATORS(ULVANE_INSTANTIATE_LOGICAL)
#undef ULVANE_INSTANTIATE_LOGICAL
template class constraint_node_h<logical_not_operator_h<abc_constraint_h, constraint_t>>;
// Written out by hand because the macros paste `_operator_h` onto the kind, a suffix that
// close_to_h does not have.
template class constraint_node_h<close_to_h<abc_constraint_h, parameter_t, parameter_t>>;
// Parameterized by the constraint handle directly, as a constant has no operands and so no kernel.
template class bool_value_h<constraint_t>;

}  // namespace ulvane::core::entities

// The constraint classes in their registration order, with their registered names.
#define ULVANE_CONSTRAINT_CLASSES(X)                                                                \
    X(entities::bool_value_h<constraint_t>, "bool_value_handler")                                   \
    X(entities::bool_logical_and_operator_h<constraint_t>, "bool_logical_and_operator_handler")     \
    X(entities::bool_logical_or_operator_h<constraint_t>, "bool_logical_or_operator_handler")       \
    X(entities::bool_logical_not_operator_h<constraint_t>, "bool_logical_not_operator_handler")     \
    X(entities::bool_equal_to_operator_h<constraint_t>, "bool_equal_to_operator_handler")           \
    X(entities::bool_close_to_h<constraint_t>, "bool_close_to_handler")                             \
    X(entities::bool_not_equal_to_operator_h<constraint_t>, "bool_not_equal_to_operator_handler")   \
    X(entities::bool_greater_operator_h<constraint_t>, "bool_greater_operator_handler")             \
    X(entities::bool_greater_equal_operator_h<constraint_t>, "bool_greater_equal_operator_handler") \
    X(entities::bool_less_operator_h<constraint_t>, "bool_less_operator_handler")                   \
    X(entities::bool_less_equal_operator_h<constraint_t>, "bool_less_equal_operator_handler")

// The handle class goes in a list of its own, without a registered name, unlike the node classes
// above.
#define ULVANE_CONSTRAINT_VERSIONED(Y) Y(ulvane::core::constraint_t)

// The registered names are separate strings, so renaming a class does not change them. Both list
// macros must still be defined at this point, which is why they are undefined only afterwards.
ULVANE_CLASS_FAMILY(ulvane::core::entities::register_constraint_classes, ULVANE_CONSTRAINT_CLASSES,
                    ULVANE_CONSTRAINT_VERSIONED)
#undef ULVANE_CONSTRAINT_CLASSES
#undef ULVANE_CONSTRAINT_VERSIONED
