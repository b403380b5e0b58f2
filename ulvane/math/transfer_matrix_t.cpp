/*
 * Emits the complex 2x2 matrix and 2-vector members once and defines their shared constants, ready
 * before any dynamic initialiser runs.
 */
#include "ulvane/math/transfer_matrix_t.h"

#include "ulvane/math/vector_t.h"

namespace ulvane::math {

template class transfer_matrix_t<std::complex<double>, 2, 2>;
template class vector_t<std::complex<double>, 2>;

constinit const matrix2_t zero_matrix2{};
constinit const matrix2_t identity_matrix2 = matrix2_t::identity();
constinit const vector2_t zero_vector2{};

}  // namespace ulvane::math
