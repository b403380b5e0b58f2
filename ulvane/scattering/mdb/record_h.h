#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/mdb/record_t.h"

namespace ulvane::scattering::mdb {

// The fields every record kind has: name, density and the element entries.
template <class H>
class abc_record_h : public abc_record_i {
public:
    abc_record_h() = default;
    abc_record_h(std::string name, double density, std::vector<element_t> elements);

    std::string get_name() const override;
    double get_density() const override;
    std::vector<element_t> get_elements() const override;

protected:
    // Name, density (f64), u64 entry count, the entries.
    void save_fields(core::serialization::output_archive_t& ar) const;
    void load_fields(core::serialization::input_archive_t& ar);

private:
    std::string m_name;
    double m_density = 0.0;
    std::vector<element_t> m_elements;
};

// Kind 0; its unit cell is six zeros.
template <class H>
class amorphous_record_h : public abc_record_h<H> {
public:
    using abc_record_h<H>::abc_record_h;

    amorphous_record_h* clone() const override;
    int get_kind() const override;
    unitcell_record_t get_unit_cell() const override;

    // The common fields, without a version of the base.
    void save(core::serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(core::serialization::input_archive_t& ar, std::uint32_t version) override;
};

// Kind 1, with its unit cell.
template <class H>
class crystal_record_h : public abc_record_h<H> {
public:
    crystal_record_h() = default;
    crystal_record_h(std::string name, double density, std::vector<element_t> elements, unitcell_record_t unit_cell);

    crystal_record_h* clone() const override;
    int get_kind() const override;
    unitcell_record_t get_unit_cell() const override;

    // The version of the common part (first time), the common fields, the unit cell record.
    void save(core::serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(core::serialization::input_archive_t& ar, std::uint32_t version) override;

private:
    unitcell_record_t m_unit_cell;
};

extern template class abc_record_h<record_t>;
extern template class amorphous_record_h<record_t>;
extern template class crystal_record_h<record_t>;

}  // namespace ulvane::scattering::mdb
