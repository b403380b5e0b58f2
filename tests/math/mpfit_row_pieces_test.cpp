// The pieces of the fitting path's long passes: cut by the row count alone, each row in one
// piece, and every pass giving the same result bit for bit on a pool or in reverse order as in
// order on one thread, within the rounding of its summation order of a long-double sum.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include "support/pool_piece_runner.h"
#include "ulvane/math/mpfit_enorm.h"
#include "ulvane/math/mpfit_row_pieces.h"
#include "ulvane/math/mpfit_vector_loops.h"

namespace {

namespace mt = ulvane::math;
constexpr double eps = std::numeric_limits<double>::epsilon();
// Below the threshold, at it, and past it with a last piece that is not a whole group of eight.
const std::vector<std::size_t> lengths{mt::mpfit_piece_rows_threshold - 1, mt::mpfit_piece_rows_threshold, 100003};

std::vector<double> values(std::size_t n, double phase) {
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = std::sin(phase + 0.7 * static_cast<double>(i)) * (1.0 + i % 5);
    return v;
}

TEST(mpfit_row_pieces, rows_are_cut_by_their_count_alone_and_each_is_in_one_piece) {
    struct cut {
        std::size_t rows, piece, count, last;
    };
    // 8192 rows a piece up to 256 pieces; past that ceil(rows / 256) rounded up to eight.
    for (const cut c : {cut{32768, 8192, 4, 8192}, cut{100003, 8192, 13, 1699}, cut{2097152, 8192, 256, 8192},
                        cut{2097153, 8200, 256, 6153}}) {
        SCOPED_TRACE(c.rows);
        EXPECT_EQ(mt::mpfit_row_piece(c.rows), c.piece);
        EXPECT_EQ(mt::mpfit_row_piece_count(c.rows), c.count);
        std::size_t last = 0;
        mt::mpfit_for_each_row_piece(c.rows, [&](std::size_t first, std::size_t count) {
            if (first + count == c.rows) last = count;
        });
        EXPECT_EQ(last, c.last);
    }
    pool_piece_runner runner(2);
    const mt::mpfit_piece_runner_scope scope(&runner);
    for (const std::size_t rows : lengths) {
        SCOPED_TRACE(rows);
        std::vector<int> visits(rows);
        std::size_t first_count = 0;
        const std::size_t jobs = runner.jobs();
        mt::mpfit_for_each_row_piece(rows, [&](std::size_t first, std::size_t count) {
            for (std::size_t i = first; i < first + count; ++i) ++visits[i];
            if (first == 0) first_count = count;
        });
        EXPECT_EQ(std::count(visits.begin(), visits.end(), 1), static_cast<std::ptrdiff_t>(rows));
        const bool long_pass = rows >= mt::mpfit_piece_rows_threshold;
        EXPECT_EQ(first_count, long_pass ? 8192u : rows);
        EXPECT_EQ(runner.jobs(), jobs + (long_pass ? 1 : 0));
    }
}

// What every pass gives over the same rows.
struct pass_results {
    std::vector<double> residuals;
    mt::mpfit_square_sum weighted, squares;
    double dot, norm;
    // Three dot products with d taken in one pass, and each in a pass of its own.
    double dots[3], separate_dots[3];
    bool finite, finite_with_infinity;

