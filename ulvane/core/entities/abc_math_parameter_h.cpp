/*
 * Passes parameter visits on to the operands and saves a node by way of its interface base part,
 * adding no data of its own.
 */
#include "ulvane/core/entities/abc_math_parameter_h.h"

#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/serialization/base_part.h"

namespace ulvane::core::entities {

template <class P>
void abc_math_parameter_h<P>::visit_parameters(std::function<void(P&)> visitor, bool all) {
    this->visit_each_member_parameters(visitor, all);
}

template <class P>
void abc_math_parameter_h<P>::save(serialization::output_archive_t& ar, std::uint32_t) const {
    serialization::save_base_part<abc_parameter_i<P>>(ar, *this);
}

template <class P>
void abc_math_parameter_h<P>::load(serialization::input_archive_t& ar, std::uint32_t) {
    serialization::load_base_part<abc_parameter_i<P>>(ar, *this);
}

// The header declares this instance extern, so its member definitions are emitted here.
template class abc_math_parameter_h<parameter_t>;

}  // namespace ulvane::core::entities
