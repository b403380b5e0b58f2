/*
 * Keeps the record of a database-backed amorphous material in step with the setting that names it.
 * Derived classes supply the setting through record_key and the search through find_record; the
 * base stores the result in m_record and notes the key's revision. State changes, and loads with a
 * key that is not empty, search unconditionally through refresh_record, while reads through
 * record() search only when the revision has moved.
 */
#include "ulvane/scattering/material/mdb_amorphous_keyed_material_h.h"

#include "ulvane/core/entities/abc_setting_i.h"
#include "ulvane/core/serialization/base_part.h"

namespace ulvane::scattering::material {

namespace sz = core::serialization;

// The search comes first so that the base reaction works with the new record; if it throws, the
// base reaction is skipped.
template <class Base>
void abc_mdb_amorphous_keyed_material_h<Base>::on_state_changed() {
    refresh_record();
    Base::on_state_changed();
}

template <class Base>
void abc_mdb_amorphous_keyed_material_h<Base>::visit_settings(std::function<void(core::setting_t&)> visitor,
                                                              int depth) {
    Base::visit_settings(visitor, depth);
    visitor(record_key());
}

template <class Base>
void abc_mdb_amorphous_keyed_material_h<Base>::save(sz::output_archive_t& ar, std::uint32_t) const {
    sz::save_base_part<Base>(ar, *this);
    sz::save_setting_t(ar, record_key());
}

template <class Base>
void abc_mdb_amorphous_keyed_material_h<Base>::load(sz::input_archive_t& ar, std::uint32_t) {
    load_fields(ar);
    refresh_loaded_record();
}

// Reads in the order that save writes, so the two must change together. Both parts have to be in
// place before a search, since a formula's record also needs the density.
template <class Base>
void abc_mdb_amorphous_keyed_material_h<Base>::load_fields(sz::input_archive_t& ar) {
    sz::load_base_part<Base>(ar, *this);
    sz::load_setting_t(ar, record_key());
}

// The derived constructors call this from their own bodies, where the key is set and find_record
// no longer resolves to the pure virtual.
template <class Base>
void abc_mdb_amorphous_keyed_material_h<Base>::refresh_record() {
    // Noted before the search: if the key is at revision 5 and the search throws, the old record
    // stays with 5 as seen, and reads do not search again until the revision changes.
    m_key_seen.seen(key_revision());
    this->m_record = find_record();
}

template <class Base>
void abc_mdb_amorphous_keyed_material_h<Base>::refresh_loaded_record() {
    if (!record_key().empty()) refresh_record();
}

template <class Base>
std::uint64_t abc_mdb_amorphous_keyed_material_h<Base>::key_revision() const {
    const core::setting_t& key = record_key();
    if (key.empty()) return 0;
    const core::entities::revision_t* revision = key.getp()->revision();
    return revision ? revision->get() : 0;
}

template <class Base>
void abc_mdb_amorphous_keyed_material_h<Base>::follow_key() const {
    // Without the test for 0, a key seen at revision 5 and now empty would compare as changed and
    // start a search with no key.
    if (const std::uint64_t at = key_revision(); at != 0)
        m_key_seen.follow(at, [this] { this->m_record = find_record(); });
}

template <class Base>
const record_t& abc_mdb_amorphous_keyed_material_h<Base>::record() const {
    follow_key();
    return this->m_record;
}

template <class Base, formula_variant Variant>
mdb_amorphous_by_formula_h<Base, Variant>* mdb_amorphous_by_formula_h<Base, Variant>::clone() const {
    return new mdb_amorphous_by_formula_h(*this);
}

template <class Base, formula_variant Variant>
core::setting_t& mdb_amorphous_by_formula_h<Base, Variant>::record_key() {
    return m_formula;
}

template <class Base, formula_variant Variant>
const core::setting_t& mdb_amorphous_by_formula_h<Base, Variant>::record_key() const {
    return m_formula;
}

// The density is read at the moment of the search, while reads follow the formula's revision
// alone.
template <class Base, formula_variant Variant>
record_t mdb_amorphous_by_formula_h<Base, Variant>::find_record() const {
    return this->m_mdb.make_formula_record(m_formula.get_string_value(), this->get_density());
}

template <class Base>
mdb_amorphous_by_mid_h<Base>* mdb_amorphous_by_mid_h<Base>::clone() const {
    return new mdb_amorphous_by_mid_h(*this);
}

template <class Base>
core::setting_t& mdb_amorphous_by_mid_h<Base>::record_key() {
    return m_material_id;
}

template <class Base>
const core::setting_t& mdb_amorphous_by_mid_h<Base>::record_key() const {
    return m_material_id;
}

template <class Base>
record_t mdb_amorphous_by_mid_h<Base>::find_record() const {
    return this->m_mdb.get_record(m_material_id.get_string_value());
}

template <class P>
using explicit_density_h = abc_mdb_amorphous_explicit_density_material_h<material_t, P>;
template <class P>
using record_density_h = abc_mdb_amorphous_record_density_material_h<material_t, P>;

// These match the extern declarations in the header and stand after the member definitions, which
// must be visible to be instantiated. A further base or parameter type needs a line in both
// places.
template class abc_mdb_amorphous_keyed_material_h<explicit_density_h<core::parameter_t>>;
template class abc_mdb_amorphous_keyed_material_h<explicit_density_h<core::functor_t<double>>>;
template class abc_mdb_amorphous_keyed_material_h<record_density_h<core::parameter_t>>;
template class abc_mdb_amorphous_keyed_material_h<record_density_h<core::functor_t<double>>>;
template class mdb_amorphous_by_formula_h<explicit_density_h<core::parameter_t>, formula_variant::density>;
template class mdb_amorphous_by_formula_h<explicit_density_h<core::parameter_t>, formula_variant::sld>;
template class mdb_amorphous_by_formula_h<explicit_density_h<core::functor_t<double>>, formula_variant::density>;
template class mdb_amorphous_by_formula_h<explicit_density_h<core::functor_t<double>>, formula_variant::sld>;
template class mdb_amorphous_by_mid_h<explicit_density_h<core::parameter_t>>;
template class mdb_amorphous_by_mid_h<explicit_density_h<core::functor_t<double>>>;
template class mdb_amorphous_by_mid_h<record_density_h<core::parameter_t>>;
template class mdb_amorphous_by_mid_h<record_density_h<core::functor_t<double>>>;

}  // namespace ulvane::scattering::material
