/*
 * Checks material records from the single element entry up to the saved bytes. Entries reject bad
 * repeats and occupations when constructed, and records wrap them together with a name, a density
 * and, for crystals, a unit cell. The archive tests write records through the record_t handle,
 * compare the stream with a layout assembled by hand, and load it back in the same order. Classes
 * must be registered before that, since the stream names the concrete record class.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/archive_bytes.h"
#include "support/element_database.h"
#include "support/error_of.h"
#include "ulvane/scattering/mdb/element_t.h"
#include "ulvane/scattering/mdb/record_h.h"

namespace {

using namespace test_database;
using namespace archive_bytes;
namespace mdb = ulvane::scattering::mdb;
namespace sz = ulvane::core::serialization;

TEST(element_entry, checks_repeats_then_occupation) {
    struct row {
        float occupation;
        int repeats;
        const char* error;
    };
    // Rows that break both rules show the order: zero repeats with zero occupation reports the
    // repeats. Negative repeats share the "== 0" message. NaN is refused as "<= 0" although NaN <=
    // 0 is false, so the check has to be one that NaN fails, such as !(occupation > 0).
    for (const row& r :
         {row{1.0f, 0, "number of repeats of the element == 0"}, row{1.0f, -1, "number of repeats of the element == 0"},
          row{0.0f, 0, "number of repeats of the element == 0"}, row{0.0f, 1, "occupation of the element <= 0"},
          row{-0.5f, 1, "occupation of the element <= 0"}, row{std::nanf(""), 1, "occupation of the element <= 0"},
          row{1.0001f, 1, "occupation of the element > 1"}, row{1.0f, 1, "<no exception>"}})
        EXPECT_EQ(error_of([&] { element_t("Fe", 0, 0, r.occupation, r.repeats); }), r.error)
            << r.occupation << " x " << r.repeats;
}

TEST(records, kinds_and_unit_cells) {
    const record_t rust = amorphous_record("rust", 5.24, {element_t("Fe", 3, 0, 1.0f, 2)});
    EXPECT_EQ(rust.getp()->get_kind(), mdb::amorphous_record_kind);
    // An amorphous record still answers with a unit cell, made of six zeros, so callers need not
    // test the kind first.
    EXPECT_EQ(rust.getp()->get_unit_cell().values, (std::array<double, 6>{}));
    const record_t iron = crystal_record("iron", 7.874, {});
    EXPECT_EQ(iron.getp()->get_kind(), mdb::crystal_record_kind);
    EXPECT_EQ(iron.getp()->get_unit_cell().values, (std::array<double, 6>{2.87, 2.87, 2.87, 90.0, 90.0, 90.0}));
}

TEST(records, clone_copies_every_field) {
    // The database is a temporary that ends with this statement, so iron has to keep its record
    // alive by itself.
    const record_t iron = make_database().getp()->get_record("iron", mdb::crystal_record_kind);
    const std::unique_ptr<record_t> copy(iron.clone());
    // A different hash shows that the clone has a record object of its own; the checks below show
    // that its contents are equal.
    EXPECT_NE(copy->get_hash_int(), iron.get_hash_int());
    EXPECT_EQ(copy->getp()->get_name(), "iron");
    EXPECT_EQ(copy->getp()->get_density(), 7.874);
    EXPECT_EQ(copy->getp()->get_unit_cell().values, iron.getp()->get_unit_cell().values);
    ASSERT_EQ(copy->getp()->get_elements().size(), 1u);
    EXPECT_EQ(copy->getp()->get_elements()[0].y, (std::vector<float>{0.0f, 0.5f}));
}

class record_archive_test : public ::testing::Test {
protected:
    // GoogleTest runs this before each test of the fixture, so registering the same classes
    // repeatedly has to be harmless.
    void SetUp() override { register_database_classes(); }
};

template <class T>
bytes_t raw(T value) {
    // Gives the bytes of value as they lie in memory, so T must be trivially copyable. The type
    // sets the width: raw(1.0) is eight bytes, raw(1.0f) four, and raw<int> spells out the type
    // where a literal could mislead.
    bytes_t out(sizeof(T));
    std::memcpy(out.data(), &value, sizeof(T));
    return out;
}

TEST_F(record_archive_test, versions_are_written_once_before_their_first_use) {
    element_t fe("Fe", 0, 56, 1.0f, 2);
    // Only x is filled, so the stream must show one list of length 1 and two of length 0, each
    // with its own count.
    fe.x = {0.5f};
    // Built directly so that the six cell values all differ; two swapped fields would then show in
    // the bytes.
    const record_t crystal(std::make_unique<mdb::crystal_record_h<record_t>>(
        "c", 2.0, std::vector<element_t>{fe}, mdb::unitcell_record_t{{1, 2, 3, 4, 5, 6}}));
    // A second record of another class, again holding an element_t, shows which versions are not
    // repeated.
    const record_t amorphous = amorphous_record("a", 1.0, {element_t("O", -2, 0, 0.5f, 1)});
    const auto written = write([&](sz::output_archive_t& ar) {
        sz::save_record_t(ar, crystal);
        sz::save_record_t(ar, amorphous);
    });
    const bytes_t no_floats = u64(0);
    // The leading zero stands before the first record only; the second starts directly at its
    // class id. Ids count up from 1 and carry the high bit where the class name follows. Lists and
    // strings are preceded by their length, and an entry stores its three position lists before
    // repeats and occupation. Changing any of this order makes existing archives unreadable.
    bytes_t expected = cat({u32(0),
                            u32(0x80000001),
                            text("crystal_record_handler"),
                            u32(0),  // crystal_record_h
                            u32(0),  // its common part
                            text("c"),
                            raw(2.0),
                            u64(1),
                            u32(0),  // element_t
                            text("Fe"),
                            raw<int>(0),
                            raw<int>(56),
                            u64(1),
                            raw(0.5f),
                            no_floats,
                            no_floats,
                            raw<int>(2),
                            raw(1.0f),  // repeats before occupation
                            u32(0),     // unitcell_record_t
                            raw(1.0),
                            raw(2.0),
                            raw(3.0),
                            raw(4.0),
                            raw(5.0),
                            raw(6.0),
                            u32(0x80000002),
                            text("amorphous_record_handler"),
                            u32(0),  // amorphous_record_h; no common-part version, no element_t version
                            text("a"),
                            raw(1.0),
                            u64(1),
                            text("O"),
                            raw<int>(-2),
                            raw<int>(0),
                            no_floats,
                            no_floats,
                            no_floats,
                            raw<int>(1),
                            raw(0.5f)});
    EXPECT_EQ(hex(written), hex(as_string(expected)));

    record_t crystal_back, amorphous_back;
    // The stream has no index, so records must be loaded in the order they were saved.
    read(written, [&](sz::input_archive_t& ar) {
        sz::load_record_t(ar, crystal_back);
        sz::load_record_t(ar, amorphous_back);
    });
    EXPECT_EQ(crystal_back.getp()->get_unit_cell().values, (std::array<double, 6>{1, 2, 3, 4, 5, 6}));
    const auto entries = crystal_back.getp()->get_elements();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "Fe");
    EXPECT_EQ(entries[0].isotope, 56);
    EXPECT_EQ(entries[0].repeats, 2);
    EXPECT_EQ(entries[0].x, std::vector<float>{0.5f});
    EXPECT_EQ(amorphous_back.getp()->get_name(), "a");
    EXPECT_EQ(amorphous_back.getp()->get_elements()[0].charge, -2);
    EXPECT_EQ(amorphous_back.getp()->get_elements()[0].occupation, 0.5f);
}

TEST_F(record_archive_test, counts_beyond_the_stream_are_refused_before_allocating) {
    // An amorphous record claiming 2^60 entries, then nothing.
    const bytes_t crafted =
        cat({u32(0), u32(0x80000001), text("amorphous_record_handler"), u32(0), text("a"), raw(1.0), u64(1ull << 60)});
    record_t record;
    // The exception type is the point: allocating 2^60 entries first would end in
    // std::length_error or std::bad_alloc, and neither derives from std::runtime_error.
    EXPECT_THROW(read(as_string(crafted), [&](sz::input_archive_t& ar) { sz::load_record_t(ar, record); }),
                 std::runtime_error);
    // A failed load leaves the handle empty instead of holding a half-read record.
    EXPECT_TRUE(record.empty());
}

}  // namespace
