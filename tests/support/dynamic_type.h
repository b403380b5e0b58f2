#pragma once

// The dynamic type of the object a pointer, smart pointer or handle's `getp()` points to (a null
// one throws std::bad_typeid, as typeid does). The address is taken first: `typeid(*p())`
// evaluates the call, which clang flags as a side effect of a typeid operand it may not mean.
#include <memory>
#include <typeinfo>

namespace ulvane::test {

template <class P>
const std::type_info& dynamic_type(const P& pointer) {
    const auto* object = std::to_address(pointer);
    return typeid(*object);
}

}  // namespace ulvane::test
