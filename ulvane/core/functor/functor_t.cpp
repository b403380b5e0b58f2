/*
 * Builds, copies, prints and archives functor handles; the template bodies stay here and are
 * instantiated at the end for double, complex and bool. A new implementation, whether it comes
 * from make_from_handler or from a deep copy, passes through the constructor that takes a
 * unique_ptr, so there is one place where it is prepared and wired.
 */
#include "ulvane/core/functor/functor_t.h"

#include <ostream>
#include <utility>

#include "ulvane/core/entities/constrained_entity_t_impl.h"
#include "ulvane/core/entities/entity_t_impl.h"
#include "ulvane/core/entities/handle_record.h"

namespace ulvane::core {

template <class T>
functor_t<T>::functor_t(std::unique_ptr<implementation_type> impl)
    : constrained_entity_t<implementation_type>(std::move(impl),
                                                typename constrained_entity_t<implementation_type>::unwired_t{}) {
    // The variable list has to exist before wire runs, which is why the base is constructed with
    // the unwired_t tag. A null impl skips the update but still reaches wire.
    if (this->m_impl) this->m_impl->update_variables({});
    this->wire();
}

// The raw pointer from the implementation's clone goes straight into a unique_ptr, so it is owned
// before the delegated constructor can throw.
template <class T>
functor_t<T>::functor_t(deep_copy_t, const functor_t& source)
    : functor_t(source.m_impl ? std::unique_ptr<implementation_type>(source.m_impl->clone())
                              : std::unique_ptr<implementation_type>()) {}

template <class T>
functor_t<T>::~functor_t() = default;

template <class T>
functor_t<T> functor_t<T>::make_from_handler(std::unique_ptr<implementation_type> impl) {
    return functor_t(std::move(impl));
}

template <class T>
functor_t<T>* functor_t<T>::clone() const {
    // Without the deep_copy tag this would pick the copy constructor and share the implementation.
    // The caller owns the returned handle.
    return new functor_t(deep_copy, *this);
}

// The file and line reported are those of this definition, not of the node that read the empty
// operand.
void throw_empty_functor_operand() { throw_object_impl_exc(__FILE__, "evaluate", __LINE__); }

template <class T>
bool write_operand(std::ostream& out, const functor_t<T>& operand, const parameter_t::formula_writer_t&) {
    // The result is true for an empty handle too, so it does not tell whether any text was
    // written.
    if (!operand.empty()) out << operand.getp()->get_formula();
    return true;
}

}  // namespace ulvane::core

namespace ulvane::core::serialization {

template <class T>
void save_functor_t(output_archive_t& ar, const functor_t<T>& functor) {
    save_handle(ar, functor);
}

template <class T>
void load_functor_t(input_archive_t& ar, functor_t<T>& functor) {
    load_entity_handle(ar, functor);
}

}  // namespace ulvane::core::serialization

// A value type without a line below fails to link, since the header only declares these functions.
// The header's extern list names the same types and must be kept in step.
#define ULVANE_FUNCTOR_HANDLE(T)                                                                                       \
    template class ulvane::core::event_dispatcher_t<ulvane::core::functor::abc_functor_i<T, ulvane::core::variable_t>, \
                                                    std::shared_ptr>;                                                  \
    template class ulvane::core::entity_t<ulvane::core::functor::abc_functor_i<T, ulvane::core::variable_t>>;          \
    template class ulvane::core::constrained_entity_t<                                                                 \
        ulvane::core::functor::abc_functor_i<T, ulvane::core::variable_t>>;                                            \
    template class ulvane::core::functor_t<T>;                                                                         \
    template bool ulvane::core::write_operand(std::ostream&, const ulvane::core::functor_t<T>&,                        \
                                              const ulvane::core::parameter_t::formula_writer_t&);                     \
    template void ulvane::core::serialization::save_functor_t(ulvane::core::serialization::output_archive_t&,          \
                                                              const ulvane::core::functor_t<T>&);                      \
    template void ulvane::core::serialization::load_functor_t(ulvane::core::serialization::input_archive_t&,           \
                                                              ulvane::core::functor_t<T>&);
ULVANE_FUNCTOR_HANDLE(double)
ULVANE_FUNCTOR_HANDLE(std::complex<double>)
ULVANE_FUNCTOR_HANDLE(bool)
#undef ULVANE_FUNCTOR_HANDLE
