#pragma once

#include <complex>

#include "ulvane/core/functor/abc_functor_h.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/integration/quad_status_t.h"

namespace ulvane::core::integration {

// The base of the integral nodes over functors (F = functor_t<double> or
// functor_t<std::complex<double>>): the functor base and the status of the last evaluation. Its
// archive part is the functor base's content under its own class version.
template <class F>
class abc_quad_f_h : public functor::abc_functor_h<F>, public quad_status_t {
public:
    // The functor base's constructors, a node's own initial variable list among them.
    using functor::abc_functor_h<F>::abc_functor_h;
    abc_quad_f_h() = default;
    abc_quad_f_h(const abc_quad_f_h&) = default;
    abc_quad_f_h& operator=(const abc_quad_f_h&) = delete;
    ~abc_quad_f_h() override = default;

    abc_quad_f_h* clone() const override = 0;
};

extern template class abc_quad_f_h<functor_t<double>>;
extern template class abc_quad_f_h<functor_t<std::complex<double>>>;

}  // namespace ulvane::core::integration
