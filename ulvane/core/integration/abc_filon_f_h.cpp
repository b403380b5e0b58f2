/*
 * Gives the Filon integral nodes their private integrand and turns blocks of abscissae into real
 * samples. Both constructors copy first and relink afterwards, so that the node's integrand reads
 * the node's own hidden variable. The two closures declared in the class both end in samples and
 * differ only in the part they ask for.
 */
#include "ulvane/core/integration/abc_filon_f_h.h"

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <utility>

#include "ulvane/core/entities/member_handler_impl.h"
#include "ulvane/core/integration/quad_members.h"
#include "ulvane/core/serialization/archive.h"

namespace ulvane::core::integration {

template <class Fn, class OmegaT, class Workspace>
abc_filon_f_h<Fn, OmegaT, Workspace>::abc_filon_f_h(const Fn& integrand, const variable_t& variable,
                                                    const OmegaT& omega, setting_t tolerance, setting_t max_iterations)
    : m_integrand(quad_members::copied(integrand)),
      m_variable(quad_members::fresh_hidden(variable)),
      m_omega(quad_members::copied(omega)),
      m_tolerance(std::move(tolerance)),
      m_max_iterations(std::move(max_iterations)) {
    // The copied integrand still reads the caller's variable at this point; without the relink,
    // the abscissae stored in m_variable would not reach it.
    quad_members::relink(m_integrand, variable, m_variable);
}

template <class Fn, class OmegaT, class Workspace>
abc_filon_f_h<Fn, OmegaT, Workspace>::abc_filon_f_h(const abc_filon_f_h& other) : base_type(other) {
    // The share rule leaves m_variable as the source's variable, which the copied integrand reads
    // too. Hence the fresh one below, and other.m_variable as the key to relink from.
    copy_members(*this, other);
    m_variable = quad_members::fresh_hidden(variable_t());
    quad_members::relink(m_integrand, other.m_variable, m_variable);
}

template <class Fn, class OmegaT, class Workspace>
abc_filon_f_h<Fn, OmegaT, Workspace>::~abc_filon_f_h() = default;

template <class Fn, class OmegaT, class Workspace>
void abc_filon_f_h<Fn, OmegaT, Workspace>::samples(std::size_t n, const double* x, double* y, bool imaginary) {
    if constexpr (std::is_same_v<value_type, double>) {
        quad_members::block_values(m_integrand, m_variable, n, x, y);
        if (imaginary) std::fill_n(y, n, 0.0);
    } else {
        // y has room for n doubles only, so complex values go through the node's buffer first. A
        // value 3 - 2i gives 3 in the real pass and -2 in the imaginary one.
        value_type* values = m_block_values.get();
        quad_members::block_values(m_integrand, m_variable, n, x, values);
        for (std::size_t i = 0; i < n; ++i) y[i] = imaginary ? values[i].imag() : values[i].real();
    }
}

}  // namespace ulvane::core::integration

// Both the class and its member-handler base are declared extern in the header, so both need a
// definition here.
#define ULVANE_FILON_BASE_INSTANCE(Fn, OmegaT)          \
    template class ULVANE_FILON_BASE_CLASS(Fn, OmegaT); \
    template class ULVANE_FILON_BASE_MEMBERS(Fn, OmegaT);
ULVANE_FILON_BASES(ULVANE_FILON_BASE_INSTANCE)
#undef ULVANE_FILON_BASE_INSTANCE
