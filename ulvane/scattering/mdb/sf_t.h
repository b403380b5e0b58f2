#pragma once

#include <complex>
#include <memory>

#include "ulvane/core/entities/entity_t.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/serialization/record_of.h"
#include "ulvane/scattering/mdb/mdb_entity.h"

namespace ulvane::scattering::mdb {

// A scattering factor that depends on the radiation's wavelength (in ångström): f1 - i f2 in
// electrons for X-rays, b' - i b'' in femtometres for neutrons.
class abc_sf_i : public mdb_entity_i {
public:
    abc_sf_i* clone() const override = 0;
    virtual std::complex<double> get_value(double wavelength) const = 0;
};

// A scattering factor that depends on the magnitude q of the scattering vector (in 1/ångström).
class abc_sfq_i : public mdb_entity_i {
public:
    abc_sfq_i* clone() const override = 0;
    virtual double get_value(double q) const = 0;
};

}  // namespace ulvane::scattering::mdb

extern template class ulvane::core::event_dispatcher_t<ulvane::scattering::mdb::abc_sf_i, std::shared_ptr>;
extern template class ulvane::core::entity_t<ulvane::scattering::mdb::abc_sf_i>;
extern template class ulvane::core::event_dispatcher_t<ulvane::scattering::mdb::abc_sfq_i, std::shared_ptr>;
extern template class ulvane::core::entity_t<ulvane::scattering::mdb::abc_sfq_i>;

namespace ulvane::scattering {

// The error of a factor that is not there (a missing X-ray factor, an unknown ion or isotope).
class sf_impl_exc : public ulvane_exc {
public:
    sf_impl_exc();
};

class sf_t : public core::entity_t<mdb::abc_sf_i> {
public:
    using entity_t::entity_t;

    sf_t* clone() const override;
    // Throws (as its ulvane_exc part) sf_impl_exc on a handle without implementation.
    std::complex<double> get_value(double wavelength) const;
};

class sfq_t : public core::entity_t<mdb::abc_sfq_i> {
public:
    using entity_t::entity_t;

    sfq_t* clone() const override;
    // Throws (as its ulvane_exc part) sf_impl_exc on a handle without implementation.
    double get_value(double q) const;
};

}  // namespace ulvane::scattering

namespace ulvane::core::serialization {

void save_sf_t(output_archive_t& ar, const scattering::sf_t& factor);
void load_sf_t(input_archive_t& ar, scattering::sf_t& factor);
template <>
struct record_of<scattering::sf_t> : record_by<save_sf_t, load_sf_t> {};

void save_sfq_t(output_archive_t& ar, const scattering::sfq_t& factor);
void load_sfq_t(input_archive_t& ar, scattering::sfq_t& factor);
template <>
struct record_of<scattering::sfq_t> : record_by<save_sfq_t, load_sfq_t> {};

}  // namespace ulvane::core::serialization
