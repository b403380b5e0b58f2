#pragma once

#include <cstddef>
#include <functional>
#include <tuple>
#include <utility>

#include "ulvane/core/entities/entity_t.h"
#include "ulvane/core/serialization/archive_fwd.h"

// The generic operator-node layer shared by parameter expressions, constraints and functor nodes.
// A node is three layers: an operand holder over a base (abc_math_parameter_h<parameter_t>,
// abc_constraint_h or a functor base) that stores, copies, visits, saves and loads the operands;
// a kernel over the holder that computes the node's answers from one small op type per kind
// (operator_kernel_h.h); and a concrete class over the kernel that binds those answers to the
// base's slots and adds the clone and the formula text.
namespace ulvane::core::entities {

// Which class versions a node writes ahead of its base part: those of its kernel and holder, of
// its holder only, or none.
enum class version_words { none, holder, kernel_and_holder };

// Operand families: one holder type per family, so that holders with the same operand types
// (a binary operator and atan2, both over two parameters) keep separate class versions.
template <version_words W>
struct operand_family {
    static constexpr version_words words = W;
};
struct unary_operator_family : operand_family<version_words::kernel_and_holder> {};
struct binary_operator_family : operand_family<version_words::kernel_and_holder> {};
struct math_function_1_arg_family : operand_family<version_words::holder> {};
struct math_function_2_arg_family : operand_family<version_words::holder> {};
struct gamma_family : operand_family<version_words::none> {};
struct cyl_bessel_j_family : operand_family<version_words::none> {};
struct conditional_family : operand_family<version_words::none> {};
struct binary_bool_family : operand_family<version_words::none> {};
struct unary_bool_family : operand_family<version_words::none> {};

// Holds the operands by value as handles, in declaration order, which is also the order of
// copying, visiting, saving and loading. A copy copies each operand by its handle type's deep
// copy (for a parameter the copy rule: a free parameter is shared).
//
// The save and load bodies are in operand_holder_h_impl.h, for the .cpp files that instantiate
// the nodes.
template <class Family, class Base, class... Operands>
class operand_holder_h : public Base {
public:
    using family = Family;
    using base_type = Base;
    using operands_type = std::tuple<Operands...>;
    using entity_interface_type = typename Base::entity_interface_type;

    // The registry's default instance: empty operand handles.
    operand_holder_h() = default;
    explicit operand_holder_h(Operands... operands) : m_operands(std::move(operands)...) {}
    operand_holder_h(const operand_holder_h& other) : Base(other), m_operands(copy_operands(other.m_operands)) {}
    operand_holder_h& operator=(const operand_holder_h&) = delete;

    void iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) override {
        std::apply([&](auto&... operand) { (operand.visit_entities(visitor, depth), ...); }, m_operands);
    }

    const operands_type& operands() const { return m_operands; }
    template <std::size_t I>
    const auto& operand() const {
        return std::get<I>(m_operands);
    }

    // Calls f with the operand at `index` and answers what f answers (false for no such operand).
    template <class F>
    bool with_operand(std::size_t index, F&& f) const {
        return [&]<std::size_t... I>(std::index_sequence<I...>) {
            bool answer = false;
            // The fold stops at the operand found; only its side effect is wanted.
            static_cast<void>(((I == index ? (answer = f(std::get<I>(m_operands)), true) : false) || ...));
            return answer;
        }
        (std::index_sequence_for<Operands...>{});
    }

    // The versioned part of Base, then each operand's handle record.
    void save_content(serialization::output_archive_t& ar) const;
    void load_content(serialization::input_archive_t& ar);

private:
    static operands_type copy_operands(const operands_type& source) {
        return std::apply([](const Operands&... operand) { return operands_type{Operands(deep_copy, operand)...}; },
                          source);
    }

    operands_type m_operands;
};

template <class Base, class A>
using abc_base_unary_operator_handler_h = operand_holder_h<unary_operator_family, Base, A>;
template <class Base, class L, class R>
using abc_base_binary_operator_handler_h = operand_holder_h<binary_operator_family, Base, L, R>;
// m_arg
template <class Base, class A>
using abc_base_math_function_1_arg_handler_h = operand_holder_h<math_function_1_arg_family, Base, A>;
// m_left_arg, m_right_arg
template <class Base, class A>
using abc_base_math_function_2_arg_handler_h = operand_holder_h<math_function_2_arg_family, Base, A, A>;
// m_arg (the argument x), m_para (the parameter a)
template <class Base, class A>
using base_gamma_handler_h = operand_holder_h<gamma_family, Base, A, A>;
// m_left_arg, m_right_arg
template <class Base, class L, class R>
using base_binary_bool_operator_h = operand_holder_h<binary_bool_family, Base, L, R>;
template <class Base, class A>
using base_unary_bool_operator_h = operand_holder_h<unary_bool_family, Base, A>;

}  // namespace ulvane::core::entities
