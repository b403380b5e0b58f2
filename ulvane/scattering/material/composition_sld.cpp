/*
 * Turns a record's entries into a scattering length density. sum_composition adds up factors and
 * masses, each weighted by repeats and occupation; per_formula_volume divides the factor sum by
 * the volume that the mass sum and the density give; composition_sld then applies the two scales
 * and the unit factor. The sums do not depend on density or scales, so a caller can reuse them
 * when only those change.
 */
#include "ulvane/scattering/material/composition_sld.h"

#include "ulvane/core/entities/ulvane_exc.h"

namespace ulvane::scattering::material {

const mdb::abc_mdbi_h& database_of(const mdb_t& database) {
    if (database.empty()) throw ulvane_exc(mdb_impl_exc());
    return *database.getp();
}

double weighed_mass(const mdb::abc_mdbi_h& database, const mdb::element_t& entry) {
    return static_cast<double>(database.get_element_mass(entry)) * static_cast<double>(entry.repeats) *
           static_cast<double>(entry.occupation);
}

composition_sums_t sum_composition(const mdb_t& database, const record_t& record, const source_t& source) {
    composition_sums_t sums;
    // The database is looked up inside the loop, so a record without entries gives zero sums even
    // when the database handle is empty.
    for (const mdb::element_t& entry : record.getp()->get_elements()) {
        const mdb::abc_mdbi_h& db = database_of(database);
        const std::complex<double> f = db.get_forward_scattering_factor(entry, source);
        const double r = entry.repeats;
        const double o = entry.occupation;
        sums.factor += std::complex<double>(f.real() * r * o, f.imag() * r * o);
        sums.mass += weighed_mass(db, entry);
    }
    return sums;
}

// For example, mass 18.015 at density 1 gives about 29.9 Å³.
double formula_volume(double mass, double density) { return mass / (density * avogadro_number) * 1e24; }

std::complex<double> per_formula_volume(std::complex<double> sum, double mass, double density, const record_t& record) {
    // Tested before the division, which would otherwise compute 0 / 0 for an empty composition.
    // Density is not tested: at zero the volume is infinite and a finite sum gives 0.
    if (mass == 0.0) {
        if (sum == 0.0) return 0.0;
        throw_ulvane_exc("Composition of '" + record.getp()->get_name() + "' scatters but has no mass");
    }
    const double volume = formula_volume(mass, density);
    return {sum.real() / volume, sum.imag() / volume};
}

std::complex<double> composition_sld(const composition_sums_t& sums, double density, double re_scale, double im_scale,
                                     const record_t& record, const source_t& source) {
    const std::complex<double> per_volume = per_formula_volume(sums.factor, sums.mass, density, record);
    const double unit = inverse_area_unit_factor(source);
    return {per_volume.real() * re_scale * unit, per_volume.imag() * im_scale * unit};
}

double inverse_area_unit_factor(const source_t& source) { return source.get_wavelength_units() == "nm" ? 100.0 : 1.0; }

}  // namespace ulvane::scattering::material
