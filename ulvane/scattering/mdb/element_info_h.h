#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/scattering/mdb/element_info_t.h"

namespace ulvane::scattering::mdb {

template <class H>
class element_info_h : public abc_element_info_i {
public:
    element_info_h();
    element_info_h(std::string name, std::string second_name, std::int32_t atomic_number);
    // Copies the tables; the copy shares the scattering-factor implementations.
    element_info_h(const element_info_h& other) = default;

    element_info_h* clone() const override;

    std::string get_name() const override;
    std::string get_second_name() const override;
    std::int32_t get_atomic_number() const override;
    float get_isotope_mass(std::int32_t mass_number) const override;
    sf_t get_xray_factor() const override;
    sfq_t get_ion_factor(std::int32_t charge) const override;
    sf_t get_isotope_factor(std::int32_t mass_number) const override;
    void add_ion(std::int32_t charge) override;
    void add_ion(std::int32_t charge, sfq_t factor) override;
    void add_isotope(std::int32_t mass_number, float mass) override;
    void add_isotope(std::int32_t mass_number, float mass, sf_t factor) override;
    void set_xray_factor(sf_t factor) override;

    // Name, second name, atomic number (i32), the masses (u64 count, then i32 mass number and f32
    // mass each), the X-ray factor, the ion factors and the isotope factors (u64 count, then an
    // i32 key and a factor handle each).
    void save(core::serialization::output_archive_t& ar, std::uint32_t version) const override;
    void load(core::serialization::input_archive_t& ar, std::uint32_t version) override;

private:
    std::string m_name;
    std::string m_second_name;
    std::int32_t m_atomic_number = 0;
    std::unordered_map<std::int32_t, float> m_isotope_masses;
    sf_t m_xray_factor;
    std::unordered_map<std::int32_t, sfq_t> m_ion_factors;
    std::unordered_map<std::int32_t, sf_t> m_isotope_factors;
};

extern template class element_info_h<element_info_t>;

}  // namespace ulvane::scattering::mdb
