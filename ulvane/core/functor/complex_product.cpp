/*
 * Creates complex product nodes and, as the reverse step, recognises one behind a handle and
 * exposes its operands.
 */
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

std::array<const functor_t<std::complex<double>>*, 2> complex_product_operands(
    const functor_t<std::complex<double>>& product) {
    using C = functor_t<std::complex<double>>;
    // An empty handle gives a null pointer, which dynamic_cast passes through as null. Only the
    // class with two complex functor operands matches; a product with a parameter operand is a
    // different class.
    const auto* node = dynamic_cast<const multiply_functor_h<C, C, C>*>(product.get_shared().get());
    if (!node) return {nullptr, nullptr};
    return {&node->template operand<0>(), &node->template operand<1>()};
}

}  // namespace ulvane::core::functor
