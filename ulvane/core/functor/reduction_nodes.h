#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "ulvane/core/entities/array_math_handler_h.h"
#include "ulvane/core/functor/abc_functor_h.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/functor/linear_visits_h.h"
#include "ulvane/core/serialization/archive_fwd.h"

// The reductions over a list of real functors: each evaluation evaluates every operand once, in
// list order, at the current variable values and reduces the results to one number.
// Instantiated in reduction_nodes.cpp.
namespace ulvane::core::functor {

// A reduction node of a kernel over abc_functor_h<functor_t<double>>. Its formula is the kind's
// name, "(", the operands' texts separated by ", ", and ")". Max and min write their GPU text as
// left-nested calls, fmaxf(fmaxf(a, b), c); the others have none (the functor base's refusal).
template <class Kernel>
class reduction_functor_h final : public linear_visits_h<Kernel> {
public:
    using linear_visits_h<Kernel>::linear_visits_h;

    reduction_functor_h* clone() const override { return new reduction_functor_h(*this); }
    double evaluate() override { return this->value(); }
    std::string get_formula() const override;
    // With no operand there is no first one to emit: std::out_of_range "invalid vector subscript".
    void emit_gpu_code(std::ostream& out, gpu_codegen_context_t& context) const override;
    void save(serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(serialization::input_archive_t& ar, std::uint32_t version) override;
};

#define ULVANE_REDUCTION_FUNCTOR_NODE(kind, scratch, expression, pair_text, gpu_text) \
    template <class F, class A = F>                                                   \
    using kind##_functor_h = reduction_functor_h<entities::kind##_handler_h<abc_functor_h<F>, A>>;
ULVANE_REDUCTIONS(ULVANE_REDUCTION_FUNCTOR_NODE)
#undef ULVANE_REDUCTION_FUNCTOR_NODE

#define ULVANE_REDUCTION_FUNCTOR_EXTERN(kind, scratch, expression, pair_text, gpu_text) \
    extern template class reduction_functor_h<                                          \
        entities::kind##_handler_h<abc_functor_h<functor_t<double>>, functor_t<double>>>;
ULVANE_REDUCTIONS(ULVANE_REDUCTION_FUNCTOR_EXTERN)
#undef ULVANE_REDUCTION_FUNCTOR_EXTERN

}  // namespace ulvane::core::functor

// The reduction classes of the functor family in their registration order, with their names.
#define ULVANE_REDUCTION_FUNCTOR_CLASSES(X)                                       \
    X(functor::max_functor_h<functor_t<double>>, "max_functor_handler")           \
    X(functor::min_functor_h<functor_t<double>>, "min_functor_handler")           \
    X(functor::sum_functor_h<functor_t<double>>, "sum_functor_handler")           \
    X(functor::mean_functor_h<functor_t<double>>, "mean_functor_handler")         \
    X(functor::product_functor_h<functor_t<double>>, "product_functor_handler")   \
    X(functor::variance_functor_h<functor_t<double>>, "variance_functor_handler") \
    X(functor::stddev_functor_h<functor_t<double>>, "stddev_functor_handler")
