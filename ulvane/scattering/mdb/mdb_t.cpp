#include "ulvane/scattering/mdb/mdb_t.h"

#include "ulvane/core/entities/entity_t_impl.h"
#include "ulvane/core/serialization/handle_record.h"

template class ulvane::core::event_dispatcher_t<ulvane::scattering::mdb::abc_mdbi_h, std::shared_ptr>;
template class ulvane::core::entity_t<ulvane::scattering::mdb::abc_mdbi_h>;

namespace ulvane::scattering {

mdb_impl_exc::mdb_impl_exc() : ulvane_exc("material database has not been initialized") {}

namespace {

[[noreturn]] void throw_uninitialized() { throw ulvane_exc(mdb_impl_exc()); }

}  // namespace

mdb_t* mdb_t::clone() const { return new mdb_t(core::deep_copy, *this); }

record_t mdb_t::get_record(const std::string& name) const {
    if (!m_impl) throw_uninitialized();
    return m_impl->get_record(name, mdb::amorphous_record_kind);
}

record_t mdb_t::make_formula_record(const std::string& formula, double density) const {
    if (!m_impl) throw_uninitialized();
    return m_impl->make_formula_record(formula, density);
}

}  // namespace ulvane::scattering

namespace ulvane::core::serialization {

void save_mdb_t(output_archive_t& ar, const scattering::mdb_t& database) { save_handle(ar, database); }
void load_mdb_t(input_archive_t& ar, scattering::mdb_t& database) { load_entity_handle(ar, database); }

}  // namespace ulvane::core::serialization
