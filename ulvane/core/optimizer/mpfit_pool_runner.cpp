#include "ulvane/core/optimizer/mpfit_pool_runner.h"

#include <memory>

#include "ulvane/core/functor/abc_functor_h.h"
#include "ulvane/core/functor/functor_thread_pool.h"

namespace ulvane::core::optimizer {

mpfit_pool_runner::mpfit_pool_runner(mpfit_minimizer_t& minimizer) {
    minimizer.for_each_model([this](model_t& model) {
        functor_t<double>& functor = model.get_functor();
        if (m_functor || functor.empty()) return;
        m_functor = dynamic_cast<functor::abc_functor_h<functor_t<double>>*>(functor.getp());
    });
}

// The functor shows its pool as const, to its observers; the fit runs jobs on it as the thread
// that evaluates the functor, between evaluations, which is the one caller the pool serves.
void mpfit_pool_runner::run(std::size_t pieces, piece_function function, void* context) {
    const auto pool = std::const_pointer_cast<functor::functor_thread_pool>(
        m_functor ? m_functor->thread_pool() : std::shared_ptr<const functor::functor_thread_pool>());
    if (!pool || pool->worker_count() == 0 || pool->has_sleepers() || pool->declining() ||
        !pool->made_in_this_process()) {
        for (std::size_t i = 0; i < pieces; ++i) function(context, i);
        return;
    }
    auto piece = [function, context](std::size_t i, std::size_t) { function(context, i); };
    pool->run(pieces, piece);
}

}  // namespace ulvane::core::optimizer
