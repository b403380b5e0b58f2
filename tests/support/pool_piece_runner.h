#pragma once

#include <cstddef>
#include <memory>

#include "ulvane/core/functor/functor_thread_pool.h"
#include "ulvane/math/mpfit_row_pieces.h"

// Runs the pieces of the fitting path's passes on a pool of its own with `workers` workers, or,
// with `reversed`, on the calling thread from the last piece to the first: a pass must give the
// same result either way as in order on one thread.
class pool_piece_runner final : public ulvane::math::mpfit_piece_runner {
public:
    explicit pool_piece_runner(std::size_t workers, bool reversed = false)
        : m_pool(ulvane::core::functor::functor_thread_pool::make_with_workers(workers)), m_reversed(reversed) {}

    void run(std::size_t pieces, piece_function function, void* context) override {
        ++m_jobs;
        if (m_reversed) {
            for (std::size_t i = pieces; i-- > 0;) function(context, i);
            return;
        }
        auto piece = [&](std::size_t i, std::size_t) { function(context, i); };
        m_pool->run(pieces, piece);
    }
    // The passes that went in pieces.
    std::size_t jobs() const { return m_jobs; }

private:
    std::shared_ptr<ulvane::core::functor::functor_thread_pool> m_pool;
    bool m_reversed;
    std::size_t m_jobs = 0;
};
