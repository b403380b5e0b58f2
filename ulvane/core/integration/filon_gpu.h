#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/functor/functor_fwd.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/integration/filon_rule.h"

// The single-precision kernel text of a finite Filon integral: one application of the N-sample
// composite rule to the whole interval, with no bisection and no status.
namespace ulvane::core::integration::filon_gpu {

// What the members of one node wrote: the value texts of the limits, omega and the integrand, and
// the statement lines the integrand needs inside the sampling loop.
struct member_texts_t {
    std::string lower, upper, omega, statements, value;
};

// "_fs_" (sine) or "_fc_" (cosine) followed by tau: every local of the block is a fixed
// name followed by it.
std::string prefix(filon_kernel kernel, const std::string& tau);
// The current sample position, which the integration variable reads inside the integrand.
std::string sample_point(const std::string& prefix);
// The local that holds the integral, the node's value.
std::string result_name(const std::string& prefix);

// The value text of a member, written with the context: a parameter as a kernel parameter (or its
// binding), a functor by its own emitter, whose statement lines go to the current statement stream.
std::string member_text(const parameter_t& member, functor::gpu_codegen_context_t& context);
std::string member_text(const functor_t<double>& member, functor::gpu_codegen_context_t& context);

// The block's 39 lines, the integrand's statements ahead of line 10.
void write_block(std::ostream& s, filon_kernel kernel, std::size_t samples, const std::string& prefix,
                 const member_texts_t& texts);

}  // namespace ulvane::core::integration::filon_gpu
