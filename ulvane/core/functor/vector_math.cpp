/*
 * Forwards array calls to the function table of one instruction set. The first call that needs a
 * table picks it, and later calls reuse that choice. Only sincos can answer without one, when its
 * input is all zeros.
 */
#include "ulvane/core/functor/vector_math.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "ulvane/core/functor/vector_lanes_scalar.h"
#include "ulvane/core/functor/vector_math_table.h"

namespace ulvane::core::functor::vector_math {

namespace {

// The scalar table runs everywhere.
const function_table& chosen() {
    // The search always finds a table, as the last one's test returns true, so the end iterator is
    // never dereferenced.
    static const function_table& table =
        **std::find_if(std::begin(tables_by_preference), std::end(tables_by_preference),
                       [](const function_table* t) { return t->runs_here(); });
    return table;
}

}  // namespace

const function_table scalar_functions = lane_loops<scalar_lanes>::table("scalar", [] { return true; });

#define ULVANE_VECTOR_FUNCTION_DEFINITION(name, sleef, accuracy) \
    void name(std::size_t n, const double* x, double* y) { chosen().name(n, x, y); }
ULVANE_VECTOR_FUNCTIONS(ULVANE_VECTOR_FUNCTION_DEFINITION)
#undef ULVANE_VECTOR_FUNCTION_DEFINITION

// Phases of particles at the origin are all zeros: sin(+-0) = +-0 and cos(+-0) = 1 exactly, as
// the functions give them.
void sincos(std::size_t n, const double* x, double* s, double* c) {
    // -0.0 passes too, and copying x keeps its sign; a NaN fails. With n = 0 the test holds and
    // nothing is written.
    if (std::all_of(x, x + n, [](double v) { return v == 0.0; })) {
        std::copy_n(x, n, s);
        std::fill_n(c, n, 1.0);
        return;
    }
    chosen().sincos(n, x, s, c);
}

void sinc(std::size_t n, const double* x, double* y) { chosen().sinc(n, x, y); }

void complex_exp(std::size_t n, const double* x, const double* y, double* re, double* im) {
    chosen().complex_exp(n, x, y, re, im);
}

void complex_exp_expm1(std::size_t n, const double* x, const double* y, double* exp_re, double* exp_im,
                       double* expm1_re, double* expm1_im) {
    chosen().complex_exp_expm1(n, x, y, exp_re, exp_im, expm1_re, expm1_im);
}

// For 3 + 4i, t = sqrt((5 + 3)/2) = 2 and the result is 2 + 1i.
void complex_sqrt(std::size_t n, const double* x, const double* y, double* re, double* im) {
    chosen().complex_sqrt(n, x, y, re, im);
}

// (1 + 2i)/(3 + 4i) takes the swapped form, t = -3/4, and gives 0.44 + 0.08i.
void complex_divide(std::size_t n, const double* a, const double* b, const double* c, const double* d, double* re,
                    double* im) {
    chosen().complex_divide(n, a, b, c, d, re, im);
}

const char* instruction_set() { return chosen().instruction_set; }

}  // namespace ulvane::core::functor::vector_math
