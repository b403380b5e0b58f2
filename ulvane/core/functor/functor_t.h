#pragma once

#include <complex>
#include <iosfwd>
#include <memory>
#include <utility>

#include "ulvane/core/entities/constrained_entity_t.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/abc_functor_i.h"
#include "ulvane/core/serialization/record_of.h"

namespace ulvane::core {

// The handle of a functor of value T (bool, double or std::complex<double>). The ordinary copy
// shares the implementation; the deep_copy constructor and `clone` copy the whole node graph
// (variable cells, free parameters and settings stay shared), as node copies do with their
// functor operands. A handle that takes over a new implementation builds its variable list and
// wires it. The functor operations are reached through `getp`.
template <class T>
class functor_t : public constrained_entity_t<functor::abc_functor_i<T, variable_t>> {
public:
    using value_type = T;
    using implementation_type = functor::abc_functor_i<T, variable_t>;

    functor_t() = default;
    // make_from_handler: wraps, fills the parameter list, builds the variable list, then wires.
    // When that fails, the implementation is destroyed and the error propagates.
    explicit functor_t(std::unique_ptr<implementation_type> impl);
    // copy_construct: the implementation's clone wrapped as by make_from_handler; empty stays empty.
    functor_t(deep_copy_t, const functor_t& source);
    functor_t(const functor_t&) = default;
    functor_t(functor_t&&) noexcept = default;
    functor_t& operator=(const functor_t&) = default;
    functor_t& operator=(functor_t&&) noexcept = default;
    ~functor_t() override;

    static functor_t make_from_handler(std::unique_ptr<implementation_type> impl);

    functor_t* clone() const override;
};

[[noreturn]] void throw_empty_functor_operand();

// The value a node reads from a functor operand: one virtual call on its implementation.
template <class T>
T operand_value(const functor_t<T>& operand) {
    auto* impl = operand.get_shared().get();
    if (!impl) [[unlikely]]
        throw_empty_functor_operand();
    return impl->evaluate();
}

namespace functor {

// What a node reads from an operand of type O: double, std::complex<double> or bool.
template <class O>
using operand_value_t = decltype(operand_value(std::declval<const O&>()));

}  // namespace functor

// Writes a functor operand of a formula: its implementation's text, nothing for an empty handle.
// The writer is the one of parameter operands, which a functor operand does not use.
template <class T>
bool write_operand(std::ostream& out, const functor_t<T>& operand, const parameter_t::formula_writer_t& writer);

}  // namespace ulvane::core

namespace ulvane::core::serialization {

// The handle record (class version of functor_t<T>, then the implementation as a named pointer
// record); the load rewires the implementation and attaches the archive's Python object.
template <class T>
void save_functor_t(output_archive_t& ar, const functor_t<T>& functor);
template <class T>
void load_functor_t(input_archive_t& ar, functor_t<T>& functor);

template <class T>
struct record_of<functor_t<T>> : record_by<save_functor_t<T>, load_functor_t<T>> {};

}  // namespace ulvane::core::serialization

#define ULVANE_FUNCTOR_HANDLE_EXTERN(T)                                                                              \
    extern template class ulvane::core::event_dispatcher_t<                                                          \
        ulvane::core::functor::abc_functor_i<T, ulvane::core::variable_t>, std::shared_ptr>;                         \
    extern template class ulvane::core::entity_t<ulvane::core::functor::abc_functor_i<T, ulvane::core::variable_t>>; \
    extern template class ulvane::core::constrained_entity_t<                                                        \
        ulvane::core::functor::abc_functor_i<T, ulvane::core::variable_t>>;                                          \
    extern template class ulvane::core::functor_t<T>;
ULVANE_FUNCTOR_HANDLE_EXTERN(double)
ULVANE_FUNCTOR_HANDLE_EXTERN(std::complex<double>)
ULVANE_FUNCTOR_HANDLE_EXTERN(bool)
#undef ULVANE_FUNCTOR_HANDLE_EXTERN
