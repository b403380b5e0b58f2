#pragma once

#include <string>

#include "ulvane/core/entities/constrained_entity_i.h"

namespace ulvane::scattering::source {

// A radiation source: its kind (0 X-rays, 1 neutrons, anything else stored as given), its
// wavelength and the unit string of the wavelength, all returned as stored. Users convert: a
// wavelength whose unit is exactly "nm" is multiplied by 10 to give ångström. The archive part of
// the interface is the constrained-entity part under the class version of abc_source_i.
class abc_source_i : public core::entities::constrained_entity_i {
public:
    abc_source_i* clone() const override = 0;

    virtual double get_wavelength() const = 0;
    virtual std::string get_wavelength_units() const = 0;
    virtual int get_radiation_type() const = 0;
};

}  // namespace ulvane::scattering::source
