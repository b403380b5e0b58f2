#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/source/abc_source_i.h"
#include "ulvane/scattering/source/source_t.h"

namespace ulvane::scattering::source {

// A source whose wavelength is a real functor, evaluated at the current values of its own
// variables whenever the wavelength is asked for. The functor's parameters and variables belong
// to the source.
template <class S>
class inelastic_source_h : public core::member_handler_h<inelastic_source_h<S>, abc_source_i> {
    using base_type = core::member_handler_h<inelastic_source_h<S>, abc_source_i>;

public:
    // The registry's default instance: kind 0, an empty functor and setting, left to `load`.
    inelastic_source_h() = default;
    inelastic_source_h(int radiation_type, core::functor_t<double> wavelength, core::setting_t wavelength_units);
    // Deep-copies the functor and shares the unit setting.
    inelastic_source_h(const inelastic_source_h& other) : base_type(other) { core::copy_members(*this, other); }
    inelastic_source_h& operator=(const inelastic_source_h&) = delete;
    ~inelastic_source_h() override;

    inelastic_source_h* clone() const override;
    double get_wavelength() const override;
    // std::bad_variant_access when the unit setting does not hold a string.
    std::string get_wavelength_units() const override;
    int get_radiation_type() const override;

private:
    std::int32_t m_radiation_type = 0;
    core::functor_t<double> m_wavelength_functor;
    core::setting_t m_wavelength_units;

public:
    // Visited, and recorded after the abc_source_i part: the functor, the unit setting, the kind (4 bytes).
    using self = inelastic_source_h;
    using members = core::member_list<core::member<&self::m_wavelength_functor>,
                                      core::member<&self::m_wavelength_units>, core::member<&self::m_radiation_type>>;
};

}  // namespace ulvane::scattering::source

extern template class ulvane::core::member_handler_h<
    ulvane::scattering::source::inelastic_source_h<ulvane::scattering::source_t>,
    ulvane::scattering::source::abc_source_i>;
extern template class ulvane::scattering::source::inelastic_source_h<ulvane::scattering::source_t>;
