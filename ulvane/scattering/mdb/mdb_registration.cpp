#include "ulvane/scattering/mdb/mdb_registration.h"

#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"
#include "ulvane/scattering/mdb/cromermann_h.h"
#include "ulvane/scattering/mdb/element_db_t.h"
#include "ulvane/scattering/mdb/element_info_h.h"
#include "ulvane/scattering/mdb/materials_db_t.h"
#include "ulvane/scattering/mdb/mdbh_h.h"
#include "ulvane/scattering/mdb/nsf_const_h.h"
#include "ulvane/scattering/mdb/record_h.h"
#include "ulvane/scattering/mdb/tabulated_sf_h.h"

namespace ulvane::scattering::mdb {

namespace {

using amorphous_record_handler = amorphous_record_h<record_t>;
using crystal_record_handler = crystal_record_h<record_t>;
using xsf_handler = xsf_h<sf_t>;
using nsf_handler = nsf_h<sf_t>;
using nsf_const_handler = nsf_const_h<sf_t>;
using cromermann_handler = cromermann_h<sfq_t>;
using element_info_handler = element_info_h<element_info_t>;
using mdb_handler = mdbh_h<mdb_t>;

}  // namespace

}  // namespace ulvane::scattering::mdb

// The registered classes of the family in their registration order, with their names.
#define ULVANE_MDB_CLASSES(X)                             \
    X(amorphous_record_handler, "amorphous_record_handler") \
    X(crystal_record_handler, "crystal_record_handler")     \
    X(xsf_handler, "xsf_handler")                           \
    X(nsf_handler, "nsf_handler")                           \
    X(nsf_const_handler, "nsf_const_handler")               \
    X(cromermann_handler, "cromermann_handler")             \
    X(element_info_handler, "element_info_handler")

#define ULVANE_REGISTERED_NAME(type, name)                                                    \
    template <>                                                                               \
    struct ulvane::core::serialization::registered_name<ulvane::scattering::mdb::type> { \
        static constexpr const char* value = name;                                            \
    };
ULVANE_MDB_CLASSES(ULVANE_REGISTERED_NAME)
ULVANE_REGISTERED_NAME(mdb_handler, "mdb_handler")
#undef ULVANE_REGISTERED_NAME

namespace ulvane::scattering::mdb {

namespace {

template <class T>
void register_versioned_class() {
    core::serialization::register_class_version(core::serialization::type_hash<T>(), 0);
    cereal::detail::Handler<T>::registerHandler();
}

}  // namespace

void register_mdb_classes() {
    using core::serialization::register_class_version;
    using core::serialization::type_hash;
    register_class_version(type_hash<element_db_t>(), 0);
    register_class_version(type_hash<materials_db_t>(), 0);
    register_class_version(type_hash<element_t>(), 0);
    register_class_version(type_hash<unitcell_record_t>(), 0);
#define ULVANE_REGISTER_MDB_CLASS(type, name) register_versioned_class<type>();
    ULVANE_MDB_CLASSES(ULVANE_REGISTER_MDB_CLASS)
#undef ULVANE_REGISTER_MDB_CLASS
}

void register_mdb_handler_class() {
    register_versioned_class<mdb_handler>();
    core::serialization::register_class_version(core::serialization::type_hash<mdb_t>(), 0);
}

}  // namespace ulvane::scattering::mdb

#undef ULVANE_MDB_CLASSES
