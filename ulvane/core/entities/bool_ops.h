#pragma once

#include <cmath>
#include <functional>
#include <tuple>
#include <utility>

#include "ulvane/core/entities/operator_kernel_h.h"
#include "ulvane/core/entities/setting_t.h"

// The boolean kinds shared by constraints and boolean functors: comparisons, logical operators
// and the tolerance test, with the violation measures the constraints report (0 exactly while
// the expression holds; its negation's measure 0 exactly while it fails).
namespace ulvane::core::entities {

// The margin by which a strict comparison met with equality is violated.
inline constexpr double strict_violation = 0x1p-52;

// The measure of a comparison that holds exactly when `holds`, at a distance d from holding.
inline double weak_measure(bool holds, double d) { return holds ? 0.0 : std::fabs(d); }
// The same for a strict comparison: equality violates it by strict_violation.
inline double strict_measure(bool holds, double d) {
    if (holds) return 0.0;
    return d == 0.0 ? strict_violation : std::fabs(d);
}

// l - r, the left operand read first.
template <class L, class R>
double operand_difference(const L& left, const R& right) {
    const std::tuple values{operand_value(left), operand_value(right)};
    return std::get<0>(values) - std::get<1>(values);
}

// Comparisons: kind, operator, measure of the comparison and its test on d = l - r, measure of
// the negation and its test. The comparison itself is the operator on l and r.
#define ULVANE_COMPARISONS(X)                                         \
    X(less, <, strict_measure, d < 0, weak_measure, d >= 0)           \
    X(less_equal, <=, weak_measure, d <= 0, strict_measure, d > 0)    \
    X(greater, >, strict_measure, d > 0, weak_measure, d <= 0)        \
    X(greater_equal, >=, weak_measure, d >= 0, strict_measure, d < 0) \
    X(equal_to, ==, weak_measure, d == 0, strict_measure, d != 0)     \
    X(not_equal_to, !=, strict_measure, d != 0, weak_measure, d == 0)

#define ULVANE_COMPARISON_OP(kind, op, measure, test, negated_measure, negated_test) \
    struct kind##_op {                                                               \
        static constexpr const char* formula = "($0 " #op " $1)";                    \
        template <class L, class R>                                                  \
        static bool evaluate(const L& left, const R& right) {                        \
            const std::tuple values{operand_value(left), operand_value(right)};      \
            return std::get<0>(values) op std::get<1>(values);                       \
        }                                                                            \
        template <class L, class R>                                                  \
        static double violation(const L& left, const R& right) {                     \
            const double d = operand_difference(left, right);                        \
            return measure(test, d);                                                 \
        }                                                                            \
        template <class L, class R>                                                  \
        static double negated_violation(const L& left, const R& right) {             \
            const double d = operand_difference(left, right);                        \
            return negated_measure(negated_test, d);                                 \
        }                                                                            \
    };
ULVANE_COMPARISONS(ULVANE_COMPARISON_OP)
#undef ULVANE_COMPARISON_OP

// max and min of two measures, the right one computed first by the caller; a NaN or a tie gives
// the left one.
inline double larger_measure(double right, double left) { return right > left ? right : left; }
inline double smaller_measure(double right, double left) { return right < left ? right : left; }

// and, or: kind, formula, the C++ operator, how the violations and the negated violations combine.
#define ULVANE_LOGICAL_OPERATORS(X)                                   \
    X(logical_and, "($0 && $1)", &&, larger_measure, smaller_measure) \
    X(logical_or, "($0 || $1)", ||, smaller_measure, larger_measure)

#define ULVANE_LOGICAL_OP(kind, text, op, combine, combine_negated)      \
    struct kind##_op {                                                   \
        static constexpr const char* formula = text;                     \
        template <class A, class B>                                      \
        static bool evaluate(const A& a, const B& b) {                   \
            return operand_value(a) op operand_value(b);                 \
        }                                                                \
        template <class A, class B>                                      \
        static double violation(const A& a, const B& b) {                \
            const double right = operand_violation(b);                   \
            return combine(right, operand_violation(a));                 \
        }                                                                \
        template <class A, class B>                                      \
        static double negated_violation(const A& a, const B& b) {        \
            const double right = operand_negated_violation(b);           \
            return combine_negated(right, operand_negated_violation(a)); \
        }                                                                \
    };
