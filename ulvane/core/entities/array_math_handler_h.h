#pragma once

#include <cmath>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "ulvane/core/entities/entity_t.h"
#include "ulvane/core/serialization/archive_fwd.h"

// The reductions of the generic operator-node layer: a statistic of a list of operands, over a
// parameter base (abc_math_parameter_h<parameter_t>) or a functor base. One list holder, one op
// type per kind (a row of ULVANE_REDUCTIONS) and one kernel over both.
namespace ulvane::core::entities {

// Holds the operands m_args in list order, which is also the order of copying, visiting, saving
// and loading. A copy copies each element by its handle type's copy rule (an empty handle stays
// empty, a free parameter is shared, anything else deep-copied).
//
// The save and load bodies are in array_math_handler_h_impl.h.
template <class Base, class A>
class abc_base_array_math_handler_h : public Base {
public:
    using entity_interface_type = typename Base::entity_interface_type;

    // The registry's default instance: an empty list.
    abc_base_array_math_handler_h() = default;
    explicit abc_base_array_math_handler_h(std::vector<A> args) : m_args(std::move(args)) {}
    abc_base_array_math_handler_h(const abc_base_array_math_handler_h& other)
        : Base(other), m_args(copy_args(other.m_args)) {}
    abc_base_array_math_handler_h& operator=(const abc_base_array_math_handler_h&) = delete;

    void iterate_children(std::function<void(entity_interface_type*)> visitor, int depth) override {
        for (A& arg : m_args) arg.visit_entities(visitor, depth);
    }

    const std::vector<A>& args() const { return m_args; }

    // The whole record of a node after its named pointer record: the version of this holder
    // (first time), the versioned part of Base, the u64 count, then each operand's handle record.
    void save_record(serialization::output_archive_t& ar) const;
    void load_record(serialization::input_archive_t& ar);

private:
    static std::vector<A> copy_args(const std::vector<A>& source) {
        std::vector<A> copies;
        copies.reserve(source.size());
        for (const A& arg : source) copies.emplace_back(deep_copy, arg);
        return copies;
    }

    std::vector<A> m_args;
};

struct no_scratch {};

template <class A>
double sum_of(const std::vector<A>& args) {
    double sum = 0.0;
    for (const A& arg : args) sum += operand_value(arg);
    return sum;
}

template <class A>
double product_of(const std::vector<A>& args) {
    double product = 1.0;
    for (const A& arg : args) product *= operand_value(arg);
    return product;
}

// The sample variance in two passes over the values kept in `values`; 0.0 for fewer than two
// operands, which are then not evaluated.
template <class A>
double sample_variance(const std::vector<A>& args, std::vector<double>& values) {
    const std::size_t n = args.size();
    if (n < 2) return 0.0;
    values.clear();
    double sum = 0.0;
    for (const A& arg : args) {
        values.push_back(operand_value(arg));
        sum += values.back();
    }
    const double mean = sum / static_cast<double>(n);
    double squares = 0.0;
    for (const double v : values) squares += (v - mean) * (v - mean);
    return squares / static_cast<double>(n - 1);
}

// The first value, replaced by each later value v for which better(v, running) holds: a NaN
// first value stays, a later NaN is skipped. An empty list has no first value to read.
template <class A, class Better>
double extreme_of(const std::vector<A>& args, Better better) {
    if (args.empty()) throw std::out_of_range("invalid vector subscript");
    double running = operand_value(args.front());
    for (std::size_t i = 1; i < args.size(); ++i) {
        const double v = operand_value(args[i]);
        if (better(v, running)) running = v;
    }
    return running;
}

// kind, scratch type, value of `args` (with the scratch `values`), the parameter node's function
// for exactly two operands (nullptr: no text), the GPU function (nullptr: no GPU text).
#define ULVANE_REDUCTIONS(X)                                                                   \
    X(sum, no_scratch, sum_of(args), nullptr, nullptr)                                         \
    X(mean, no_scratch, sum_of(args) / static_cast<double>(args.size()), nullptr, nullptr)     \
    X(product, no_scratch, product_of(args), nullptr, nullptr)                                 \
    X(variance, std::vector<double>, sample_variance(args, values), nullptr, nullptr)          \
    X(stddev, std::vector<double>, std::sqrt(sample_variance(args, values)), nullptr, nullptr) \
    X(max, no_scratch, extreme_of(args, std::greater<>()), "fmax", "fmaxf(")                   \
    X(min, no_scratch, extreme_of(args, std::less<>()), "fmin", "fminf(")

#define ULVANE_REDUCTION_OP(kind, scratch, expression, pair_text, gpu_text)                      \
    struct kind##_op {                                                                           \
        static constexpr const char* name = #kind;                                               \
        static constexpr const char* pair_function = pair_text;                                  \
        static constexpr const char* gpu_function = gpu_text;                                    \
        using scratch_type = scratch;                                                            \
        template <class A>                                                                       \
        static double apply(const std::vector<A>& args, [[maybe_unused]] scratch_type& values) { \
            return expression;                                                                   \
        }                                                                                        \
    };
ULVANE_REDUCTIONS(ULVANE_REDUCTION_OP)
#undef ULVANE_REDUCTION_OP

// The kernel of one reduction over its list holder. A kind with a scratch list keeps it in the
// node, reserved to the operand count, and rewrites it on every evaluation, so one such node is
// evaluated by one thread at a time; a copy starts with an empty one.
template <class Op, class Base, class A>
class array_math_kernel_h : public abc_base_array_math_handler_h<Base, A> {
public:
    using holder_type = abc_base_array_math_handler_h<Base, A>;
    using op_type = Op;

    array_math_kernel_h() = default;
    explicit array_math_kernel_h(std::vector<A> args) : holder_type(std::move(args)) { reserve_values(); }
    array_math_kernel_h(const array_math_kernel_h& other) : holder_type(other) { reserve_values(); }

    double value() const { return Op::apply(this->args(), m_values); }

private:
    void reserve_values() {
        if constexpr (!std::is_same_v<typename Op::scratch_type, no_scratch>) m_values.reserve(this->args().size());
    }

    [[no_unique_address]] mutable typename Op::scratch_type m_values;
};

#define ULVANE_REDUCTION_KERNEL(kind, scratch, expression, pair_text, gpu_text) \
    template <class Base, class A>                                              \
    using kind##_handler_h = array_math_kernel_h<kind##_op, Base, A>;
ULVANE_REDUCTIONS(ULVANE_REDUCTION_KERNEL)
#undef ULVANE_REDUCTION_KERNEL

}  // namespace ulvane::core::entities
