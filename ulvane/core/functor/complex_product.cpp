#include "ulvane/core/functor/complex_product.h"

#include <memory>
#include <utility>

#include "ulvane/core/functor/arithmetic_nodes.h"
#include "ulvane/core/functor/functor_t.h"

namespace ulvane::core::functor {

functor_t<std::complex<double>> make_multiply_complex_functor(functor_t<std::complex<double>> first,
                                                              functor_t<std::complex<double>> second) {
    using C = functor_t<std::complex<double>>;
    return C::make_from_handler(std::make_unique<multiply_functor_h<C, C, C>>(std::move(first), std::move(second)));
}

}  // namespace ulvane::core::functor