ULVANE_LOGICAL_OPERATORS(ULVANE_LOGICAL_OP)
#undef ULVANE_LOGICAL_OP

struct logical_not_op {
    static constexpr const char* formula = "(!($0))";
    template <class A>
    static bool evaluate(const A& a) {
        return !operand_value(a);
    }
    template <class A>
    static double violation(const A& a) {
        return operand_negated_violation(a);
    }
    template <class A>
    static double negated_violation(const A& a) {
        return operand_violation(a);
    }
};

#define ULVANE_COMPARISON_KERNEL(kind, op, measure, test, negated_measure, negated_test) \
    template <class Base, class L, class R>                                              \
    using kind##_operator_h = operator_kernel_h<kind##_op, base_binary_bool_operator_h<Base, L, R>>;
ULVANE_COMPARISONS(ULVANE_COMPARISON_KERNEL)
#undef ULVANE_COMPARISON_KERNEL

#define ULVANE_LOGICAL_KERNEL(kind, text, op, combine, combine_negated) \
    template <class Base, class L, class R>                             \
    using kind##_operator_h = operator_kernel_h<kind##_op, base_binary_bool_operator_h<Base, L, R>>;
ULVANE_LOGICAL_OPERATORS(ULVANE_LOGICAL_KERNEL)
#undef ULVANE_LOGICAL_KERNEL
template <class Base, class A>
using logical_not_operator_h = operator_kernel_h<logical_not_op, base_unary_bool_operator_h<Base, A>>;

// |l - r| <= rel * |l| + abs: closeness within a tolerance relative to the left value. The two
// tolerances are double settings read at every call (l, then r, then the absolute, then the
// relative tolerance); copies share them with their source. Its content ends with them.
template <class Base, class L, class R>
class close_to_h : public base_binary_bool_operator_h<Base, L, R> {
public:
    using holder_type = base_binary_bool_operator_h<Base, L, R>;
    using typename holder_type::entity_interface_type;
    static constexpr version_words words = version_words::holder;

    // The registry's default instance: empty operands and tolerance settings.
    close_to_h() = default;
    close_to_h(L left, R right, setting_t abs_tol, setting_t rel_tol)
        : holder_type(std::move(left), std::move(right)),
          m_abs_tol(std::move(abs_tol)),
          m_rel_tol(std::move(rel_tol)) {}
    close_to_h(const close_to_h&) = default;
    close_to_h& operator=(const close_to_h&) = delete;

    // The base's settings, then the absolute and the relative tolerance.
    void visit_settings(std::function<void(setting_t&)> visitor, int depth) override {
        holder_type::visit_settings(visitor, depth);
        visitor(m_abs_tol);
        visitor(m_rel_tol);
    }

    bool value() const {
        const auto [distance, tolerance] = distance_and_tolerance();
        return distance <= tolerance;
    }
    // How far the distance exceeds the tolerance: 0 while the test holds.
    double violation() const {
        const auto [distance, tolerance] = distance_and_tolerance();
        return weak_measure(distance <= tolerance, distance - tolerance);
    }
    // How far the distance is within the tolerance: 0 while the test fails.
    double negated_violation() const {
        const auto [distance, tolerance] = distance_and_tolerance();
        return strict_measure(distance - tolerance > 0, distance - tolerance);
    }

    const setting_t& abs_tol() const { return m_abs_tol; }
    const setting_t& rel_tol() const { return m_rel_tol; }

    void save_content(serialization::output_archive_t& ar) const {
        holder_type::save_content(ar);
        serialization::save_setting_t(ar, m_abs_tol);
        serialization::save_setting_t(ar, m_rel_tol);
    }
    void load_content(serialization::input_archive_t& ar) {
        holder_type::load_content(ar);
        serialization::load_setting_t(ar, m_abs_tol);
        serialization::load_setting_t(ar, m_rel_tol);
    }

private:
    std::pair<double, double> distance_and_tolerance() const {
        const double l = operand_value(this->template operand<0>());
        const double r = operand_value(this->template operand<1>());
        const double abs_tol = m_abs_tol.get_double_value();
        const double rel_tol = m_rel_tol.get_double_value();
        return {std::fabs(l - r), rel_tol * std::fabs(l) + abs_tol};
    }

    setting_t m_abs_tol;
    setting_t m_rel_tol;
};

}  // namespace ulvane::core::entities
