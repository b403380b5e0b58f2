#pragma once

#include <cstdint>
#include <functional>

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/material/abc_unitcell_h.h"
#include "ulvane/scattering/material/unitcell_t.h"

namespace ulvane::scattering::material {

// A cell strained along c by a relative strain ε of kind P: c becomes (ε + 1)·c of the inner
// cell, which gives every other value unchanged ("strained_unitcell_handler" over parameters,
// "gradient_strained_unitcell_handler" over real functors). The inner cell may be any cell, a
// strained one included.
template <class U, class P>
class strained_unitcell_h : public core::member_handler_h<strained_unitcell_h<U, P>, abc_unitcell_h<P>> {
    using base_type = core::member_handler_h<strained_unitcell_h<U, P>, abc_unitcell_h<P>>;

public:
    using typename abc_unitcell_h<P>::entity_interface_type;

    // The registry's default instance: empty members, left to `load`.
    strained_unitcell_h() = default;
    strained_unitcell_h(P strain, U cell);
    // The strain by its kind's copy rule (a free parameter is shared, an expression or a functor
    // is cloned); the inner cell is cloned.
    strained_unitcell_h(const strained_unitcell_h& other) : base_type(other) { core::copy_members(*this, other); }
    strained_unitcell_h& operator=(const strained_unitcell_h&) = delete;
    ~strained_unitcell_h() override;

    strained_unitcell_h* clone() const override;
    double get_a() const override;
    double get_b() const override;
    // Reads the inner c, then the strain.
    double get_c() const override;
    double get_alpha() const override;
    double get_beta() const override;
    double get_gamma() const override;

private:
    P m_strain;
    U m_cell;

public:
    // The strain, then the inner cell: visited, and recorded after the abc_unitcell_h<P> part.
    using self = strained_unitcell_h;
    using members = core::member_list<core::member<&self::m_strain>, core::member<&self::m_cell>>;
};

}  // namespace ulvane::scattering::material

extern template class ulvane::core::member_handler_h<
    ulvane::scattering::material::strained_unitcell_h<ulvane::scattering::unitcell_t, ulvane::core::parameter_t>,
    ulvane::scattering::material::abc_unitcell_h<ulvane::core::parameter_t>>;
extern template class ulvane::scattering::material::strained_unitcell_h<ulvane::scattering::unitcell_t,
                                                                        ulvane::core::parameter_t>;
extern template class ulvane::core::member_handler_h<
    ulvane::scattering::material::strained_unitcell_h<ulvane::scattering::unitcell_t, ulvane::core::functor_t<double>>,
    ulvane::scattering::material::abc_unitcell_h<ulvane::core::functor_t<double>>>;
extern template class ulvane::scattering::material::strained_unitcell_h<ulvane::scattering::unitcell_t,
                                                                        ulvane::core::functor_t<double>>;
