/*
 * Sizes the pieces of a parallel array evaluation and maintains a measured time per point. The
 * split keeps no state and takes the time as a plain number, where zero skips the time floor. The
 * estimate does keep state, so asking it whether to time can itself change the next answer.
 */
#include "ulvane/core/functor/piece_split.h"

#include <cmath>

#include "ulvane/core/functor/evaluation_block.h"
#include "ulvane/core/functor/functor_thread_pool.h"

namespace ulvane::core::functor {

namespace {

constexpr std::size_t pieces_per_thread = 8;
constexpr double min_piece_ns = 10'000.0;
constexpr unsigned timing_period = 64;

std::size_t round_up(std::size_t n, std::size_t unit) { return (n + unit - 1) / unit * unit; }

}  // namespace

piece_split split_into_pieces(std::size_t points, std::size_t threads, double ns_per_point) {
    const std::size_t wanted = std::max<std::size_t>(1, threads * pieces_per_thread);
    std::size_t piece = std::max<std::size_t>(1, (points + wanted - 1) / wanted);
    // At 100000 points, 4 threads and 1 ns per point, the even share is 3125 points, and this
    // floor raises it to 10000.
    if (ns_per_point > 0) piece = std::max(piece, static_cast<std::size_t>(std::ceil(min_piece_ns / ns_per_point)));
    piece = std::max(piece, (points + functor_thread_pool::max_pieces - 1) / functor_thread_pool::max_pieces);
    piece = round_up(piece, piece >= block_capacity ? block_capacity : block_lanes);
    // The inner max keeps the piece nonzero for zero points, so count() divides by 1 and gives 0.
    return {points, std::min(piece, std::max<std::size_t>(points, 1))};
}

bool point_cost_estimate::wants_timing(double work_ns, double threshold_ns) {
    if (!known() || work_ns >= threshold_ns / 8 || ++m_untimed >= timing_period) {
        m_untimed = 0;
        return true;
    }
    return false;
}

void point_cost_estimate::record(std::size_t points, double ns) {
    if (points == 0) return;
    const double measured = std::max(ns, 1.0) / static_cast<double>(points);
    // Above a known 100 ns, a measured 180 ns moves the estimate to 110 ns.
    if (!known() || measured < m_ns_per_point)
        m_ns_per_point = measured;
    else
        m_ns_per_point += (measured - m_ns_per_point) / 8;
}

}  // namespace ulvane::core::functor
