#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/geometry/vertex_members.h"
#include "ulvane/scattering/shape/abc_shape_i.h"

namespace ulvane::scattering::shape {

// The common part of the shapes made of N parameters, a position and display settings: member
// visits in member order (the parameters, then the position's x, y, z), the own settings after
// the base's, and a record of the N parameters and the position's three (no base part, no
// settings). A copy shares every parameter, expressions included, and every setting.
template <std::size_t N>
class parametric_shape_h : public core::member_handler_h<parametric_shape_h<N>, abc_shape_i, void> {
    using base_type = core::member_handler_h<parametric_shape_h<N>, abc_shape_i, void>;

public:
    using parameters_type = std::array<core::parameter_t, N>;

    using abc_shape_i::get_position;
    vertex_t& get_position() override { return m_position; }
    void visit_settings(std::function<void(core::setting_t&)> visitor, int depth) override;

    const parameters_type& parameters() const { return m_parameters; }
    const std::vector<core::setting_t>& own_settings() const { return m_settings; }

protected:
    // Empty parameters, the position (0, 0, 0) of three constants, and the given settings.
    explicit parametric_shape_h(std::vector<core::setting_t> settings);
    parametric_shape_h(parameters_type parameters, vertex_t position, std::vector<core::setting_t> settings);
    parametric_shape_h(const parametric_shape_h& other);
    ~parametric_shape_h() override;

    parameters_type m_parameters;
    vertex_t m_position;
    std::vector<core::setting_t> m_settings;

public:
    // The record and the children; the own settings are neither.
    using self = parametric_shape_h;
    using members = core::member_list<core::shared_member<&self::m_parameters>,
                                      core::member_copied_by<&self::m_position, &share_vertex>>;
};

// The position (0, 0, 0) of three new constants.
vertex_t origin_vertex();

}  // namespace ulvane::scattering::shape

extern template class ulvane::scattering::shape::parametric_shape_h<2>;
extern template class ulvane::scattering::shape::parametric_shape_h<3>;
extern template class ulvane::scattering::shape::parametric_shape_h<4>;
extern template class ulvane::scattering::shape::parametric_shape_h<6>;
extern template class ulvane::scattering::shape::parametric_shape_h<13>;
extern template class ulvane::core::member_handler_h<ulvane::scattering::shape::parametric_shape_h<2>,
                                                     ulvane::scattering::shape::abc_shape_i, void>;
extern template class ulvane::core::member_handler_h<ulvane::scattering::shape::parametric_shape_h<3>,
                                                     ulvane::scattering::shape::abc_shape_i, void>;
extern template class ulvane::core::member_handler_h<ulvane::scattering::shape::parametric_shape_h<4>,
                                                     ulvane::scattering::shape::abc_shape_i, void>;
extern template class ulvane::core::member_handler_h<ulvane::scattering::shape::parametric_shape_h<6>,
                                                     ulvane::scattering::shape::abc_shape_i, void>;
extern template class ulvane::core::member_handler_h<ulvane::scattering::shape::parametric_shape_h<13>,
                                                     ulvane::scattering::shape::abc_shape_i, void>;
