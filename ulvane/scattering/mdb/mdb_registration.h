#pragma once

namespace ulvane::scattering::mdb {

// The material-database family: the versions, names and factories of the records, scattering
// factors and element records, then the class versions of element_db_t, materials_db_t,
// element_t and unitcell_record_t. Repeating it changes nothing.
void register_mdb_classes();

// The database handler ("mdb_handler") and the version of mdb_t, which start-up registers with
// the scattering family. Repeating it changes nothing.
void register_mdb_handler_class();

}  // namespace ulvane::scattering::mdb
