#include "ulvane/core/integration/abc_filon_f_h.h"

#include "ulvane/core/integration/quad_members.h"

namespace ulvane::core::integration {

template <class Fn, class OmegaT, class Workspace>
abc_filon_f_h<Fn, OmegaT, Workspace>::abc_filon_f_h()
    : m_eval([this](double x) { return sample(x); }),
      m_eval_real([this](double x) { return std::real(sample(x)); }),
      m_eval_imag([this](double x) { return std::imag(sample(x)); }) {}

template <class Fn, class OmegaT, class Workspace>
abc_filon_f_h<Fn, OmegaT, Workspace>::~abc_filon_f_h() = default;

template <class Fn, class OmegaT, class Workspace>
auto abc_filon_f_h<Fn, OmegaT, Workspace>::sample(double x) -> value_type {
    quad_members::set_abscissa(m_variable, x);
    return quad_members::value_of(m_integrand);
}

template class abc_filon_f_h<functor_t<std::complex<double>>, parameter_t, integration_workspace_t<1000>>;
template class abc_filon_f_h<functor_t<double>, parameter_t, integration_workspace_t<1000>>;
template class abc_filon_f_h<functor_t<double>, functor_t<double>, integration_workspace_t<1000>>;

}  // namespace ulvane::core::integration
