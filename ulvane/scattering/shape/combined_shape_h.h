#pragma once

#include <complex>
#include <cstdint>
#include <functional>

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/functor_fwd.h"
#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/geometry/vertex_t.h"
#include "ulvane/scattering/shape/abc_shape_i.h"
#include "ulvane/scattering/shape/shape_t.h"

namespace ulvane::scattering::shape {

// How two shapes combine: their form factors by a sum or difference node, their meshes by
// union or subtraction.
struct shape_sum_op {
    static core::functor_t<std::complex<double>> combine(core::functor_t<std::complex<double>> first,
                                                         core::functor_t<std::complex<double>> second);
    static csg::csg_t combine(const csg::csg_t& first, const csg::csg_t& second);
};
struct shape_diff_op {
    static core::functor_t<std::complex<double>> combine(core::functor_t<std::complex<double>> first,
                                                         core::functor_t<std::complex<double>> second);
    static csg::csg_t combine(const csg::csg_t& first, const csg::csg_t& second);
};

// The sum (F1 + F2) or difference (F1 − F2) of two shapes. Each operand carries the phase of its
// own position, so the member position is not applied. A copy shares both shapes. It has no
// settings of its own and cannot be archived: save and load throw ulvane_exc "not implemented".
template <class S, class Op>
class combined_shape_h final : public core::member_visits_h<combined_shape_h<S, Op>, abc_shape_i> {
    using base_type = core::member_visits_h<combined_shape_h<S, Op>, abc_shape_i>;

public:
    // The registry's default instance: two empty shapes (every use throws object_impl_exc) and the
    // position (0, 0, 0).
    combined_shape_h();
    combined_shape_h(S first, S second, vertex_t position);
    combined_shape_h(const combined_shape_h& other) : base_type(other) { core::copy_members(*this, other); }

    combined_shape_h* clone() const override { return new combined_shape_h(*this); }
    csg::csg_t build_geometry() const override;
    core::functor_t<std::complex<double>> build_form_factor(core::variable_t qx, core::variable_t qy,
                                                            core::variable_t qz) const override;
    using abc_shape_i::get_position;
    vertex_t& get_position() override { return m_position; }
    void save(core::serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(core::serialization::input_archive_t& ar, std::uint32_t version) override;

private:
    S m_first;
    S m_second;
    vertex_t m_position;

public:
    // The children: the two shapes, not the position.
    using self = combined_shape_h;
    using members = core::member_list<core::shared_member<&self::m_first>, core::shared_member<&self::m_second>,
                                      core::member_copied_by<&self::m_position, &share_vertex, core::visit_rule::none>>;
};

template <class S>
using shape_sum_h = combined_shape_h<S, shape_sum_op>;
template <class S>
using shape_diff_h = combined_shape_h<S, shape_diff_op>;

}  // namespace ulvane::scattering::shape

extern template class ulvane::scattering::shape::combined_shape_h<ulvane::scattering::shape_t,
                                                                  ulvane::scattering::shape::shape_sum_op>;
extern template class ulvane::scattering::shape::combined_shape_h<ulvane::scattering::shape_t,
                                                                  ulvane::scattering::shape::shape_diff_op>;
