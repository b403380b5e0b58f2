#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/evaluation_block.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/functor/linear_visits_h.h"
#include "ulvane/core/integration/abc_quad_f_h.h"
#include "ulvane/core/integration/block_integrand.h"
#include "ulvane/core/integration/integration_workspace_t.h"
#include "ulvane/core/serialization/archive_fwd.h"

namespace ulvane::core::integration {

// The common base of the Filon and Filon-Fourier integral nodes over the integrand Fn
// (functor_t<double> or functor_t<std::complex<double>>) and the angular frequency OmegaT
// (parameter_t or functor_t<double>). Its default state holds empty handles and a default
// integration variable, so that only a load (or a copy) brings numbers in.
//
// The integration variable is the node's own and hidden: its cell is the one that every
// occurrence of x inside the node's integrand reads. The two closures, bound to the node that
// holds them, take the abscissae of a rule application (or of several) as one block through the
// block path, leave the last in that cell (no event) and answer the integrand's real or imaginary
// parts (0.0 for a real integrand, after the evaluation).
//
// A copy has a cleared status, a deep copy of the integrand relinked to a fresh hidden variable
// of its own (empty name), omega by its copy rule (a free parameter shared, an expression or a
// functor deep-copied), the same two setting objects and an empty workspace. The children are
// the integrand, then omega; the settings are not reported to a settings visitor.
template <class Fn, class OmegaT, class Workspace>
class abc_filon_f_h : public member_handler_h<abc_filon_f_h<Fn, OmegaT, Workspace>,
                                              functor::linear_visits_h<abc_quad_f_h<Fn>>, abc_quad_f_h<Fn>> {
    using base_type = member_handler_h<abc_filon_f_h<Fn, OmegaT, Workspace>, functor::linear_visits_h<abc_quad_f_h<Fn>>,
                                       abc_quad_f_h<Fn>>;

public:
    using value_type = typename Fn::value_type;
    using typename base_type::entity_interface_type;

    abc_filon_f_h() = default;
    abc_filon_f_h& operator=(const abc_filon_f_h&) = delete;
    ~abc_filon_f_h() override;

    abc_filon_f_h* clone() const override = 0;

    const Fn& integrand() const { return m_integrand; }
    const variable_t& variable() const { return m_variable; }
    const OmegaT& omega() const { return m_omega; }
    const setting_t& tolerance() const { return m_tolerance; }
    const setting_t& max_iterations() const { return m_max_iterations; }

protected:
    // The integral of `integrand` over `variable`, which the node's deep copy of the integrand
    // no longer reads: it reads a hidden variable of the same name instead. Omega follows its
    // copy rule; the settings are taken as they are.
    abc_filon_f_h(const Fn& integrand, const variable_t& variable, const OmegaT& omega, setting_t tolerance,
                  setting_t max_iterations);
    abc_filon_f_h(const abc_filon_f_h& other);

    Fn m_integrand;
    variable_t m_variable;
    OmegaT m_omega;
    setting_t m_tolerance;
    setting_t m_max_iterations;
    // Every constructor binds them to the object it builds.
    block_integrand_t m_real_samples = [this](std::size_t n, const double* x, double* y) { samples(n, x, y, false); };
    block_integrand_t m_imag_samples = [this](std::size_t n, const double* x, double* y) { samples(n, x, y, true); };
    Workspace m_workspace;

private:
    void samples(std::size_t n, const double* x, double* y, bool imaginary);

    functor::block_buffer<value_type> m_block_values;

public:
    // The record order after the abc_quad_f_h part (versioned), which derived nodes write under
    // this base's own class version first; the hidden variable is made afresh by every copy.
    using self = abc_filon_f_h;
    using members = member_list<member<&self::m_integrand, copy_rule::deep>,
                                member<&self::m_variable, copy_rule::share, visit_rule::none>, member<&self::m_omega>,
                                member<&self::m_tolerance, copy_rule::share, visit_rule::none>,
                                member<&self::m_max_iterations, copy_rule::share, visit_rule::none>>;
};

}  // namespace ulvane::core::integration

// The base for each integrand and omega, X(Fn, OmegaT), with its visits and record.
#define ULVANE_FILON_BASES(X)                                                         \
    X(::ulvane::core::functor_t<::std::complex<double>>, ::ulvane::core::parameter_t) \
    X(::ulvane::core::functor_t<double>, ::ulvane::core::parameter_t)                 \
    X(::ulvane::core::functor_t<double>, ::ulvane::core::functor_t<double>)
#define ULVANE_FILON_BASE_CLASS(Fn, OmegaT) \
    ::ulvane::core::integration::abc_filon_f_h<Fn, OmegaT, ::ulvane::core::integration::integration_workspace_t<1000>>
#define ULVANE_FILON_BASE_MEMBERS(Fn, OmegaT)                                                    \
    ::ulvane::core::member_handler_h<                                                            \
        ULVANE_FILON_BASE_CLASS(Fn, OmegaT),                                                     \
        ::ulvane::core::functor::linear_visits_h<::ulvane::core::integration::abc_quad_f_h<Fn>>, \
        ::ulvane::core::integration::abc_quad_f_h<Fn>>
#define ULVANE_FILON_BASE_EXTERN(Fn, OmegaT)                     \
    extern template class ULVANE_FILON_BASE_MEMBERS(Fn, OmegaT); \
    extern template class ULVANE_FILON_BASE_CLASS(Fn, OmegaT);
ULVANE_FILON_BASES(ULVANE_FILON_BASE_EXTERN)
#undef ULVANE_FILON_BASE_EXTERN
