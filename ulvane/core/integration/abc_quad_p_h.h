#pragma once

#include "ulvane/core/entities/abc_math_parameter_h.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/integration/quad_status_t.h"

namespace ulvane::core::integration {

// The base of the integral nodes that are parameter expressions: the parameter-expression base
// and the status of the last evaluation. A copy has a fresh entity part, the source's visible
// flag and a cleared status. Its archive part is the parameter interface's part.
template <class P>
class abc_quad_p_h : public entities::abc_math_parameter_h<P>, public quad_status_t {
public:
    abc_quad_p_h() = default;
    abc_quad_p_h(const abc_quad_p_h&) = default;
    abc_quad_p_h& operator=(const abc_quad_p_h&) = delete;
    ~abc_quad_p_h() override = default;

    abc_quad_p_h* clone() const override = 0;
};

extern template class abc_quad_p_h<parameter_t>;

}  // namespace ulvane::core::integration
