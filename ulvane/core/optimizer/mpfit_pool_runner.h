#pragma once

#include <cstddef>

#include "ulvane/core/functor/functor_fwd.h"
#include "ulvane/core/optimizer/mpfit_residuals.h"
#include "ulvane/math/mpfit_row_pieces.h"

namespace ulvane::core::optimizer {

// Runs the pieces of a fit's long passes on the pool of the first model's functor, the one its
// evaluations use: its workers, still looking for the next evaluation's pieces, take the pass's
// instead; workers that fell asleep while the fit worked alone are woken by the first pass and
// stay awake through the next passes and evaluations. The calling thread runs the pieces alone
// while the functor has no pool, or the pool declines the functor's jobs on a machine too
// crowded for it to pay; the result is the same.
class mpfit_pool_runner final : public math::mpfit_piece_runner {
public:
    explicit mpfit_pool_runner(mpfit_minimizer_t& minimizer);

    void run(std::size_t pieces, piece_function function, void* context) override;

private:
    functor::abc_functor_h<functor_t<double>>* m_functor = nullptr;
};

}  // namespace ulvane::core::optimizer
