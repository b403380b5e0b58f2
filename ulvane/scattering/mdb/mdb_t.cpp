/*
 * Forwards record requests on the database handle to its implementation, checking first that there
 * is one. Lookup by name passes the amorphous kind, so a name that only a crystal record has is
 * not found through the handle.
 */
#include "ulvane/scattering/mdb/mdb_t.h"

#include "ulvane/core/entities/handle_definitions.h"

namespace ulvane::scattering {

mdb_impl_exc::mdb_impl_exc() : ulvane_exc("material database has not been initialized") {}

namespace {

// Copies just the ulvane_exc part into the thrown object, so a handler for mdb_impl_exc does not
// match; catch ulvane_exc.
[[noreturn]] void throw_uninitialized() { throw ulvane_exc(mdb_impl_exc()); }

}  // namespace

record_t mdb_t::get_record(const std::string& name) const {
    if (!m_impl) throw_uninitialized();
    return m_impl->get_record(name, mdb::amorphous_record_kind);
}

record_t mdb_t::make_formula_record(const std::string& formula, double density) const {
    if (!m_impl) throw_uninitialized();
    return m_impl->make_formula_record(formula, density);
}

}  // namespace ulvane::scattering

ULVANE_HANDLE_DEFINITIONS(ulvane::scattering::mdb_t, ulvane::scattering::mdb::abc_mdbi_h, ENTITY, ALLOW, save_mdb_t,
                          load_mdb_t)
