#pragma once

#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/block_operands.h"
#include "ulvane/core/functor/evaluation_block.h"
#include "ulvane/core/functor/functor_t.h"

// The rules that the integral and derivative nodes apply to their members by the members' types,
// beside their member lists: how a member is copied from a caller's handle, how an expression
// follows its hidden quantity, and how the quantity is read and moved.
namespace ulvane::core::integration::quad_members {

// Deep copies of expressions (a free parameter stays shared by the parameter copy rule).
template <class T>
functor_t<T> copied(const functor_t<T>& f) {
    return functor_t<T>(deep_copy, f);
}
inline parameter_t copied(const parameter_t& p) { return parameter_t(deep_copy, p); }
// The limit tags of the half and the whole line hold nothing.
template <class Tag>
requires std::is_empty_v<Tag> Tag copied(const Tag& tag) { return tag; }

// A new quantity of the source's name that nothing outside the node shares: a variable with a
// cell of its own, or a free parameter of value 0. Hidden. An empty parameter stays empty.
variable_t fresh_hidden(const variable_t& source);
parameter_t fresh_hidden(const parameter_t& source);
// The same of the given name, of the source's kind.
variable_t fresh_hidden_as(const variable_t& source, std::string name);
parameter_t fresh_hidden_as(const parameter_t& source, std::string name);

// The own variable list a node starts with when it reads a variable that is none of its
// children's (a convolution's point, the variable of differentiation): that variable when it is
// visible, so that array evaluation writes it; a hidden one is set by whoever hid it, and a
// parameter is no variable.
inline std::vector<variable_t> listed_quantity(const variable_t& v) {
    return v.visible() ? std::vector<variable_t>{v} : std::vector<variable_t>{};
}
inline std::vector<variable_t> listed_quantity(const parameter_t&) { return {}; }

// A quantity of integration over a parameter must be a free parameter; throws ulvane_exc
// "<node>: the integration parameter must be a free parameter" otherwise.
inline void require_free(const variable_t&, const char*) {}
void require_free(const parameter_t& quantity, const char* node);

// In `expression`, every occurrence of `from` now reads `to`: variables matched by value cell,
// parameters by identity. Nothing happens for an empty expression or an empty `from`.
template <class E>
void relink(E& expression, const variable_t& from, const variable_t& to) {
    if (!expression.empty()) expression.replace_variable(from, to);
}
template <class E>
void relink(E& expression, const parameter_t& from, const parameter_t& to) {
    if (!expression.empty() && !from.empty()) expression.replace_parameter(from, to);
}

// The value a limit or an integrand gives at the current variable values.
template <class T>
T value_of(const functor_t<T>& f) {
    return operand_value(f);
}
inline double value_of(const parameter_t& p) { return operand_value(p); }

// Whether a node samples an integrand T over a quantity Var a block at a time, through the block
// path: a functor over a variable. A parameter integrand, and a quantity that is a parameter
// (whose every sample is an event), go a sample at a time.
template <class T, class Var>
inline constexpr bool samples_blocks = std::is_same_v<Var, variable_t> && !std::is_same_v<T, parameter_t>;

// The values of `f` at n points of the variables `quantities[0, count)`, quantity j at
// columns[j][i] at point i, into y: one block through the block path (n at most
// functor::block_capacity). Each variable's cell keeps its last value, as sampling one point at a
// time leaves it.
template <class T>
void block_values(const functor_t<T>& f, const variable_t* quantities, const double* const* columns, std::size_t count,
                  std::size_t n, T* y) {
    if (n == 0) return;
    functor::operand_block(f, functor::evaluation_block{n, quantities, columns, count}, y);
    for (std::size_t j = 0; j < count; ++j) quantities[j].set_value(columns[j][n - 1]);
}

// The same over one variable at the abscissae x.
template <class T>
void block_values(const functor_t<T>& f, const variable_t& quantity, std::size_t n, const double* x, T* y) {
    block_values(f, &quantity, &x, 1, n, y);
}

// Moves the hidden quantity of integration to x: a store into the cell, or a silent raw-value
// store (no 101), so that integration sends no event per abscissa to anything that listens.
inline void set_abscissa(const variable_t& v, double x) { v.set_value(x); }
void set_abscissa(parameter_t& p, double x);

}  // namespace ulvane::core::integration::quad_members