    bool operator==(const pass_results& other) const {
        return residuals == other.residuals && std::memcmp(&weighted, &other.weighted, sizeof weighted) == 0 &&
               std::memcmp(&squares, &other.squares, sizeof squares) == 0 && dot == other.dot && norm == other.norm &&
               std::memcmp(dots, other.dots, sizeof dots) == 0 && finite == other.finite &&
               finite_with_infinity == other.finite_with_infinity;
    }
};

pass_results run_passes(std::size_t n) {
    const std::vector<double> d = values(n, 0.0), m = values(n, 1.0);
    std::vector<double> sigma = values(n, 2.0);
    for (std::size_t i = 0; i < n; i += 3) sigma[i] = 0.0;
    pass_results out;
    out.residuals.resize(n);
    out.weighted = mt::mpfit_weighted_differences(n, d.data(), m.data(), sigma.data(), 1.5, true, out.residuals.data());
    out.squares = mt::mpfit_sum_of_squares(n, d.data());
    out.dot = mt::mpfit_dot(n, d.data(), m.data());
    out.norm = mt::mpfit_enorm(n, m.data());
    const double* columns[3] = {d.data(), m.data(), sigma.data()};
    mt::mpfit_reduce_row_pieces_into(
        n, 3,
        [&](std::size_t first, std::size_t count, double* sums) {
            for (std::size_t k = 0; k < 3; ++k)
                sums[k] = mt::mpfit_piece_dot(count, d.data() + first, columns[k] + first);
        },
        std::plus<>(), out.dots);
    for (std::size_t k = 0; k < 3; ++k) out.separate_dots[k] = mt::mpfit_dot(n, d.data(), columns[k]);
    out.finite = mt::mpfit_all_finite(n, d.data());
    std::vector<double> bad = d;
    bad[n - 1] = std::numeric_limits<double>::infinity();
    out.finite_with_infinity = mt::mpfit_all_finite(n, bad.data());
    return out;
}

TEST(mpfit_row_pieces, passes_on_a_pool_or_in_reverse_are_the_ones_in_order_bit_for_bit) {
    const std::size_t all = std::max(2u, std::thread::hardware_concurrency());
    for (const std::size_t n : lengths) {
        SCOPED_TRACE(n);
        const pass_results in_order = run_passes(n);
        EXPECT_TRUE(in_order.finite);
        EXPECT_FALSE(in_order.finite_with_infinity);
        EXPECT_EQ(std::memcmp(in_order.dots, in_order.separate_dots, sizeof in_order.dots), 0);
        for (const auto& [workers, reversed] : {std::pair{std::size_t{2}, false}, {all - 1, false}, {0, true}}) {
            SCOPED_TRACE(testing::Message() << workers << " workers, reversed " << reversed);
            pool_piece_runner runner(workers, reversed);
            const mt::mpfit_piece_runner_scope scope(&runner);
            EXPECT_TRUE(run_passes(n) == in_order);
            EXPECT_EQ(runner.jobs() > 0, n >= mt::mpfit_piece_rows_threshold);
        }
    }
}

// The worst-case rounding of a sum of n terms in the eight partial sums of a piece, their
// combination and the sum of the pieces: one eps of the sum of |terms| per addition in a chain.
double summation_bound(std::size_t n) {
    if (n < mt::mpfit_piece_rows_threshold) return (static_cast<double>(n) / 8 + 4) * eps;
    return (static_cast<double>(mt::mpfit_row_piece(n)) / 8 + 4 + static_cast<double>(mt::mpfit_row_piece_count(n))) *
           eps;
}

TEST(mpfit_row_pieces, long_sums_are_within_the_rounding_of_their_order_of_a_long_double_sum) {
    for (const std::size_t n : lengths) {
        SCOPED_TRACE(n);
        const std::vector<double> a = values(n, 0.3), b = values(n, 1.9);
        long double squares = 0, dot = 0, size = 0;
        double largest = 0;
        for (std::size_t i = 0; i < n; ++i) {
            squares += static_cast<long double>(a[i]) * a[i];
            dot += static_cast<long double>(a[i]) * b[i];
            size += std::fabs(static_cast<long double>(a[i]) * b[i]);
            largest = std::max(largest, a[i] * a[i]);
        }
        const mt::mpfit_square_sum sums = mt::mpfit_sum_of_squares(n, a.data());
        EXPECT_LE(std::fabs(sums.sum - squares), summation_bound(n) * squares);
        EXPECT_EQ(sums.largest, largest);
        EXPECT_LE(std::fabs(mt::mpfit_dot(n, a.data(), b.data()) - dot), summation_bound(n) * size);
        std::vector<double> r(n);
        const std::vector<double> sigma(n, 0.5);
        const mt::mpfit_square_sum weighted =
            mt::mpfit_weighted_differences(n, a.data(), b.data(), sigma.data(), 1.0, true, r.data());
        long double expected = 0;
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(r[i], (a[i] - b[i]) * (1.0 / 0.5)) << i;
            expected += static_cast<long double>(r[i]) * r[i];
        }
        EXPECT_LE(std::fabs(weighted.sum - expected), summation_bound(n) * expected);
    }
}

}  // namespace
