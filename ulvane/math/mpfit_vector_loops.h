#pragma once

#include <cstddef>

// The long loops of the fitting path, over residuals and Jacobian columns, written two doubles at
// a time where the compiler would not vectorise them itself: sums in eight interleaved partial
// sums combined in a fixed order, so that a sum depends only on its terms and not on where they
// sit in memory, and the residual division behind a select. From mpfit_piece_rows_threshold
// values on, they go over the pieces of mpfit_row_pieces.h, each piece summed so and the pieces'
// sums added in piece order.
namespace ulvane::math {

// The sum of the squares of the n values at v, and the largest square; a NaN makes the sum NaN
// and is not looked at by the largest.
struct mpfit_square_sum {
    double sum;
    double largest;
};
mpfit_square_sum mpfit_sum_of_squares(std::size_t n, const double* v);

// The sum of a[i] b[i] over the n values.
double mpfit_dot(std::size_t n, const double* a, const double* b);

// Whether every one of the n values at v is finite.
bool mpfit_all_finite(std::size_t n, const double* v);

// r[i] = (d[i] - m[i]) * f * s, with f = 1 / sigma[i] where `weigh` is set and sigma[i] > 0, else
// f = 1: the residuals of the plain cost and of every cost's error-weighted evaluation. Answers
// mpfit_sum_of_squares(n, r), taken on the way.
mpfit_square_sum mpfit_weighted_differences(std::size_t n, const double* d, const double* m, const double* sigma,
                                            double s, bool weigh, double* r);

// The sums of one piece, for passes that take several at once: what mpfit_sum_of_squares and
// mpfit_dot sum in each of their pieces, and how two pieces' square sums are added.
mpfit_square_sum mpfit_piece_sum_of_squares(std::size_t n, const double* v);
double mpfit_piece_dot(std::size_t n, const double* a, const double* b);
mpfit_square_sum mpfit_add_square_sums(const mpfit_square_sum& a, const mpfit_square_sum& b);

}  // namespace ulvane::math
