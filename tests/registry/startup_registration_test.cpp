// Start-up registration: every built class under its registered name, in its family, once, with
// its class version; a repeated registration changes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/serialization/registered_names.h"
#include "support/archive_bytes.h"
#include "ulvane/core/data/datastack_t.h"
#include "ulvane/core/data/text_data_h.h"
#include "ulvane/core/entities/parameter_nodes.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/entities/value_h.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/abc_functor_h.h"
#include "ulvane/core/functor/elementary_nodes.h"
#include "ulvane/core/integration/abc_filon_f_h.h"
#include "ulvane/core/integration/abc_quad_f_h.h"
#include "ulvane/core/integration/abc_quad_p_h.h"
#include "ulvane/core/model/cost_t.h"
#include "ulvane/core/model/model_t.h"
#include "ulvane/core/model/modelstack_t.h"
#include "ulvane/core/optimizer/optimizer_t.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/handlers.h"
#include "ulvane/registry/startup_registration.h"
#include "ulvane/scattering/geometry/geometry_t.h"
#include "ulvane/scattering/layer/layer_t.h"
#include "ulvane/scattering/layer/layerstack_t.h"
#include "ulvane/scattering/layerinfo/layer_records.h"
#include "ulvane/scattering/material/material_t.h"
#include "ulvane/scattering/material/unitcell_h.h"
#include "ulvane/scattering/mdb/element_db_t.h"
#include "ulvane/scattering/mdb/element_t.h"
#include "ulvane/scattering/mdb/materials_db_t.h"
#include "ulvane/scattering/mdb/mdb_t.h"
#include "ulvane/scattering/mdb/mdbh_h.h"
#include "ulvane/scattering/multilayer/multilayer_t.h"
#include "ulvane/scattering/reftrans/abc_polreftrans_h.h"
#include "ulvane/scattering/reftrans/abc_reftrans_h.h"
#include "ulvane/scattering/roughness/roughness_t.h"
#include "ulvane/scattering/shape/shape_t.h"
#include "ulvane/scattering/source/source_t.h"
#include "ulvane/scattering/strfac/lattice_h.h"

namespace test_versions {

// A class with a version of its own, registered like any family row.
struct versioned {};

}  // namespace test_versions

namespace ulvane::core::serialization {
// These rows give the class its name and its version, and the last test relies on both. Version 7
// differs from the 0 and 1 that the other classes here have, so it cannot be mistaken for either.
ULVANE_REGISTERED_NAME_ROW(test_versions::versioned, "test_versioned_handler")
ULVANE_CLASS_VERSION_ROW(test_versions::versioned, 7)
}  // namespace ulvane::core::serialization

