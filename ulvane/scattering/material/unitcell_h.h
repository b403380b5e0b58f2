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

// A cell given by its six values of kind P: the lengths a, b, c and the angles α, β, γ in degrees
// ("unitcell_handler" over parameters, "gradient_unitcell_handler" over real functors).
template <class U, class P>
class unitcell_h : public core::member_handler_h<unitcell_h<U, P>, abc_unitcell_h<P>> {
    using base_type = core::member_handler_h<unitcell_h<U, P>, abc_unitcell_h<P>>;

public:
    using typename abc_unitcell_h<P>::entity_interface_type;

    // The registry's default instance: empty members, left to `load`.
    unitcell_h() = default;
    unitcell_h(P a, P b, P c, P alpha, P beta, P gamma);
    // Members by their kind's copy rule: a free parameter is shared, an expression or a functor
    // is cloned.
    unitcell_h(const unitcell_h& other) : base_type(other) { core::copy_members(*this, other); }
    unitcell_h& operator=(const unitcell_h&) = delete;
    ~unitcell_h() override;

    unitcell_h* clone() const override;
    double get_a() const override;
    double get_b() const override;
    double get_c() const override;
    // The angles in radians: degrees × π / 180.
    double get_alpha() const override;
    double get_beta() const override;
    double get_gamma() const override;

private:
    P m_a;
    P m_b;
    P m_c;
    P m_alpha;
    P m_beta;
    P m_gamma;

public:
    // a, b, c, α, β, γ: visited, and recorded after the abc_unitcell_h<P> part.
    using self = unitcell_h;
    using members =
        core::member_list<core::member<&self::m_a>, core::member<&self::m_b>, core::member<&self::m_c>,
                          core::member<&self::m_alpha>, core::member<&self::m_beta>, core::member<&self::m_gamma>>;
};

}  // namespace ulvane::scattering::material

extern template class ulvane::core::member_handler_h<
    ulvane::scattering::material::unitcell_h<ulvane::scattering::unitcell_t, ulvane::core::parameter_t>,
    ulvane::scattering::material::abc_unitcell_h<ulvane::core::parameter_t>>;
extern template class ulvane::scattering::material::unitcell_h<ulvane::scattering::unitcell_t,
                                                               ulvane::core::parameter_t>;
extern template class ulvane::core::member_handler_h<
    ulvane::scattering::material::unitcell_h<ulvane::scattering::unitcell_t, ulvane::core::functor_t<double>>,
    ulvane::scattering::material::abc_unitcell_h<ulvane::core::functor_t<double>>>;
extern template class ulvane::scattering::material::unitcell_h<ulvane::scattering::unitcell_t,
                                                               ulvane::core::functor_t<double>>;
