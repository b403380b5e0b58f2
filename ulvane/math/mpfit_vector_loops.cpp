#include "ulvane/math/mpfit_vector_loops.h"

#include <cstdint>
#include <cstring>

#include "ulvane/math/mpfit_row_pieces.h"

namespace ulvane::math {

namespace {

// Two doubles, and the lane masks of their comparisons.
using pair_t = double __attribute__((vector_size(16)));
using mask_t = std::int64_t __attribute__((vector_size(16)));

constexpr std::size_t lanes = 8;
constexpr std::size_t pairs = lanes / 2;

pair_t load(const double* p) {
    pair_t x;
    std::memcpy(&x, p, sizeof x);
    return x;
}

void store(double* p, pair_t x) { std::memcpy(p, &x, sizeof x); }

pair_t as_pair(mask_t m) { return reinterpret_cast<pair_t>(m); }
mask_t as_mask(pair_t x) { return reinterpret_cast<mask_t>(x); }

double combine(const pair_t (&sums)[pairs]) {
    const pair_t s = (sums[0] + sums[2]) + (sums[1] + sums[3]);
    return s[0] + s[1];
}

// Calls add(k, a + i + 2k, b + i + 2k) for the pairs of every whole group of eight values, then
// for a group of the last values padded with zeros.
template <class Add>
void for_each_group(std::size_t n, const double* a, const double* b, Add add) {
    std::size_t i = 0;
    for (; i + lanes <= n; i += lanes)
        for (std::size_t k = 0; k < pairs; ++k) add(k, load(a + i + 2 * k), load(b + i + 2 * k));
    if (i == n) return;
    double last_a[lanes] = {}, last_b[lanes] = {};
    std::memcpy(last_a, a + i, (n - i) * sizeof(double));
    std::memcpy(last_b, b + i, (n - i) * sizeof(double));
    for (std::size_t k = 0; k < pairs; ++k) add(k, load(last_a + 2 * k), load(last_b + 2 * k));
}

// The sum of squares and the largest square, pair k of each group of eight in partial sum k.
class square_sums {
public:
    void add(std::size_t k, pair_t x) {
        const pair_t square = x * x;
        m_sums[k] += square;
        m_largest[k] = square > m_largest[k] ? square : m_largest[k];
    }

    mpfit_square_sum result() const {
        pair_t most = m_largest[0];
        for (std::size_t k = 1; k < pairs; ++k) most = m_largest[k] > most ? m_largest[k] : most;
        return {combine(m_sums), most[0] > most[1] ? most[0] : most[1]};
    }

private:
    pair_t m_sums[pairs] = {}, m_largest[pairs] = {};
};

mpfit_square_sum sum_of_squares(std::size_t n, const double* v) {
    square_sums sums;
    for_each_group(n, v, v, [&](std::size_t k, pair_t x, pair_t) { sums.add(k, x); });
    return sums.result();
}

double dot(std::size_t n, const double* a, const double* b) {
    pair_t sums[pairs] = {};
    for_each_group(n, a, b, [&](std::size_t k, pair_t x, pair_t y) { sums[k] += x * y; });
    return combine(sums);
}

// x - x is 0 for a finite x and NaN for an infinite or NaN one, and a NaN stays in the sum.
bool all_finite(std::size_t n, const double* v) {
    pair_t sums[pairs] = {};
    for_each_group(n, v, v, [&](std::size_t k, pair_t x, pair_t) { sums[k] += x - x; });
    return combine(sums) == 0.0;
}

// The divisor is chosen before the division, 1 where there is no error to divide by: the
// compiler keeps a division behind a branch scalar, and 1 / 1 is exactly the factor 1. The
// squares are summed in the groups of sum_of_squares, the last one padded with zeros, so that
// both give the same sums.
mpfit_square_sum weighted_differences(std::size_t n, const double* d, const double* m, const double* sigma, double s,
                                      bool weigh, double* r) {
    const pair_t one = pair_t{} + 1.0;
    const mask_t weighed = mask_t{} - (weigh ? 1 : 0);
    square_sums sums;
    std::size_t i = 0;
    for (; i + lanes <= n; i += lanes)
        for (std::size_t k = 0; k < pairs; ++k) {
            const std::size_t at = i + 2 * k;
            const pair_t error = load(sigma + at);
            const mask_t by_error = weighed & (error > 0.0);
            const pair_t divisor = as_pair((by_error & as_mask(error)) | (~by_error & as_mask(one)));
            const pair_t residual = (load(d + at) - load(m + at)) * (one / divisor) * s;
            store(r + at, residual);
            sums.add(k, residual);
        }
    if (i == n) return sums.result();
    double last[lanes] = {};
    for (std::size_t j = i; j < n; ++j) {
        const double f = 1.0 / (weigh && sigma[j] > 0 ? sigma[j] : 1.0);
        last[j - i] = r[j] = (d[j] - m[j]) * f * s;
    }
    for (std::size_t k = 0; k < pairs; ++k) sums.add(k, load(last + 2 * k));
    return sums.result();
}

}  // namespace

mpfit_square_sum mpfit_piece_sum_of_squares(std::size_t n, const double* v) { return sum_of_squares(n, v); }

double mpfit_piece_dot(std::size_t n, const double* a, const double* b) { return dot(n, a, b); }

mpfit_square_sum mpfit_add_square_sums(const mpfit_square_sum& a, const mpfit_square_sum& b) {
    return {a.sum + b.sum, b.largest > a.largest ? b.largest : a.largest};
}

mpfit_square_sum mpfit_sum_of_squares(std::size_t n, const double* v) {
    return mpfit_reduce_row_pieces(
        n, [v](std::size_t first, std::size_t count) { return sum_of_squares(count, v + first); },
        mpfit_add_square_sums);
}

double mpfit_dot(std::size_t n, const double* a, const double* b) {
    return mpfit_reduce_row_pieces(
        n, [a, b](std::size_t first, std::size_t count) { return dot(count, a + first, b + first); },
        [](double x, double y) { return x + y; });
}

bool mpfit_all_finite(std::size_t n, const double* v) {
    return mpfit_reduce_row_pieces(
        n, [v](std::size_t first, std::size_t count) { return all_finite(count, v + first); },
        [](bool x, bool y) { return x && y; });
}

mpfit_square_sum mpfit_weighted_differences(std::size_t n, const double* d, const double* m, const double* sigma,
                                            double s, bool weigh, double* r) {
    return mpfit_reduce_row_pieces(
        n,
        [=](std::size_t first, std::size_t count) {
            return weighted_differences(count, d + first, m + first, sigma + first, s, weigh, r + first);
        },
        mpfit_add_square_sums);
}

}  // namespace ulvane::math