namespace {

namespace se = ulvane::core::serialization;
namespace reg = ulvane::registry;
using ulvane::core::parameter_t;
using ulvane::core::setting_t;
using ulvane::core::variable_t;
using F = ulvane::core::functor_t<double>;
using CF = ulvane::core::functor_t<std::complex<double>>;
using BF = ulvane::core::functor_t<bool>;
// The workspace size 1000 is part of the type. Another number would name a different class with a
// different hash, and the lookup in the version map would miss.
template <class T, class Omega>
using filon_base =
    ulvane::core::integration::abc_filon_f_h<T, Omega, ulvane::core::integration::integration_workspace_t<1000>>;

// Gives cereal's process-wide map from type hash to class version. It must be returned by
// reference, since from_empty swaps the contents and other tests compare them in place.
std::unordered_map<std::size_t, std::uint32_t>& versions() {
    return cereal::detail::StaticObject<cereal::detail::Versions>::getInstance().mapping;
}

// Runs `body` with an empty registry and an empty version map, then puts the process-wide ones
// back as they were.
template <class Body>
void from_empty(Body&& body) {
    // Both maps are emptied together because a registration fills both; clearing one alone would
    // leave versions without classes or the reverse. A failed ASSERT in the body by default
    // returns only from the body, so the lines after the call still restore the maps.
    Handlers registry = std::exchange(se::handlers(), Handlers{});
    auto saved_versions = std::exchange(versions(), {});
    body();
    se::handlers() = std::move(registry);
    versions() = std::move(saved_versions);
}

// Returns copies of the names, so a snapshot taken before a registration stays as it was while the
// registry grows.
std::unordered_set<std::string> names_in(const Handlers& registry) {
    std::unordered_set<std::string> names;
    for (const auto& entry : registry.nameToHash) names.insert(entry.first);
    return names;
}

// The number of classes of each family that are built today.
const std::unordered_map<int, std::size_t> built_per_family{
    {1, 9}, {2, 11}, {3, 49}, {4, 1}, {5, 139}, {6, 48}, {7, 107}, {8, 12}, {9, 94}, {10, 19}, {11, 7}, {12, 70},
};

// The twelve sizes add up to 566, so a set of 566 names also proves that no name occurs twice,
// within one family or across two.
TEST(startup_registration, the_list_holds_566_distinct_names_in_twelve_families) {
    const std::vector<std::size_t> expected{9, 11, 49, 1, 139, 48, 107, 12, 94, 19, 7, 70};
    std::unordered_set<std::string_view> all;
    for (std::size_t i = 0; i < registered_names::families.size(); ++i) {
        // Counts are matched by position, so the entries of expected must follow the order of the
        // families in the list.
        EXPECT_EQ(registered_names::families[i].names.size(), expected[i]) << registered_names::families[i].title;
        all.insert(registered_names::families[i].names.begin(), registered_names::families[i].names.end());
    }
    EXPECT_EQ(all.size(), 566u);
}

TEST(startup_registration, families_come_in_their_fixed_order) {
    const auto families = reg::startup_families();
    // The comparison is strict and is_sorted accepts equal neighbours, so a family may have
    // several rows as long as they stand next to each other.
    EXPECT_TRUE(std::is_sorted(families.begin(), families.end(),
                               [](const auto& a, const auto& b) { return a.family < b.family; }));
    EXPECT_EQ(families.front().family, 1);
    EXPECT_EQ(families.back().family, 12);
}

TEST(startup_registration, each_family_registers_names_of_its_own_list) {
    // Starting from an empty registry matters: with the classes already registered, no name would
    // count as new and the totals would stay at zero.
    from_empty([] {
        std::unordered_map<int, std::size_t> per_family;
        for (const reg::startup_family_t& family : reg::startup_families()) {
            // Taken anew for each row, so that only the names this row adds are charged to its
            // family.
            const auto before = names_in(se::handlers());
            family.register_classes();
            // Families are numbered from 1 and the lists from 0, so family 12 reads at(11). A
            // number outside the list throws instead of reading past its end.
            const auto& list = registered_names::families.at(family.family - 1);
            for (const std::string& name : names_in(se::handlers())) {
                // A name that an earlier row already registered is not counted again, so a name
                // claimed by two rows leaves the second family's total short.
                if (before.contains(name)) continue;
                ++per_family[family.family];
                EXPECT_NE(std::find(list.names.begin(), list.names.end(), name), list.names.end())
                    << '"' << name << "\" is not a name of the family " << list.title;
            }
        }
        // Comparing whole maps also catches a family that registered nothing: its key is then
        // missing, which differs from any count.
        EXPECT_EQ(per_family, built_per_family);
    });
}

// Row by row, the names each row adds are the next ones of its family's list: the rows of a
// family split over several folders keep the list's order.
TEST(startup_registration, rows_register_their_family_in_list_order) {
    from_empty([] {
        // Holds, for each family, how many names of its list have been used up by the rows seen so
        // far. A family absent from the map starts at 0.
        std::unordered_map<int, std::size_t> next;
        for (const reg::startup_family_t& family : reg::startup_families()) {
            const auto before = names_in(se::handlers());
            family.register_classes();
            std::unordered_set<std::string> added;
            for (const std::string& name : names_in(se::handlers()))
                if (!before.contains(name)) added.insert(name);
            const auto& list = registered_names::families.at(family.family - 1).names;
            // A reference, so the advance at the end of the loop is kept for the family's next
            // row.
            std::size_t& at = next[family.family];
            // Has to come before the slice is read, because the loop below indexes the list
            // without a bounds check.
            ASSERT_LE(at + added.size(), list.size()) << "family " << family.family;
            std::unordered_set<std::string> expected;
            // Takes the next block of the list, as long as the number of names just added. If a
            // family's first row adds 5 names and its second adds 7, the first must match
            // positions 0 to 4 and the second 5 to 11.
            for (std::size_t i = at; i < at + added.size(); ++i) expected.emplace(list[i]);
            // Both sides are sets, so the order of names inside one row is not checked, only that
            // the row covers exactly this block.
            EXPECT_EQ(added, expected) << "family " << family.family << ", names from " << at;
            at += added.size();
        }
    });
}

// The four maps agree on the class registered as `name`, and its factory makes one of it.
void expect_entry_of_its_class(const Handlers& registry, const std::string& name) {
    // The hash found under the name is the key for the other lookups; at throws when an entry is
    // absent, so a hole in one of the maps fails the test.
    const std::size_t hash = registry.nameToHash.at(name);
    EXPECT_EQ(registry.hashToName.at(hash), name);
    // The factory returns an untyped pointer to a new object, which this function owns and deletes
    // on either path.
    void* object = registry.hashToFactory.at(hash)();
    ASSERT_NE(object, nullptr) << name;
    // The variable class is handled apart from the event_dispatcher_i objects: a void pointer may
    // only be cast back to the type it came from, so the common cast further down must not be
    // reached for it.
    if (name == "variable") {
        EXPECT_EQ(hash, se::type_hash<variable_t>());
        EXPECT_EQ(registry.typeNameToName.at(typeid(variable_t).name()), name);
        delete static_cast<variable_t*>(object);
        return;
    }
    auto* created = static_cast<ulvane::core::entities::event_dispatcher_i*>(object);
    // typeid on a dereferenced polymorphic pointer gives the class of the actual object. This
    // catches a factory that makes a different class from the one registered under the name.
    EXPECT_EQ(std::type_index(typeid(*created)).hash_code(), hash) << name;
    EXPECT_EQ(registry.typeNameToName.at(typeid(*created).name()), name);
    // Deletes through the base type, which relies on event_dispatcher_i having a virtual
    // destructor.
    delete created;
}

TEST(startup_registration, every_entry_leads_back_to_its_class_and_its_factory_makes_one) {
    const Handlers& registry = se::handlers();
    // Equal sizes rule out two names for one class: hashToName keeps one name per hash and would
    // then be smaller than nameToHash.
    ASSERT_EQ(registry.hashToName.size(), registry.nameToHash.size());
    ASSERT_EQ(registry.hashToFactory.size(), registry.nameToHash.size());
    for (const auto& family : registered_names::families)
        for (std::string_view listed : family.names) {
            // The registry's keys are std::string, so the listed view is copied before the lookup.
            // Listed names that are not registered are passed over here; the per-family counts
            // cover those.
            const std::string name(listed);
            if (registry.nameToHash.contains(name)) expect_entry_of_its_class(registry, name);
        }
}

// Rows whose class is easy to get wrong: (class, registered name).
template <class T>
void expect_registered_as(const char* name) {
    const Handlers& registry = se::handlers();
    // Checked first so that an unknown name is reported by its text instead of by an exception
    // from at. The assertion leaves only this helper, and the caller's remaining pairs are still
    // tried.
    ASSERT_TRUE(registry.nameToHash.contains(name)) << name;
    EXPECT_EQ(registry.nameToHash.at(name), se::type_hash<T>()) << name;
    EXPECT_EQ(registry.hashToName.at(se::type_hash<T>()), name);
}

TEST(startup_registration, telling_names_denote_their_classes) {
    namespace en = ulvane::core::entities;
    namespace fn = ulvane::core::functor;
    namespace sc = ulvane::scattering;
    expect_registered_as<en::setting_h<setting_t, double>>("setting_handler_double");
    expect_registered_as<en::value_h<parameter_t>>("value_handler");
    expect_registered_as<en::acosh_parameter_h<parameter_t>>("acosh_parameter_h");
    expect_registered_as<variable_t>("variable");
    // The same template is registered under two names, told apart only by its arguments. Swapping
    // the real and the complex class would pass the tests that look at names alone, but not this
    // pair.
    expect_registered_as<fn::sin_functor_h<F, F>>("sin_functor_handler");
    expect_registered_as<fn::sin_functor_h<CF, CF>>("sin_cplx_functor_handler");
    // Here the second argument decides: parameter_t gives the plain unit cell and a real functor
    // gives the gradient one.
    expect_registered_as<sc::material::unitcell_h<sc::unitcell_t, parameter_t>>("unitcell_handler");
    expect_registered_as<sc::material::unitcell_h<sc::unitcell_t, F>>("gradient_unitcell_handler");
    expect_registered_as<sc::mdb::mdbh_h<sc::mdb_t>>("mdb_handler");
}

TEST(startup_registration, names_are_looked_up_exactly) {
    const Handlers& registry = se::handlers();
    // The near misses include a longer ending, a capital letter, a trailing space and bare class
    // names such as value_h. A lookup that trimmed, ignored case or matched prefixes would find
    // some of them.
    for (const char* near_miss : {"acosh_parameter_handler", "Setting_handler_double", "variable ", "value_h",
                                  "sin_functor_h", "descrete_lattice_1d_handler"})
        EXPECT_FALSE(registry.nameToHash.contains(near_miss)) << near_miss;
}

TEST(startup_registration, a_second_registration_changes_no_map) {
    // This must be a copy. A reference would see the second registration too, and the comparisons
    // would set the registry against itself.
    const Handlers before = se::handlers();
    const auto versions_before = versions();
    reg::register_startup_classes();
    const Handlers& after = se::handlers();
    EXPECT_EQ(after.nameToHash, before.nameToHash);
    EXPECT_EQ(after.hashToName, before.hashToName);
    EXPECT_EQ(after.typeNameToName, before.typeNameToName);
    ASSERT_EQ(after.hashToFactory.size(), before.hashToFactory.size());
    // The factories are compared by key only. With equal sizes, finding each old key again means
    // that the two key sets are the same.
    for (const auto& entry : before.hashToFactory) EXPECT_TRUE(after.hashToFactory.contains(entry.first));
    EXPECT_EQ(versions(), versions_before);
}

TEST(startup_registration, every_class_and_the_handles_and_value_types_have_version_0) {
    namespace sc = ulvane::scattering;
    // Types that carry a version without having a registered name, mostly handles, base classes
    // and database records. A new entry belongs here only if its type is not registered under a
    // name.
    const std::vector<std::size_t> version_only{
        se::type_hash<setting_t>(),
        se::type_hash<ulvane::core::constraint_t>(),
        se::type_hash<parameter_t>(),
        se::type_hash<F>(),
        se::type_hash<CF>(),
        se::type_hash<BF>(),
        se::type_hash<ulvane::core::functor::abc_functor_h<F>>(),
        se::type_hash<ulvane::core::integration::abc_quad_f_h<F>>(),
        se::type_hash<ulvane::core::integration::abc_quad_f_h<CF>>(),
        se::type_hash<ulvane::core::integration::abc_quad_p_h<parameter_t>>(),
        se::type_hash<filon_base<F, parameter_t>>(),
        se::type_hash<filon_base<F, F>>(),
        se::type_hash<filon_base<CF, parameter_t>>(),
        se::type_hash<sc::mdb::element_db_t>(),
        se::type_hash<sc::mdb::materials_db_t>(),
        se::type_hash<sc::mdb::element_t>(),
        se::type_hash<sc::mdb::unitcell_record_t>(),
        se::type_hash<sc::source_t>(),
        se::type_hash<sc::material_t>(),
        se::type_hash<sc::mdb_t>(),
        se::type_hash<sc::geometry_t>(),
        se::type_hash<sc::shape_t>(),
        se::type_hash<ulvane::core::data_t>(),
        se::type_hash<ulvane::core::datastack_t>(),
        se::type_hash<ulvane::core::model_t>(),
        se::type_hash<ulvane::core::cost_t>(),
        se::type_hash<ulvane::core::modelstack_t>(),
        se::type_hash<ulvane::core::optimizer_t>(),
        se::type_hash<sc::multilayer_t>(),
        se::type_hash<sc::layerstack_t>(),
        se::type_hash<sc::layer_t>(),
        se::type_hash<sc::roughness_t>(),
        se::type_hash<sc::reftrans::abc_reftrans_h<CF, sc::reflectivity::layerinfo_matrix_t>>(),
        se::type_hash<sc::reftrans::abc_polreftrans_h<CF, sc::reflectivity::magnetic_layerinfo_t>>(),
    };
    using DF = ulvane::core::functor_t<double>;
    // The registered classes whose version is 1. When the version of a class changes, its
    // expectation has to be changed here too.
    const std::vector<std::size_t> version_1{
        se::type_hash<sc::strfac::continuous_lattice_1d_h<DF>>(),
        se::type_hash<sc::strfac::continuous_lattice_2d_h<DF>>(),
        se::type_hash<sc::strfac::descrete_lattice1d_h<DF>>(),
        se::type_hash<sc::strfac::descrete_lattice2d_h<DF>>(),
        se::type_hash<ulvane::core::data::text_data_h<ulvane::core::data_t>>(),
    };
    // Begins with an empty version map, so entries left by other tests or by earlier archive use
    // cannot hide a missing version or show up as extra ones.
    from_empty([&] {
        reg::register_startup_classes();
        std::unordered_map<std::size_t, std::uint32_t> expected;
        // The registered classes come from the registry itself, so a newly registered class is
        // expected at version 0 without any edit to this test.
        for (const auto& entry : se::handlers().hashToName) expected.emplace(entry.first, 0);
        // emplace reports false when the hash is already present, so this also checks that the
        // list has no duplicates and shares no type with the registered classes.
        for (std::size_t hash : version_only) EXPECT_TRUE(expected.emplace(hash, 0).second);
        // Overwrites the 0 set above, so it has to follow that loop. Using at instead of the index
        // operator demands that the class is registered and does not quietly add it.
        for (std::size_t hash : version_1) expected.at(hash) = 1;
        // Equality works in both directions: a type with an unexpected version fails just like one
        // whose version is missing.
        EXPECT_EQ(versions(), expected);
    });
}

TEST(startup_registration, a_class_of_the_exception_table_is_registered_and_written_with_its_version) {
    EXPECT_EQ((se::class_version_of<ulvane::core::data::text_data_h<ulvane::core::data_t>>::value), 1u);
    from_empty([] {
        ULVANE_REGISTER_CLASS_ROW(test_versions::versioned, "test_versioned_handler")
        const char* name = cereal::detail::Handler<test_versions::versioned>::registerHandler();
        // Both sides are character pointers, so this compares addresses and not text: the second
        // call must return the very same name pointer.
        EXPECT_EQ(cereal::detail::Handler<test_versions::versioned>::registerHandler(), name);
        // The count is exact because from_empty cleared the registry; it shows that two calls left
        // a single entry.
        EXPECT_EQ(se::handlers().nameToHash.size(), 1u);
        const std::size_t hash = se::type_hash<test_versions::versioned>();
        EXPECT_EQ(versions().at(hash), 7u);
        // The version is asked for twice, and the 0 passed in gives way to the registered 7 both
        // times.
        const std::string bytes = archive_bytes::write([&](se::output_archive_t& ar) {
            EXPECT_EQ(ar.class_version(hash, 0), 7u);
            EXPECT_EQ(ar.class_version(hash, 0), 7u);
        });
        // Two requests leave just one 32-bit 7 in the output, so the archive writes a class
        // version at its first use and only returns it afterwards. A reader has to expect it once
        // per class, not once per object.
        EXPECT_EQ(archive_bytes::bytes(bytes), archive_bytes::u32(7));
    });
}

}  // namespace
