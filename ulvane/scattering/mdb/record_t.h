#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ulvane/core/entities/entity_t.h"
#include "ulvane/core/serialization/record_of.h"
#include "ulvane/scattering/mdb/element_t.h"
#include "ulvane/scattering/mdb/mdb_entity.h"

namespace ulvane::scattering::mdb {

// The record kinds; a record of another kind is neither stored nor found by the database.
inline constexpr int amorphous_record_kind = 0;
inline constexpr int crystal_record_kind = 1;
inline constexpr int other_record_kind = 2;

// A named composition of the material database: element entries, a density and, for crystals,
// the unit cell. Records do not change after construction.
class abc_record_i : public mdb_entity_i {
public:
    abc_record_i* clone() const override = 0;

    virtual std::string get_name() const = 0;
    virtual double get_density() const = 0;
    virtual int get_kind() const = 0;
    virtual unitcell_record_t get_unit_cell() const = 0;
    virtual std::vector<element_t> get_elements() const = 0;
};

}  // namespace ulvane::scattering::mdb

extern template class ulvane::core::event_dispatcher_t<ulvane::scattering::mdb::abc_record_i, std::shared_ptr>;
extern template class ulvane::core::entity_t<ulvane::scattering::mdb::abc_record_i>;

namespace ulvane::scattering {

class record_t : public core::entity_t<mdb::abc_record_i> {
public:
    using entity_t::entity_t;

    record_t* clone() const override;
};

}  // namespace ulvane::scattering

namespace ulvane::core::serialization {

void save_record_t(output_archive_t& ar, const scattering::record_t& record);
void load_record_t(input_archive_t& ar, scattering::record_t& record);
template <>
struct record_of<scattering::record_t> : record_by<save_record_t, load_record_t> {};

}  // namespace ulvane::core::serialization
