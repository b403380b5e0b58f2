#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <type_traits>

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/integration/abc_filon_f_h.h"
#include "ulvane/core/integration/filon_rule.h"
#include "ulvane/core/integration/gk_storage.h"
#include "ulvane/core/integration/integration_workspace_t.h"
#include "ulvane/core/serialization/archive_fwd.h"

namespace ulvane::core::integration {

// The range of a Filon-Fourier integral, [0, infinity): a node over it has no limits.
struct half_line_t {};

// The Filon integral of the integrand Fn (functor_t<double> or functor_t<std::complex<double>>)
// times the kernel sin(omega x) or cos(omega x), with N samples per rule, over a Range: between a
// lower and an upper limit of type parameter_t or functor_t<double>, or over the half-line
// (half_line_t). OmegaT is parameter_t or functor_t<double>.
//
// An evaluation reads, in this order, the lower limit, the upper limit, omega, the tolerance (a
// double) and the iteration limit (an int, capped at 1000; the half-line nodes do not read it);
// a setting of another type raises std::bad_variant_access. The finite nodes run the Filon
// bisection with the iteration limit as depth, the half-line nodes the cycle-by-cycle Fourier
// driver; both are bounded in work. A complex integrand is integrated by parts, the real part
// first, and the status joins the two: ok when both are, the error the root of the sum of the
// squared errors, the message "real: ", "imag: " or "real: ...; imag: ..." before each failed
// part's text. A numerical failure is reported in the status only; an exception leaves the
// status not ok with its text, and passes on.
//
// Members after the base's: the lower and the upper limit (finite nodes only), copied by their
// copy rule, children after the integrand and omega, saved after the base's versioned part.
template <class Fn, filon_kernel Kernel, class Range, class OmegaT, std::size_t N>
class filon_h final : public member_handler_h<filon_h<Fn, Kernel, Range, OmegaT, N>,
                                              abc_filon_f_h<Fn, OmegaT, integration_workspace_t<1000>>> {
    using base_type = member_handler_h<filon_h<Fn, Kernel, Range, OmegaT, N>,
                                       abc_filon_f_h<Fn, OmegaT, integration_workspace_t<1000>>>;

public:
    using typename base_type::entity_interface_type;
    using typename base_type::value_type;
    using integrand_type = Fn;
    using limit_type = Range;
    using omega_type = OmegaT;
    static constexpr filon_kernel kernel = Kernel;
    static constexpr std::size_t samples = N;
    static constexpr bool half_line = std::is_same_v<Range, half_line_t>;
    static constexpr bool complex_integrand = std::is_same_v<value_type, std::complex<double>>;

    // The registry's default instance: empty handles, a default variable, a cleared status.
    filon_h() = default;
    // The integral of `integrand` over `variable` (see the base) between `lower` and `upper`.
    filon_h(const Fn& integrand, const variable_t& variable, const Range& lower, const Range& upper,
            const OmegaT& omega, setting_t tolerance,
            setting_t max_iterations) requires(!std::is_same_v<Range, half_line_t>);
    // The integral of `integrand` over `variable` from 0 to infinity.
    filon_h(const Fn& integrand, const variable_t& variable, const OmegaT& omega, setting_t tolerance,
            setting_t max_iterations) requires(std::is_same_v<Range, half_line_t>);
    filon_h(const filon_h& other);
    filon_h& operator=(const filon_h&) = delete;
    ~filon_h() override;

    filon_h* clone() const override { return new filon_h(*this); }
    value_type evaluate() override;
    // A real finite integral writes the N-sample rule over the whole interval, in single
    // precision, as a block of statements ending in the local that it names in `out`; a complex
    // finite integral refuses, a half-line one refuses as the functor base does.
    void emit_gpu_code(std::ostream& out, functor::gpu_codegen_context_t& context) const override;

    const Range& lower() const { return m_lower_limit; }
    const Range& upper() const { return m_upper_limit; }

private:
    struct inputs_t {
        double lower = 0.0;
        double upper = 0.0;
        double omega = 0.0;
        double tolerance = 0.0;
        int max_iterations = 0;
    };

    inputs_t read_inputs() const;
    double run_pass(const block_integrand_t& f, const inputs_t& in, pass_status_t& status);
    value_type integrate();

    [[no_unique_address]] Range m_lower_limit;
    [[no_unique_address]] Range m_upper_limit;

public:
    using self = filon_h;
    using members = std::conditional_t<half_line, member_list<>,
                                       member_list<member<&self::m_lower_limit>, member<&self::m_upper_limit>>>;
};

// The class templates of the families, by their kernel and range.
template <class Fn, class Rule, class LimT, class OmegaT, class Workspace, std::size_t N>
using vfilon_sin_f_h = filon_h<Fn, filon_kernel::sine, LimT, OmegaT, N>;
template <class Fn, class Rule, class LimT, class OmegaT, class Workspace, std::size_t N>
using vfilon_f_h = filon_h<Fn, filon_kernel::cosine, LimT, OmegaT, N>;
template <class Fn, class Rule, class OmegaT, class Workspace, std::size_t N>
using vfilon_sin_fourier_f_h = filon_h<Fn, filon_kernel::sine, half_line_t, OmegaT, N>;
template <class Fn, class Rule, class OmegaT, class Workspace, std::size_t N>
using vfilon_fourier_f_h = filon_h<Fn, filon_kernel::cosine, half_line_t, OmegaT, N>;

// The class of one kind of the family for the rule size N, spelled out for the explicit
// instantiations and registrations (which cannot name an alias).
#define ULVANE_FILON_CLASS(T, kernel, range, omega, N) \
    ::ulvane::core::integration::filon_h<T, ::ulvane::core::integration::filon_kernel::kernel, range, omega, N>
#define ULVANE_FILON_REAL ::ulvane::core::functor_t<double>
#define ULVANE_FILON_COMPLEX ::ulvane::core::functor_t<::std::complex<double>>
#define ULVANE_FILON_PARAMETER ::ulvane::core::parameter_t
#define ULVANE_FILON_HALF_LINE ::ulvane::core::integration::half_line_t

// Kinds by kernel, integrand, limits and omega.
#define ULVANE_FILON_COS_F_LIMF(N) \
    ULVANE_FILON_CLASS(ULVANE_FILON_REAL, cosine, ULVANE_FILON_REAL, ULVANE_FILON_REAL, N)
#define ULVANE_FILON_COS_F_LIMP(N) \
    ULVANE_FILON_CLASS(ULVANE_FILON_REAL, cosine, ULVANE_FILON_PARAMETER, ULVANE_FILON_PARAMETER, N)
#define ULVANE_FILON_COS_F_LIMF_OMEGAP(N) \
    ULVANE_FILON_CLASS(ULVANE_FILON_REAL, cosine, ULVANE_FILON_REAL, ULVANE_FILON_PARAMETER, N)
#define ULVANE_FILON_COS_F_LIMP_OMEGAF(N) \
    ULVANE_FILON_CLASS(ULVANE_FILON_REAL, cosine, ULVANE_FILON_PARAMETER, ULVANE_FILON_REAL, N)
#define ULVANE_FILON_SIN_F_LIMF(N) ULVANE_FILON_CLASS(ULVANE_FILON_REAL, sine, ULVANE_FILON_REAL, ULVANE_FILON_REAL, N)
#define ULVANE_FILON_SIN_F_LIMP(N) \
    ULVANE_FILON_CLASS(ULVANE_FILON_REAL, sine, ULVANE_FILON_PARAMETER, ULVANE_FILON_PARAMETER, N)
#define ULVANE_FILON_SIN_F_LIMF_OMEGAP(N) \
    ULVANE_FILON_CLASS(ULVANE_FILON_REAL, sine, ULVANE_FILON_REAL, ULVANE_FILON_PARAMETER, N)
#define ULVANE_FILON_SIN_F_LIMP_OMEGAF(N) \
    ULVANE_FILON_CLASS(ULVANE_FILON_REAL, sine, ULVANE_FILON_PARAMETER, ULVANE_FILON_REAL, N)
#define ULVANE_FILON_COS_CF_LIMP(N) \
    ULVANE_FILON_CLASS(ULVANE_FILON_COMPLEX, cosine, ULVANE_FILON_PARAMETER, ULVANE_FILON_PARAMETER, N)
#define ULVANE_FILON_SIN_CF_LIMP(N) \
    ULVANE_FILON_CLASS(ULVANE_FILON_COMPLEX, sine, ULVANE_FILON_PARAMETER, ULVANE_FILON_PARAMETER, N)
#define ULVANE_FILON_FOURIER_COS_F(N) \
    ULVANE_FILON_CLASS(ULVANE_FILON_REAL, cosine, ULVANE_FILON_HALF_LINE, ULVANE_FILON_PARAMETER, N)
#define ULVANE_FILON_FOURIER_COS_F_OMEGAF(N) \
    ULVANE_FILON_CLASS(ULVANE_FILON_REAL, cosine, ULVANE_FILON_HALF_LINE, ULVANE_FILON_REAL, N)
#define ULVANE_FILON_FOURIER_SIN_F(N) \
    ULVANE_FILON_CLASS(ULVANE_FILON_REAL, sine, ULVANE_FILON_HALF_LINE, ULVANE_FILON_PARAMETER, N)
#define ULVANE_FILON_FOURIER_SIN_F_OMEGAF(N) \
    ULVANE_FILON_CLASS(ULVANE_FILON_REAL, sine, ULVANE_FILON_HALF_LINE, ULVANE_FILON_REAL, N)
#define ULVANE_FILON_FOURIER_COS_CF(N) \
    ULVANE_FILON_CLASS(ULVANE_FILON_COMPLEX, cosine, ULVANE_FILON_HALF_LINE, ULVANE_FILON_PARAMETER, N)
#define ULVANE_FILON_FOURIER_SIN_CF(N) \
    ULVANE_FILON_CLASS(ULVANE_FILON_COMPLEX, sine, ULVANE_FILON_HALF_LINE, ULVANE_FILON_PARAMETER, N)

// The family in registration order, one row X(kind, registered name before the rule size, N),
// in three parts that are instantiated apart.
#define ULVANE_FILON_ALL_RULES(X, kind, prefix) \
    X(kind, prefix, 7)                          \
    X(kind, prefix, 15) X(kind, prefix, 21) X(kind, prefix, 31) X(kind, prefix, 51) X(kind, prefix, 61)
#define ULVANE_FILON_COSINE_CLASSES(X)                                                     \
    ULVANE_FILON_ALL_RULES(X, ULVANE_FILON_COS_F_LIMF, "filon_cos_f_limf_s")               \
    ULVANE_FILON_ALL_RULES(X, ULVANE_FILON_COS_F_LIMP, "filon_cos_f_limp_s")               \
    ULVANE_FILON_ALL_RULES(X, ULVANE_FILON_COS_F_LIMF_OMEGAP, "filon_cos_f_limf_omegap_s") \
    ULVANE_FILON_ALL_RULES(X, ULVANE_FILON_COS_F_LIMP_OMEGAF, "filon_cos_f_limp_omegaf_s")
#define ULVANE_FILON_SINE_CLASSES(X)                                                       \
    ULVANE_FILON_ALL_RULES(X, ULVANE_FILON_SIN_F_LIMF, "filon_sin_f_limf_s")               \
    ULVANE_FILON_ALL_RULES(X, ULVANE_FILON_SIN_F_LIMP, "filon_sin_f_limp_s")               \
    X(ULVANE_FILON_COS_CF_LIMP, "filon_cos_cf_limp_s", 15)                                 \
    X(ULVANE_FILON_SIN_CF_LIMP, "filon_sin_cf_limp_s", 15)                                 \
    ULVANE_FILON_ALL_RULES(X, ULVANE_FILON_SIN_F_LIMF_OMEGAP, "filon_sin_f_limf_omegap_s") \
    ULVANE_FILON_ALL_RULES(X, ULVANE_FILON_SIN_F_LIMP_OMEGAF, "filon_sin_f_limp_omegaf_s")
#define ULVANE_FILON_FOURIER_CLASSES(X)                                                          \
    ULVANE_FILON_ALL_RULES(X, ULVANE_FILON_FOURIER_COS_F, "filon_fourier_cos_f_s")               \
    ULVANE_FILON_ALL_RULES(X, ULVANE_FILON_FOURIER_COS_F_OMEGAF, "filon_fourier_cos_f_omegaf_s") \
    ULVANE_FILON_ALL_RULES(X, ULVANE_FILON_FOURIER_SIN_F, "filon_fourier_sin_f_s")               \
    ULVANE_FILON_ALL_RULES(X, ULVANE_FILON_FOURIER_SIN_F_OMEGAF, "filon_fourier_sin_f_omegaf_s") \
    X(ULVANE_FILON_FOURIER_COS_CF, "filon_fourier_cos_cf_s", 15)                                 \
    X(ULVANE_FILON_FOURIER_SIN_CF, "filon_fourier_sin_cf_s", 15)
#define ULVANE_FILON_CLASSES(X) \
    ULVANE_FILON_COSINE_CLASSES(X) ULVANE_FILON_SINE_CLASSES(X) ULVANE_FILON_FOURIER_CLASSES(X)

#define ULVANE_FILON_EXTERN(kind, prefix, N) extern template class kind(N);
ULVANE_FILON_CLASSES(ULVANE_FILON_EXTERN)
#undef ULVANE_FILON_EXTERN

}  // namespace ulvane::core::integration
