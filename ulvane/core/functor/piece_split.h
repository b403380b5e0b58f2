#pragma once

#include <algorithm>
#include <cstddef>

namespace ulvane::core::functor {

// Work (points times the time a point takes) below which an array evaluation stays on the
// calling thread whatever the thread count, so that what the pool costs the caller stays under
// a tenth of it: about a microsecond when the workers are still looking for work, and some
// 20 us when one must be woken from its sleep (a futex wake-up), or the pool be made.
inline constexpr double parallel_work_threshold_ns = 20'000.0;
inline constexpr double sleeping_pool_work_threshold_ns = 200'000.0;

// The pieces of a parallel evaluation of `points` points, taken one at a time by the threads:
// every piece holds `piece` points but the last, which holds the rest.
struct piece_split {
    std::size_t points;
    std::size_t piece;

    std::size_t count() const { return (points + piece - 1) / piece; }
    std::size_t first(std::size_t i) const { return i * piece; }
    std::size_t size(std::size_t i) const { return std::min(piece, points - i * piece); }
};

// About eight pieces per thread, so that a thread slowed down by a shared core holds up the
// others by an eighth of its share at most, but none of less than about ten microseconds of work
// (taking a piece costs a fraction of one), in whole blocks of the block evaluation, or whole
// lanes when shorter than a block. At most functor_thread_pool::max_pieces pieces.
piece_split split_into_pieces(std::size_t points, std::size_t threads, double ns_per_point);

// The time one point of a functor's array evaluation takes, from its timed evaluations. It takes
// a cheaper measurement at once and moves an eighth of the way to a dearer one, since a
// measurement is slowed down by a preempted thread more often than the functor grows dearer.
class point_cost_estimate {
public:
    bool known() const { return m_ns_per_point > 0; }
    double ns_per_point() const { return m_ns_per_point; }
    // Whether an evaluation whose work is estimated at work_ns should be timed: near the
    // threshold that applies, where the choice could change, and one in 64 elsewhere, so that a
    // functor grown dearer is noticed; timing tiny evaluations every time would cost them a few
    // percent.
    bool wants_timing(double work_ns, double threshold_ns);
    void record(std::size_t points, double ns);
    void forget() { m_ns_per_point = 0; }

private:
    double m_ns_per_point = 0;
    unsigned m_untimed = 0;
};

}  // namespace ulvane::core::functor
