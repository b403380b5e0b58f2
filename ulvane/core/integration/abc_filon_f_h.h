#pragma once

#include <complex>
#include <functional>

#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/integration/abc_quad_f_h.h"
#include "ulvane/core/integration/integration_workspace_t.h"

namespace ulvane::core::integration {

// The common base of the Filon and Filon-Fourier integral nodes over the integrand Fn
// (functor_t<double> or functor_t<std::complex<double>>) and the angular frequency OmegaT
// (parameter_t or functor_t<double>). Its default state holds empty handles and a default
// integration variable, so that only a load (or the copy of a derived node) brings numbers in.
// The three adaptors, bound to the node, write an abscissa into the integration variable's cell
// (no event) and answer the integrand's value, its real part or its imaginary part (0.0 for a
// real integrand, after the evaluation). The members are destroyed in reverse order of
// declaration, then the status and the functor base.
template <class Fn, class OmegaT, class Workspace>
class abc_filon_f_h : public abc_quad_f_h<Fn> {
public:
    using value_type = typename Fn::value_type;

    abc_filon_f_h();
    // Derived nodes give their copies adaptors bound to the copy, not to the source.
    abc_filon_f_h(const abc_filon_f_h&) = delete;
    abc_filon_f_h& operator=(const abc_filon_f_h&) = delete;
    ~abc_filon_f_h() override;

    abc_filon_f_h* clone() const override = 0;

    const Fn& integrand() const { return m_integrand; }
    const variable_t& variable() const { return m_variable; }
    const OmegaT& omega() const { return m_omega; }
    const setting_t& tolerance() const { return m_tolerance; }
    const setting_t& maxiter() const { return m_maxiter; }

protected:
    Fn m_integrand;
    variable_t m_variable;
    OmegaT m_omega;
    setting_t m_tolerance;
    setting_t m_maxiter;
    std::function<value_type(double)> m_eval;
    std::function<double(double)> m_eval_real;
    std::function<double(double)> m_eval_imag;
    Workspace m_workspace;

private:
    value_type sample(double x);
};

extern template class abc_filon_f_h<functor_t<std::complex<double>>, parameter_t, integration_workspace_t<1000>>;
extern template class abc_filon_f_h<functor_t<double>, parameter_t, integration_workspace_t<1000>>;
extern template class abc_filon_f_h<functor_t<double>, functor_t<double>, integration_workspace_t<1000>>;

}  // namespace ulvane::core::integration
