#pragma once

#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <vector>

// The long passes of the fitting path over the rows of residuals and Jacobian columns, cut into
// pieces that a fit may hand to a pool of threads. The pieces depend on the row count alone, and
// sums over them are combined in piece order, so that a pass gives the same result bit for bit
// whoever runs its pieces; below the threshold a pass is the plain loop over all rows.
namespace ulvane::math {

// Rows from which a pass goes in pieces: four pieces of the smallest size, enough that the
// cheapest pass (a sum of squares, some 0.3 ns a row) pays for a job of a pool whose workers are
// awake (about a microsecond).
inline constexpr std::size_t mpfit_piece_rows_threshold = 32768;

// The rows of a piece of a pass over `rows` rows: 8192 (a few microseconds of the cheapest pass),
// or more where that would make more than mpfit_most_row_pieces, in whole groups of eight. Every
// piece holds that many rows but the last, which holds the rest.
inline constexpr std::size_t mpfit_most_row_pieces = 256;
std::size_t mpfit_row_piece(std::size_t rows);
inline std::size_t mpfit_row_piece_count(std::size_t rows) {
    const std::size_t piece = mpfit_row_piece(rows);
    return (rows + piece - 1) / piece;
}

// What runs the pieces of a pass, installed for the calling thread by mpfit_piece_runner_scope.
// Without one, and within one of its pieces, the calling thread runs them in order.
class mpfit_piece_runner {
public:
    using piece_function = void (*)(void* context, std::size_t piece);
    // Calls function(context, i) once for every i < pieces, returning when all have run.
    virtual void run(std::size_t pieces, piece_function function, void* context) = 0;

protected:
    ~mpfit_piece_runner() = default;
};

class mpfit_piece_runner_scope {
public:
    explicit mpfit_piece_runner_scope(mpfit_piece_runner* runner);
    ~mpfit_piece_runner_scope();
    mpfit_piece_runner_scope(const mpfit_piece_runner_scope&) = delete;
    mpfit_piece_runner_scope& operator=(const mpfit_piece_runner_scope&) = delete;

private:
    mpfit_piece_runner* m_previous;
};

// Runs function(context, i) for the pieces on this thread's runner, or in order.
void mpfit_run_pieces(std::size_t pieces, mpfit_piece_runner::piece_function function, void* context);

// piece(first, count) over the rows [0, rows): once for all of them below the threshold, else
// once per piece of mpfit_row_piece(rows) rows, possibly on several threads at once.
template <class Piece>
void mpfit_for_each_row_piece(std::size_t rows, Piece&& piece) {
    if (rows < mpfit_piece_rows_threshold) {
        piece(std::size_t{0}, rows);
        return;
    }
    struct context_t {
        std::size_t rows, piece;
        std::remove_reference_t<Piece>* f;
    } context{rows, mpfit_row_piece(rows), &piece};
    mpfit_run_pieces((rows + context.piece - 1) / context.piece,
                     [](void* c, std::size_t i) {
                         const auto& [rows, piece, f] = *static_cast<const context_t*>(c);
                         (*f)(i * piece, std::min(piece, rows - i * piece));
                     },
                     &context);
}

// f(i) for every row i in [begin, end), in the pieces of a pass over end - begin rows. Each piece
// works on its own copy of f: values that f holds then stay in registers, where a store through
// one of its pointers could otherwise change them for all the compiler knows, and the loop
// vectorises.
template <class F>
void mpfit_for_each_row(std::size_t begin, std::size_t end, const F& f) {
    mpfit_for_each_row_piece(end - begin, [&f, begin](std::size_t first, std::size_t count) {
        const F row = f;
        for (std::size_t i = begin + first; i < begin + first + count; ++i) row(i);
    });
}

// kernel(first, count) over the rows as mpfit_for_each_row_piece cuts them, the pieces' results
// folded in piece order by combine(sum, next) from the first.
template <class Kernel, class Combine>
auto mpfit_reduce_row_pieces(std::size_t rows, Kernel&& kernel, Combine&& combine) {
    using result_t = decltype(kernel(std::size_t{0}, rows));
    if (rows < mpfit_piece_rows_threshold) return kernel(std::size_t{0}, rows);
    result_t partial[mpfit_most_row_pieces];
    const std::size_t piece = mpfit_row_piece(rows);
    mpfit_for_each_row_piece(
        rows, [&](std::size_t first, std::size_t count) { partial[first / piece] = kernel(first, count); });
    result_t result = partial[0];
    const std::size_t pieces = (rows + piece - 1) / piece;
    for (std::size_t i = 1; i < pieces; ++i) result = combine(result, partial[i]);
    return result;
}

// kernel(first, count, results) over the rows as mpfit_for_each_row_piece cuts them, each piece
// writing `width` results, so that one pass gives several sums; the pieces' results are folded
// in piece order by combine(sum, next) into results[0 .. width), as mpfit_reduce_row_pieces
// folds one.
template <class T, class Kernel, class Combine>
void mpfit_reduce_row_pieces_into(std::size_t rows, std::size_t width, Kernel&& kernel, Combine&& combine, T* results) {
    if (rows < mpfit_piece_rows_threshold) {
        kernel(std::size_t{0}, rows, results);
        return;
    }
    const std::size_t piece = mpfit_row_piece(rows);
    std::vector<T> partial((rows + piece - 1) / piece * width);
    mpfit_for_each_row_piece(rows, [&](std::size_t first, std::size_t count) {
        kernel(first, count, partial.data() + first / piece * width);
    });
    std::copy_n(partial.begin(), width, results);
    for (std::size_t i = width; i < partial.size(); ++i) results[i % width] = combine(results[i % width], partial[i]);
}

}  // namespace ulvane::math
