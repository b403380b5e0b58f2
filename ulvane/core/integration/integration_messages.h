/*
 * Holds the fixed status texts that integrators assign to their message output when they set ok to
 * false. They are constants with static storage, so the pointers stay valid for the whole program.
 * Callers may see the wording, so a changed text changes visible output.
 */
#pragma once

namespace ulvane::core::integration {

// Status texts that the integration drivers leave in their message output.
namespace messages {
// The Filon driver reports this for an epsabs that is not above zero, before any sampling.
inline constexpr const char* tolerance_unreachable = "tolerance cannot be achieved with given epsabs and epsrel";
inline constexpr const char* first_attempt_roundoff = "first attempt: cannot reach tolerance because of roundoff error";
inline constexpr const char* one_iteration_insufficient = "a maximum of one iteration was insufficient";
inline constexpr const char* roundoff_prevents_tolerance = "roundoff error prevents tolerance from being achieved";
inline constexpr const char* bad_integrand = "bad integrand behavior found in the integration interval";
inline constexpr const char* subdivisions_reached = "maximum number of subdivisions reached";
inline constexpr const char* could_not_integrate = "could not integrate function";
// Example: with resabs0 = 1 and tolerance 1e-15, an error of 1e-14 is below the 2.2e-14 rounding
// floor yet misses the tolerance.
inline constexpr const char* roundoff_on_first_attempt =
    "cannot reach tolerance because of roundoff error on first attempt";
inline constexpr const char* iterations_insufficient = "number of iterations was insufficient";
inline constexpr const char* roundoff = "cannot reach tolerance because of roundoff error";
inline constexpr const char* extrapolation_roundoff = "roundoff error detected in the extrapolation table";
inline constexpr const char* divergent = "integral is divergent, or slowly convergent";
inline constexpr const char* iterations_reached = "maximum number of iterations reached";
inline constexpr const char* complex_tolerance_missed =
    "the modulus of the real and imaginary error estimates exceeds the tolerance";
inline constexpr const char* evaluation_failed = "evaluation failed with an exception of unknown type";
}  // namespace messages

}  // namespace ulvane::core::integration
