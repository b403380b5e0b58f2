#pragma once

#include <complex>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "ulvane/core/entities/operand_holder_h.h"
#include "ulvane/core/functor/abc_functor_h.h"
#include "ulvane/core/functor/block_operands.h"
#include "ulvane/core/functor/evaluation_block.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/functor/linear_visits_h.h"
#include "ulvane/core/serialization/archive_fwd.h"

namespace ulvane::core::functor {

template <class T>
inline constexpr bool is_complex_v = false;
template <class T>
inline constexpr bool is_complex_v<std::complex<T>> = true;

// An operand whose values at a block of points a node can read at once (block_operands.h).
template <class O>
concept block_operand = requires(const O& operand, const evaluation_block& block, operand_value_t<O>* out) {
    operand_block(operand, block, out);
};

// The rules of a kind over complex values: `apply` of the operand values, read left to right,
// for the nodes with a complex value or operand. Specialised by the kinds that compute such
// values themselves; the others (comparisons, conditionals) leave them to their kernel.
template <class Kind>
struct complex_form {};

// The GPU text of a kind that writes it itself: `emit_gpu(out, context, node)`. Specialised by
// those kinds.
template <class Kind>
struct gpu_writer {};

// The concrete functor node of one kind over a kernel of the operator-node layer
// (entities::operator_kernel_h, or a kernel and holder in one), whose base is abc_functor_h<F>.
// The kernel holds, copies, visits, saves and loads the operands and computes the real values;
// the kind, a small type of the node's family table, gives the functor's texts:
//   `name`     the kind's name, for messages;
//   `formula`  the formula pattern ("sin($0)": $i is operand i, formula_pattern.h);
//   `gpu`      the GPU text pattern, or nullptr: then gpu_writer<Kind> writes the text, or
//              there is none (the functor base's refusal);
//   `block`    optional, an element-wise function (vector_math.h) that gives a real node of one
//              real operand its values at a block of points; nullptr or absent: the kernel's
//              function, point by point over the operands' blocks.
// A node whose value or one of whose operands is complex computes through complex_form<Kind>
// when that applies, and refuses GPU emission.
template <class Kernel, class Kind>
class functor_node_h final : public linear_visits_h<Kernel> {
public:
    using linear_visits_h<Kernel>::linear_visits_h;
    using value_type = typename Kernel::value_type;
    using kind_type = Kind;

    static constexpr bool complex_node = []<class... O>(std::tuple<O...>*) {
        return is_complex_v<value_type> || (is_complex_v<operand_value_t<O>> || ...);
    }(static_cast<typename Kernel::operands_type*>(nullptr));

    functor_node_h* clone() const override { return new functor_node_h(*this); }
    value_type evaluate() override;
    // The operands' blocks, one after the other, then the kind's function of them; nodes whose
    // kernel does not compute its value from its operands' values (a conditional's untaken
    // branch is not evaluated) evaluate point by point.
    void evaluate_block(const evaluation_block& block, value_type* out) override;
    std::string get_formula() const override;
    void emit_gpu_code(std::ostream& out, gpu_codegen_context_t& context) const override;
    // The version of the operand holder (first time), when its family writes one, then the
    // holder's content. Functor nodes never write their kernel's version.
    void save(serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(serialization::input_archive_t& ar, std::uint32_t version) override;

private:
    template <class Operands>
    struct operand_blocks;
    template <class... O>
    struct operand_blocks<std::tuple<O...>> {
        using type = std::tuple<block_buffer<operand_value_t<O>>...>;
    };

    static constexpr bool computes_complex = complex_node && []<class... O>(std::tuple<O...>*) {
        return requires(operand_value_t<O>... values) { complex_form<Kind>::apply(values...); };
    }(static_cast<typename Kernel::operands_type*>(nullptr));
    static constexpr bool computes_real = !complex_node && []<class... O>(std::tuple<O...>*) {
        return requires(operand_value_t<O>... values) { Kernel::op_type::apply(values...); };
    }(static_cast<typename Kernel::operands_type*>(nullptr));
    static constexpr bool blocks_operands = []<class... O>(std::tuple<O...>*) {
        return (block_operand<O> && ...);
    }(static_cast<typename Kernel::operands_type*>(nullptr));

    static constexpr bool vector_kind = computes_real && [] {
        // Told by a flag of the row, not by comparing the pointer: function addresses are not
        // constants under every instrumentation.
        if constexpr (requires { Kind::has_block; })
            return Kind::has_block;
        else
            return false;
    }();

    typename operand_blocks<typename Kernel::operands_type>::type m_operand_blocks;
};

}  // namespace ulvane::core::functor

// In namespace ulvane::core::functor, the class of the node of `kind` over the kernel
// entities::kernel<abc_functor_h<F>, operands...>, spelled out for the explicit instantiations
// (which cannot name an alias). Each family header lists its classes as a macro of
// ULVANE_NODE_INSTANCE(class) rows, expanded with `extern template class` in the header and with
// `template class` in the family's .cpp.
#define ULVANE_FUNCTOR_NODE(kind, kernel, F, ...) functor_node_h<entities::kernel<abc_functor_h<F>, __VA_ARGS__>, kind>
