/*
 * Builds the name of a constant and writes and reads its record, for the one parameter type
 * instantiated at the end.
 */
#include "ulvane/core/entities/value_h.h"

#include "ulvane/core/entities/number_text.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/serialization/base_part.h"

namespace ulvane::core::entities {

template <class P>
std::string value_h<P>::get_name() const {
    return "<constant> " + fixed_text(m_value);
}

template <class P>
void value_h<P>::save(serialization::output_archive_t& ar, std::uint32_t) const {
    serialization::save_base_part<abc_parameter_i<P>>(ar, *this);
    serialization::save_value(ar, m_value);
}

// Must read in the order save writes: the base part, then the value.
template <class P>
void value_h<P>::load(serialization::input_archive_t& ar, std::uint32_t) {
    serialization::load_base_part<abc_parameter_i<P>>(ar, *this);
    serialization::load_value(ar, m_value);
}

// The header declares this instantiation extern, so its users link to the one made here.
template class value_h<parameter_t>;

}  // namespace ulvane::core::entities
