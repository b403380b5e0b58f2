/*
 * The constructor settles once which functor to borrow threads from, and each run then asks that
 * functor for its pool and chooses between the pool and a plain loop.
 */
#include "ulvane/core/optimizer/mpfit_pool_runner.h"

#include <memory>

#include "ulvane/core/functor/abc_functor_h.h"
#include "ulvane/core/functor/functor_thread_pool.h"

namespace ulvane::core::optimizer {

mpfit_pool_runner::mpfit_pool_runner(mpfit_minimizer_t& minimizer) {
    minimizer.for_each_model([this](model_t& model) {
        functor_t<double>& functor = model.get_functor();
        // A functor that fails the cast leaves the pointer null, so the search moves on to the
        // next model.
        if (m_functor || functor.empty()) return;
        m_functor = dynamic_cast<functor::abc_functor_h<functor_t<double>>*>(functor.getp());
    });
}

void mpfit_pool_runner::run(std::size_t pieces, piece_function function, void* context) {
    // Asked anew on each pass, since only the functor pointer is kept.
    const auto pool = m_functor ? m_functor->thread_pool() : nullptr;
    if (!pool || pool->worker_count() == 0 || pool->declining() || !pool->made_in_this_process()) {
        for (std::size_t i = 0; i < pieces; ++i) function(context, i);
        return;
    }
    auto piece = [function, context](std::size_t i, std::size_t) { function(context, i); };
    pool->run(pieces, piece);
}

}  // namespace ulvane::core::optimizer
