// The handle conversion table: handles stored in, written from, read into and reached through a
// std::any by the row of their type.
#include <gtest/gtest.h>

#include <any>
#include <complex>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "support/archive_bytes.h"
#include "ulvane/core/data/data_t.h"
#include "ulvane/core/data/datastack_t.h"
#include "ulvane/core/entities/constraint_t.h"
#include "ulvane/core/entities/parameter_h.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/model/cost_t.h"
#include "ulvane/core/model/model_t.h"
#include "ulvane/core/model/modelstack_t.h"
#include "ulvane/core/model/regressor_t.h"
#include "ulvane/core/optimizer/optimizer_t.h"
#include "ulvane/registry/any_converters.h"
#include "ulvane/registry/startup_registration.h"
#include "ulvane/scattering/geometry/geometry_t.h"
#include "ulvane/scattering/layer/layer_t.h"
#include "ulvane/scattering/layer/layerstack_t.h"
#include "ulvane/scattering/material/material_t.h"
#include "ulvane/scattering/material/unitcell_t.h"
#include "ulvane/scattering/mdb/mdb_t.h"
#include "ulvane/scattering/multilayer/multilayer_t.h"
#include "ulvane/scattering/roughness/roughness_t.h"
#include "ulvane/scattering/shape/shape_t.h"
#include "ulvane/scattering/source/source_t.h"

namespace {

namespace se = ulvane::core::serialization;
namespace reg = ulvane::registry;
using ulvane::core::parameter_t;

// Compares the type_info objects by value, so it finds the row even when the same type has more
// than one type_info address. The result refers into the table and is not a copy.
const reg::any_converter_t& row_of(const std::type_info& type) {
    for (const auto& row : reg::any_converters())
        if (*row.type == type) return row;
    // A type without a row ends the calling test with an exception naming it, so the callers use
    // the result unchecked.
    throw std::runtime_error(std::string("no row for ") + type.name());
}

// Each call builds a new handler and hands its ownership to the handle, so two parameters made
// here share nothing but the name p.
parameter_t free_parameter(double value) {
    return parameter_t::make_from_handler(
        std::make_unique<ulvane::core::entities::parameter_h<parameter_t>>("p", value));
}

class any_converters_test : public ::testing::Test {
protected:
    // GoogleTest runs this once before the first test of the fixture, not before each one.
    static void SetUpTestSuite() { reg::register_startup_classes(); }
};

TEST_F(any_converters_test, rows_are_the_handle_types_in_table_order_each_with_its_hash) {
    namespace sc = ulvane::scattering;
    // The comparison is by position: adding, dropping or moving a row in the table fails until
    // this list is changed in the same way.
    const std::vector<std::type_index> expected{
        typeid(parameter_t),
        typeid(ulvane::core::constraint_t),
        typeid(ulvane::core::functor_t<double>),
        typeid(ulvane::core::functor_t<std::complex<double>>),
        typeid(ulvane::core::functor_t<bool>),
        typeid(ulvane::core::data_t),
        typeid(ulvane::core::datastack_t),
        typeid(ulvane::core::model_t),
        typeid(ulvane::core::modelstack_t),
        typeid(ulvane::core::optimizer_t),
        typeid(ulvane::core::regressor_t),
        typeid(ulvane::core::cost_t),
        typeid(sc::source_t),
        typeid(sc::material_t),
        typeid(sc::layer_t),
        typeid(sc::multilayer_t),
        typeid(sc::layerstack_t),
        typeid(sc::roughness_t),
        typeid(sc::shape_t),
        typeid(sc::geometry_t),
        typeid(sc::unitcell_t),
        typeid(sc::mdb_t),
    };
    // type_index is the copyable, comparable wrapper of type_info, which itself cannot be stored
    // in a vector.
    std::vector<std::type_index> types;
    for (const auto& row : reg::any_converters()) {
        types.emplace_back(*row.type);
        // Checked against the row's own type, so a hash copied from a neighbouring row fails even
        // when the order of types is right.
        EXPECT_EQ(row.hash, row.type->hash_code());
    }
    EXPECT_EQ(types, expected);
}

TEST_F(any_converters_test, to_any_then_get_from_any_shares_the_implementation) {
    const auto& row = row_of(typeid(parameter_t));
    const parameter_t p = free_parameter(1.5);
    // Starting from a string shows that to_any replaces a held value of an unrelated type.
    std::any value = std::string("replaced");
    row.to_any(&p, &value);
    // The row hands back an untyped pointer; the cast is right only because the row was looked up
    // for parameter_t.
    auto* held = static_cast<parameter_t*>(row.get_from_any(&value));
    EXPECT_EQ(held->getp(), p.getp());
    // The const of p covers the handle, not the implementation, so a rename made through the
    // stored handle shows up in p.
    held->getp()->set_name("renamed");
    EXPECT_EQ(p.getp()->get_name(), "renamed");
}

TEST_F(any_converters_test, save_any_writes_the_handle_record_and_load_any_reads_it_into_any_value) {
    const auto& row = row_of(typeid(parameter_t));
    const parameter_t p = free_parameter(2.5);
    const std::any value = p;
    // Writing the same parameter without the table gives the reference bytes; equality means that
    // save_any adds no type tag or wrapper of its own.
    const std::string direct = archive_bytes::write([&](auto& ar) { se::save_parameter_t(ar, p); });
    const std::string through = archive_bytes::write([&](auto& ar) { row.save_any(ar, &value); });
    EXPECT_EQ(archive_bytes::hex(through), archive_bytes::hex(direct));

    // The target holds a different handle type beforehand, so load_any has to change the type
    // inside the any as well as its value.
    std::any target = ulvane::core::functor_t<double>();
    archive_bytes::read(through, [&](auto& ar) { row.load_any(ar, &target); });
    // The pointer form of any_cast yields null on a type mismatch instead of throwing, which lets
    // the assertion report it.
    const auto* loaded = std::any_cast<parameter_t>(&target);
    ASSERT_NE(loaded, nullptr);
    ASSERT_FALSE(loaded->empty());
    EXPECT_EQ(loaded->getp()->get_value(), 2.5);
    // Loading builds a separate implementation, unlike to_any, which shares the one it is given.
    EXPECT_NE(loaded->getp(), p.getp());
}

TEST_F(any_converters_test, a_value_of_another_type_or_none_is_a_bad_any_cast_and_writes_nothing) {
    const auto& row = row_of(typeid(ulvane::scattering::material_t));
    std::any other = parameter_t();
    std::any shape = ulvane::scattering::shape_t();
    std::any empty;
    // Covers two other handle types, an any without a value and a null pointer. The cast on
    // nullptr is needed because the braced list must deduce a single element type.
    for (std::any* value : {&other, &shape, &empty, static_cast<std::any*>(nullptr)}) {
        // The exception is caught inside the writer, so write still returns what was produced up
        // to the throw. An empty result proves that the type is checked before the first byte goes
        // out.
        const std::string bytes =
            archive_bytes::write([&](auto& ar) { EXPECT_THROW(row.save_any(ar, value), std::bad_any_cast); });
        EXPECT_TRUE(bytes.empty());
        EXPECT_THROW(row.get_from_any(value), std::bad_any_cast);
    }
}

}  // namespace
