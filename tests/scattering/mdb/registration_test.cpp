/*
 * Checks that the database classes are entered in the serialization registry, under the names that
 * archives store, and that the registered factories build usable empty objects. Each class is
 * followed from name to type hash and back, then through its factory to the dynamic type and
 * version. The registry is shared by the whole process, so registration has to tolerate being
 * repeated by other tests.
 */
#include "ulvane/scattering/mdb/mdb_registration.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

#include "support/archive_bytes.h"
#include "support/dynamic_type.h"
#include "ulvane/core/entities/named_pointer.h"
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

namespace {

using namespace ulvane::scattering;
using namespace ulvane::scattering::mdb;
namespace sz = ulvane::core::serialization;

template <class T>
void expect_registered(const std::string& name) {
    const Handlers& registry = sz::handlers();
    // Stops this helper when the name is missing, since the at() calls below would throw.
    ASSERT_TRUE(registry.nameToHash.contains(name)) << name;
    EXPECT_EQ(registry.nameToHash.at(name), sz::type_hash<T>()) << name;
    EXPECT_EQ(registry.hashToName.at(sz::type_hash<T>()), name);
    std::size_t hash = 0;
    // Besides returning the object, the call fills in hash, which the version lookup below depends
    // on.
    const auto created = sz::create_registered(name, hash);
    EXPECT_EQ(ulvane::test::dynamic_type(created), typeid(T)) << name;
    // Registered with version 0: a lookup with another default finds it.
    EXPECT_EQ(sz::registered_version(hash, 7), 0u) << name;
}

TEST(mdb_registration, names_factories_and_versions) {
    register_mdb_classes();
    register_mdb_handler_class();
    const Handlers& registry = sz::handlers();
    // Counted after a first registration, because earlier tests in the same process may have added
    // entries. The second round must then add nothing.
    const auto entries = registry.nameToHash.size();
    register_mdb_classes();
    register_mdb_handler_class();
    EXPECT_EQ(registry.nameToHash.size(), entries);

    expect_registered<amorphous_record_h<record_t>>("amorphous_record_handler");
    expect_registered<crystal_record_h<record_t>>("crystal_record_handler");
    expect_registered<xsf_h<sf_t>>("xsf_handler");
    expect_registered<nsf_h<sf_t>>("nsf_handler");
    expect_registered<nsf_const_h<sf_t>>("nsf_const_handler");
    expect_registered<cromermann_h<sfq_t>>("cromermann_handler");
    expect_registered<element_info_h<element_info_t>>("element_info_handler");
    expect_registered<mdbh_h<mdb_t>>("mdb_handler");
    // These types are checked for a version only, not for a name or factory. The default 7 would
    // come back if no version were registered.
    EXPECT_EQ(sz::registered_version(sz::type_hash<element_db_t>(), 7), 0u);
    EXPECT_EQ(sz::registered_version(sz::type_hash<materials_db_t>(), 7), 0u);
    EXPECT_EQ(sz::registered_version(sz::type_hash<element_t>(), 7), 0u);
    EXPECT_EQ(sz::registered_version(sz::type_hash<unitcell_record_t>(), 7), 0u);
    EXPECT_EQ(sz::registered_version(sz::type_hash<mdb_t>(), 7), 0u);
}

TEST(mdb_registration, default_instances_are_empty) {
    register_mdb_handler_class();
    std::size_t hash = 0;
    const std::unique_ptr<ulvane::core::entities::event_dispatcher_i> created =
        sz::create_registered("mdb_handler", hash);
    // The factory returns the common base class. Casting to a reference throws std::bad_cast if
    // the object is no database.
    const auto& database = dynamic_cast<const abc_mdbi_h&>(*created);
    EXPECT_TRUE(database.get_amorphous_names().empty());
    EXPECT_THROW(database.get_element("Fe"), std::out_of_range);
    using namespace archive_bytes;
    // An empty database body is two 64-bit zeros. Calling save directly leaves out the class id
    // and name that a handle such as record_t writes first.
    EXPECT_EQ(hex(write([&](sz::output_archive_t& ar) { database.save(ar, 0); })),
              hex(as_string(cat({u64(0), u64(0)}))));

    const element_info_h<element_info_t> element;
    EXPECT_EQ(element.get_name(), "");
    EXPECT_EQ(element.get_atomic_number(), 0);
    EXPECT_TRUE(element.get_xray_factor().empty());
    // An element without isotopes answers with an empty factor handle and does not throw; the
    // error comes when such a handle is evaluated.
    EXPECT_TRUE(element.get_isotope_factor(0).empty());
}

}  // namespace
