#include "ulvane/math/mpfit_row_pieces.h"

#include <algorithm>

namespace ulvane::math {

namespace {

constexpr std::size_t least_piece = 8192;
constexpr std::size_t group = 8;

thread_local mpfit_piece_runner* t_runner = nullptr;

}  // namespace

std::size_t mpfit_row_piece(std::size_t rows) {
    const std::size_t spread = (rows + mpfit_most_row_pieces - 1) / mpfit_most_row_pieces;
    return std::max(least_piece, (spread + group - 1) / group * group);
}

mpfit_piece_runner_scope::mpfit_piece_runner_scope(mpfit_piece_runner* runner) : m_previous(t_runner) {
    t_runner = runner;
}

mpfit_piece_runner_scope::~mpfit_piece_runner_scope() { t_runner = m_previous; }

// A pass within a piece runs on its own thread: the runner is busy with the outer one.
void mpfit_run_pieces(std::size_t pieces, mpfit_piece_runner::piece_function function, void* context) {
    mpfit_piece_runner* const runner = t_runner;
    if (!runner) {
        for (std::size_t i = 0; i < pieces; ++i) function(context, i);
        return;
    }
    const mpfit_piece_runner_scope inner(nullptr);
    runner->run(pieces, function, context);
}

}  // namespace ulvane::math
