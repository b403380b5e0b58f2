/*
 * Saves and restores the visible flag of the parameter interface; the version argument is ignored,
 * so the layout is the same for every version.
 */
#include "ulvane/core/entities/abc_parameter_i.h"

#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/serialization/archive.h"

namespace ulvane::core::entities {

template <class P>
void abc_parameter_i<P>::save(serialization::output_archive_t& ar, std::uint32_t) const {
    serialization::save_value(ar, m_visible);
}

template <class P>
void abc_parameter_i<P>::load(serialization::input_archive_t& ar, std::uint32_t) {
    serialization::load_value(ar, m_visible);
}

template class abc_parameter_i<parameter_t>;

}  // namespace ulvane::core::entities
