#pragma once

#include <cstddef>

// functor_bench's reference: SLEEF's plain AVX-512 functions over an array, the block path's
// vector code before each lane was reduced by its own argument and the overflow edges were mended.
// Run only where the processor has AVX-512F.
namespace sleef_plain_loops {

#define SLEEF_PLAIN_LOOP_FUNCTIONS(X) X(sin) X(cos) X(tan) X(exp) X(asinh) X(acosh)
#define SLEEF_PLAIN_LOOP_DECLARATION(name) void name(std::size_t n, const double* x, double* y);
SLEEF_PLAIN_LOOP_FUNCTIONS(SLEEF_PLAIN_LOOP_DECLARATION)
#undef SLEEF_PLAIN_LOOP_DECLARATION

}  // namespace sleef_plain_loops
