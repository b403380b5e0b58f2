#pragma once

#include <cstdint>
#include <functional>

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/roughness/abc_roughness_i.h"
#include "ulvane/scattering/roughness/roughness_t.h"

namespace ulvane::scattering::roughness {

// A roughness of three parameters (σ first) and one setting, which its creator names.
template <class R>
class roughness_h : public core::member_handler_h<roughness_h<R>, abc_roughness_i> {
    using base_type = core::member_handler_h<roughness_h<R>, abc_roughness_i>;

public:
    using typename abc_roughness_i::entity_interface_type;

    // The registry's default instance: empty members, left to `load`.
    roughness_h() = default;
    // Takes the handles over as they are: shared parameters stay shared.
    roughness_h(core::parameter_t sigma, core::parameter_t param2, core::parameter_t param3, core::setting_t setting);
    // Parameters by the copy rule (free ones shared, expressions cloned); the setting shared.
    roughness_h(const roughness_h& other) : base_type(other) { core::copy_members(*this, other); }
    roughness_h& operator=(const roughness_h&) = delete;
    ~roughness_h() override;

    roughness_h* clone() const override;
    roughness_h* make_sharing_copy() const override;
    // The values of σ, the second and the third parameter; the parameter must be set.
    double get_sigma() const override;
    double get_param2() const override;
    double get_param3() const override;

private:
    struct sharing_t {};
    roughness_h(sharing_t, const roughness_h& other);

    core::parameter_t m_sigma;
    core::parameter_t m_param2;
    core::parameter_t m_param3;
    core::setting_t m_setting;

public:
    // σ, the second, the third parameter, the setting: visited, and recorded after the abc_roughness_i part.
    using self = roughness_h;
    using members = core::member_list<core::member<&self::m_sigma>, core::member<&self::m_param2>,
                                      core::member<&self::m_param3>, core::member<&self::m_setting>>;
};

}  // namespace ulvane::scattering::roughness

extern template class ulvane::core::member_handler_h<
    ulvane::scattering::roughness::roughness_h<ulvane::scattering::roughness_t>,
    ulvane::scattering::roughness::abc_roughness_i>;
extern template class ulvane::scattering::roughness::roughness_h<ulvane::scattering::roughness_t>;
