#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ulvane/core/entities/entity_t.h"
#include "ulvane/core/serialization/record_of.h"
#include "ulvane/scattering/mdb/mdb_entity.h"
#include "ulvane/scattering/mdb/sf_t.h"

namespace ulvane::scattering::mdb {

// The record of one chemical element: names, atomic number, isotope masses and scattering
// factors (one X-ray factor, a Cromer-Mann factor per ion charge, a neutron factor per isotope).
class abc_element_info_i : public mdb_entity_i {
public:
    abc_element_info_i* clone() const override = 0;

    virtual std::string get_name() const = 0;
    virtual std::string get_second_name() const = 0;
    virtual std::int32_t get_atomic_number() const = 0;
    // The mass (atomic mass units) of an isotope by mass number; NaN when the number is unknown.
    virtual float get_isotope_mass(std::int32_t mass_number) const = 0;
    virtual sf_t get_xray_factor() const = 0;
    // The factor of an ion charge (0: the neutral atom); an empty handle when there is none.
    virtual sfq_t get_ion_factor(std::int32_t charge) const = 0;
    // The factor of an isotope (0: the natural mixture, answered by the only isotope when there
    // is exactly one); an empty handle when there is none.
    virtual sf_t get_isotope_factor(std::int32_t mass_number) const = 0;
    // Refuse a charge already present ("ion <charge> already exists").
    virtual void add_ion(std::int32_t charge) = 0;
    virtual void add_ion(std::int32_t charge, sfq_t factor) = 0;
    // Refuse a mass number that already has a factor ("isotope <number> already exists"); a
    // mass number that already has a mass keeps its first mass.
    virtual void add_isotope(std::int32_t mass_number, float mass) = 0;
    virtual void add_isotope(std::int32_t mass_number, float mass, sf_t factor) = 0;
    virtual void set_xray_factor(sf_t factor) = 0;
};

}  // namespace ulvane::scattering::mdb

extern template class ulvane::core::event_dispatcher_t<ulvane::scattering::mdb::abc_element_info_i, std::shared_ptr>;
extern template class ulvane::core::entity_t<ulvane::scattering::mdb::abc_element_info_i>;

namespace ulvane::scattering::mdb {

class element_info_t : public core::entity_t<abc_element_info_i> {
public:
    using entity_t::entity_t;

    element_info_t* clone() const override;
};

}  // namespace ulvane::scattering::mdb

namespace ulvane::core::serialization {

void save_element_info_t(output_archive_t& ar, const scattering::mdb::element_info_t& element);
void load_element_info_t(input_archive_t& ar, scattering::mdb::element_info_t& element);
template <>
struct record_of<scattering::mdb::element_info_t> : record_by<save_element_info_t, load_element_info_t> {};

}  // namespace ulvane::core::serialization
