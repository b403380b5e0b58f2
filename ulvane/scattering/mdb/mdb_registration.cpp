#include "ulvane/scattering/mdb/mdb_registration.h"

#include "ulvane/core/serialization/handlers.h"
#include "ulvane/scattering/mdb/cromermann_h.h"
#include "ulvane/scattering/mdb/element_db_t.h"
#include "ulvane/scattering/mdb/element_info_h.h"
#include "ulvane/scattering/mdb/materials_db_t.h"
#include "ulvane/scattering/mdb/mdbh_h.h"
#include "ulvane/scattering/mdb/nsf_const_h.h"
#include "ulvane/scattering/mdb/record_h.h"
#include "ulvane/scattering/mdb/tabulated_sf_h.h"

// The registered classes of the family in their registration order, with their names.
#define ULVANE_MDB_CLASSES(X)                                                                \
    X(scattering::mdb::amorphous_record_h<scattering::record_t>, "amorphous_record_handler") \
    X(scattering::mdb::crystal_record_h<scattering::record_t>, "crystal_record_handler")     \
    X(scattering::mdb::xsf_h<scattering::sf_t>, "xsf_handler")                               \
    X(scattering::mdb::nsf_h<scattering::sf_t>, "nsf_handler")                               \
    X(scattering::mdb::nsf_const_h<scattering::sf_t>, "nsf_const_handler")                   \
    X(scattering::mdb::cromermann_h<scattering::sfq_t>, "cromermann_handler")                \
    X(scattering::mdb::element_info_h<scattering::mdb::element_info_t>, "element_info_handler")

// The databases and element records, which have a class version but no registry entry.
#define ULVANE_MDB_VERSIONED(Y)        \
    Y(scattering::mdb::element_db_t)   \
    Y(scattering::mdb::materials_db_t) \
    Y(scattering::mdb::element_t)      \
    Y(scattering::mdb::unitcell_record_t)

// The database handler, which start-up registers with the scattering family, and its handle.
#define ULVANE_MDB_HANDLER_CLASSES(X) X(scattering::mdb::mdbh_h<scattering::mdb_t>, "mdb_handler")
#define ULVANE_MDB_HANDLER_VERSIONED(Y) Y(scattering::mdb_t)

ULVANE_CLASS_FAMILY(ulvane::scattering::mdb::register_mdb_classes, ULVANE_MDB_CLASSES, ULVANE_MDB_VERSIONED)
ULVANE_CLASS_FAMILY(ulvane::scattering::mdb::register_mdb_handler_class, ULVANE_MDB_HANDLER_CLASSES,
                    ULVANE_MDB_HANDLER_VERSIONED)

#undef ULVANE_MDB_CLASSES
#undef ULVANE_MDB_VERSIONED
#undef ULVANE_MDB_HANDLER_CLASSES
#undef ULVANE_MDB_HANDLER_VERSIONED
