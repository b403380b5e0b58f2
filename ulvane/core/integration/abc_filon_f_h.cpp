#include "ulvane/core/integration/abc_filon_f_h.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "ulvane/core/integration/quad_members.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/base_part.h"
#include "ulvane/core/serialization/member_records.h"

namespace ulvane::core::integration {

template <class Fn, class OmegaT, class Workspace>
abc_filon_f_h<Fn, OmegaT, Workspace>::abc_filon_f_h(const Fn& integrand, const variable_t& variable,
                                                    const OmegaT& omega, setting_t tolerance, setting_t max_iterations)
    : m_integrand(quad_members::copied(integrand)),
      m_variable(quad_members::fresh_hidden(variable)),
      m_omega(quad_members::copied(omega)),
      m_tolerance(std::move(tolerance)),
      m_max_iterations(std::move(max_iterations)) {
    quad_members::relink(m_integrand, variable, m_variable);
}

template <class Fn, class OmegaT, class Workspace>
abc_filon_f_h<Fn, OmegaT, Workspace>::abc_filon_f_h(const abc_filon_f_h& other) : base_type(other) {
    copy_members(*this, other);
    m_variable = quad_members::fresh_hidden(variable_t());
    quad_members::relink(m_integrand, other.m_variable, m_variable);
}

template <class Fn, class OmegaT, class Workspace>
abc_filon_f_h<Fn, OmegaT, Workspace>::~abc_filon_f_h() = default;

template <class Fn, class OmegaT, class Workspace>
void abc_filon_f_h<Fn, OmegaT, Workspace>::iterate_children(std::function<void(entity_interface_type*)> visitor,
                                                            int depth) {
    visit_member_entities(*this, visitor, depth);
}

template <class Fn, class OmegaT, class Workspace>
void abc_filon_f_h<Fn, OmegaT, Workspace>::save(serialization::output_archive_t& ar, std::uint32_t) const {
    serialization::save_base_part<abc_quad_f_h<Fn>>(ar, *this);
    serialization::save_members(ar, *this);
}

template <class Fn, class OmegaT, class Workspace>
void abc_filon_f_h<Fn, OmegaT, Workspace>::load(serialization::input_archive_t& ar, std::uint32_t) {
    serialization::load_base_part<abc_quad_f_h<Fn>>(ar, *this);
    serialization::load_members(ar, *this);
}

template <class Fn, class OmegaT, class Workspace>
void abc_filon_f_h<Fn, OmegaT, Workspace>::samples(std::size_t n, const double* x, double* y, bool imaginary) {
    if constexpr (std::is_same_v<value_type, double>) {
        quad_members::block_values(m_integrand, m_variable, n, x, y);
        if (imaginary) std::fill_n(y, n, 0.0);
    } else {
        value_type* values = m_block_values.get();
        quad_members::block_values(m_integrand, m_variable, n, x, values);
        for (std::size_t i = 0; i < n; ++i) y[i] = imaginary ? values[i].imag() : values[i].real();
    }
}

template class abc_filon_f_h<functor_t<std::complex<double>>, parameter_t, integration_workspace_t<1000>>;
template class abc_filon_f_h<functor_t<double>, parameter_t, integration_workspace_t<1000>>;
template class abc_filon_f_h<functor_t<double>, functor_t<double>, integration_workspace_t<1000>>;

}  // namespace ulvane::core::integration
