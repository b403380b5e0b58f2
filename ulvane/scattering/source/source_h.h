#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ulvane/core/entities/member_handler.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/source/abc_source_i.h"
#include "ulvane/scattering/source/source_t.h"

namespace ulvane::scattering::source {

// A source of fixed wavelength: the kind, and the wavelength (a double setting) and its unit (a
// string setting), read when asked for.
template <class S>
class source_h : public core::member_handler_h<source_h<S>, abc_source_i> {
    using base_type = core::member_handler_h<source_h<S>, abc_source_i>;

public:
    // The registry's default instance: kind 0, empty settings, left to `load`.
    source_h() = default;
    source_h(int radiation_type, core::setting_t wavelength, core::setting_t wavelength_units);
    // Shares both settings with the source.
    source_h(const source_h& other) : base_type(other) { core::copy_members(*this, other); }
    source_h& operator=(const source_h&) = delete;
    ~source_h() override;

    source_h* clone() const override;
    // std::bad_variant_access when the wavelength setting does not hold a double.
    double get_wavelength() const override;
    // std::bad_variant_access when the unit setting does not hold a string.
    std::string get_wavelength_units() const override;
    int get_radiation_type() const override;

private:
    std::int32_t m_radiation_type = 0;
    core::setting_t m_wavelength;
    core::setting_t m_wavelength_units;

public:
    // Visited, and recorded after the abc_source_i part: the wavelength, its unit, the kind (4 bytes).
    using self = source_h;
    using members = core::member_list<core::member<&self::m_wavelength>, core::member<&self::m_wavelength_units>,
                                      core::member<&self::m_radiation_type>>;
};

}  // namespace ulvane::scattering::source

extern template class ulvane::core::member_handler_h<ulvane::scattering::source::source_h<ulvane::scattering::source_t>,
                                                     ulvane::scattering::source::abc_source_i>;
extern template class ulvane::scattering::source::source_h<ulvane::scattering::source_t>;
