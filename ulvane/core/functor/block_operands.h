#pragma once

#include <algorithm>

#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/functor/evaluation_block.h"
#include "ulvane/core/functor/functor_t.h"

namespace ulvane::core::functor {

// The values of a node's operand at the points of a block: a functor operand's block, a
// parameter's value read once.
template <class T>
void operand_block(const functor_t<T>& operand, const evaluation_block& block, T* out) {
    auto* impl = operand.get_shared().get();
    if (!impl) [[unlikely]]
        throw_empty_functor_operand();
    impl->evaluate_block(block, out);
}

inline void operand_block(const parameter_t& operand, const evaluation_block& block, double* out) {
    std::fill_n(out, block.size, operand_value(operand));
}

}  // namespace ulvane::core::functor
