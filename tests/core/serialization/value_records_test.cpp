/*
 * Pins the archive format of the core's value types from both sides: the bytes that the save
 * functions give, and what the load functions make of good and of damaged bytes. The tests save
 * through a lambda run by write(), which returns the archive as a string, and load that string
 * through read(). Loads must follow the order of the saves, since class versions and shared cells
 * are written out at their first use in an archive and left out or referred to afterwards. The
 * refusal tests also check that a failed load leaves its target as it was.
 */
#include "ulvane/core/serialization/value_records.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

#include "support/archive_bytes.h"
#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/serialization/archive.h"

namespace {

using namespace ulvane::core;
using namespace ulvane::core::serialization;

using archive_bytes::hex;
using archive_bytes::read;
using archive_bytes::write;

TEST(value_records, variable_layout) {
    variable_t x("x");
    x.set_value(1.5);
    // The same variable goes in twice, so the second record shows what an archive leaves out: no
    // class version, and the cell id without the top bit (80 in the last of its little-endian
    // bytes) that marks a first appearance, hence no value after it.
    const auto bytes = write([&](output_archive_t& ar) {
        save_variable_t(ar, x);
        save_variable_t(ar, x);
    });
    EXPECT_EQ(hex(bytes),
              "00 00 00 00 "                                 // class version, first variable only
              "01 00 00 00 00 00 00 00 78 01 "               // name "x", visible
              "01 00 00 80 00 00 00 00 00 00 f8 3f "         // cell id 1 (first), value 1.5
              "01 00 00 00 00 00 00 00 78 01 01 00 00 00");  // again: bare cell id
}

TEST(value_records, variables_that_shared_a_cell_share_it_again) {
    variable_t x("x");
    // The copy shares the cell of x but has a visibility of its own. That is why the value set on
    // x afterwards is expected in the copy too, while hiding the copy is a matter of its own
    // record.
    variable_t hidden = x;
    hidden.set_visible(false);
    x.set_value(4.0);
    const auto bytes = write([&](output_archive_t& ar) {
        save_vector(ar, std::vector<variable_t>{x, hidden, variable_t("y")});
    });
    std::vector<variable_t> loaded;
    read(bytes, [&](input_archive_t& ar) { load_vector(ar, loaded); });
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_TRUE(loaded[0].same_as(loaded[1]));
    EXPECT_FALSE(loaded[0].same_as(loaded[2]));
    EXPECT_FALSE(loaded[1].visible());
    EXPECT_EQ(loaded[1].value(), 4.0);
    loaded[0].set_value(-1.0);
    EXPECT_EQ(loaded[1].value(), -1.0);
    // Sharing is rebuilt among the loaded variables alone: they get a new cell and are not tied to
    // the live x.
    EXPECT_FALSE(loaded[0].same_as(x));
}

TEST(value_records, arrays) {
    const array_t<double> empty;
    // An empty array is all header: a 4-byte class version, then size, rows and cols of 8 bytes
    // each.
    EXPECT_EQ(write([&](output_archive_t& ar) { save_array_t(ar, empty); }).size(), 4u + 24u);

    // A flat array of 3 is stored as 1 row of 3 columns. Each string is an 8-byte length and its
    // characters, so the empty one is eight zero bytes.
    const auto names = array_t<std::string>::make_from_vector({"a", "bc", ""});
    EXPECT_EQ(hex(write([&](output_archive_t& ar) { save_array_t(ar, names); })),
              "00 00 00 00 03 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 03 00 00 00 00 00 00 00 "
              "01 00 00 00 00 00 00 00 61 02 00 00 00 00 00 00 00 62 63 00 00 00 00 00 00 00 00");

    array_t<double> grid(6);
    for (std::size_t i = 0; i < 6; ++i) grid[i] = 0.5 * double(i);
    grid.set_shape(2, 3);
    const auto flags = array_t<bool>::make_filled(3, true);
    const auto bytes = write([&](output_archive_t& ar) {
        // Unlike variables, arrays saved this way are not linked by identity: the second save of
        // grid writes its elements again. A wrong length in either record would shift the reads
        // after it, which the flags at the end would show.
        save_array_t(ar, grid);
        save_array_t(ar, grid);
        save_array_t(ar, flags);
    });
    array_t<double> a, b;
    array_t<bool> f;
    read(bytes, [&](input_archive_t& ar) {
        load_array_t(ar, a);
        load_array_t(ar, b);
        load_array_t(ar, f);
    });
    EXPECT_EQ(a.rows(), 2u);
    EXPECT_EQ(a.cols(), 3u);
    EXPECT_EQ(a[5], 2.5);
    EXPECT_NE(a.data(), b.data());  // loaded arrays own their storage
    EXPECT_TRUE(f[0] && f[1] && f[2]);
}

// Builds an array record that stops after its header, so that a load has to judge the counts
// before any element is read. The first case fails on shape, as 2 x 2 is 4 and not 6. The second
// has a consistent shape but 2^61 elements of 8 bytes: that product is 2^64, which wraps to 0 in
// 64 bits and would seem to fit the 0 bytes left, so the size check must not rely on it.
TEST(value_records, damaged_array_headers_are_refused) {
    const auto header = [](std::uint64_t n, std::uint64_t rows, std::uint64_t cols) {
        return write([&](output_archive_t& ar) {
            save_value(ar, std::uint32_t{0});
            save_value(ar, n);
            save_value(ar, rows);
            save_value(ar, cols);
        });
    };
    const struct {
        std::string bytes;
        std::string message;
    } cases[] = {
        {header(6, 2, 2), "archive array of 6 elements has shape 2 x 2"},
        {header(1ull << 61, 1, 1ull << 61),
         "archive array of 2305843009213693952 elements exceeds what the remaining 0 bytes can hold"},
    };
    for (const auto& c : cases) {
        array_t<double> target(2);
        try {
            read(c.bytes, [&](input_archive_t& ar) { load_array_t(ar, target); });
            ADD_FAILURE() << c.message;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
        // The target keeps its two elements, so a refused header must not resize it first.
        EXPECT_EQ(target.size(), 2u);
    }
}

TEST(value_records, flags_other_than_0_or_1_are_refused) {
    using archive_bytes::as_string;
    using archive_bytes::cat;
    using archive_bytes::u64;
    using bytes = archive_bytes::bytes_t;
    // A hand-made record of one row: class version 0, the size, 1 row, as many columns as cells,
    // then one byte a flag.
    const auto flags_array = [](bytes cells) {
        return as_string(cat({{0, 0, 0, 0}, u64(cells.size()), u64(1), u64(cells.size()), cells}));
    };
    array_t<bool> loaded;
    read(flags_array({1, 0, 1}), [&](input_archive_t& ar) { load_array_t(ar, loaded); });
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_TRUE(loaded[0] && !loaded[1] && loaded[2]);
    const struct {
        std::string bytes;
        std::string message;
    } cases[] = {
        {as_string({0x40}), "archive flag byte 64 is neither 0 nor 1"},
        {as_string({0x01, 0x00, 0xff}), "archive flag byte 255 is neither 0 nor 1"},
    };
    for (const auto& c : cases) {
        try {
            // Loads flags until one is refused, as the loop has no other end than an exception. In
            // the second case 01 and 00 load and ff throws.
            read(c.bytes, [](input_archive_t& ar) {
                while (true) load_value<bool>(ar);
            });
            ADD_FAILURE() << c.message;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
    // The bad flag comes second, after a good one, so the load fails halfway through the elements.
    // The array must still hold the 3 flags of the earlier load, not the 2 announced here.
    try {
        read(flags_array({0, 2}), [&](input_archive_t& ar) { load_array_t(ar, loaded); });
        ADD_FAILURE() << "flag 2 in an array";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "archive flag byte 2 is neither 0 nor 1");
    }
    EXPECT_EQ(loaded.size(), 3u);
}

// A complete variable record whose cell id is 0, which refers to no cell: ids count from 1. The
// name "x" is read before the id, so v can keep "kept" only if the load assigns nothing until the
// whole record is accepted.
TEST(value_records, variable_without_cell_is_refused) {
    const auto bytes = write([](output_archive_t& ar) {
        save_value(ar, std::uint32_t{0});
        save_string(ar, "x");
        save_value(ar, true);
        save_value(ar, std::uint32_t{0});
    });
    variable_t v("kept");
    EXPECT_THROW(read(bytes, [&](input_archive_t& ar) { load_variable_t(ar, v); }), std::runtime_error);
    EXPECT_EQ(v.name(), "kept");
}

TEST(value_records, complex_and_double_vectors) {
    const std::complex<double> z(1.0, -2.0);
    const std::vector<double> values{1, 2, 3};
    const auto bytes = write([&](output_archive_t& ar) {
        save_complex(ar, z);
        save_vector(ar, values);
        save_vector(ar, std::vector<double>{});
    });
    // A complex number is two bare doubles (16); a vector is an 8-byte count and its elements (8 +
    // 24), so an empty one is its count alone (8).
    EXPECT_EQ(bytes.size(), 16u + 8u + 24u + 8u);
    std::complex<double> w;
    // e starts with an element so that loading the empty vector has to clear it.
    std::vector<double> v, e{9};
    read(bytes, [&](input_archive_t& ar) {
        load_complex(ar, w);
        load_vector(ar, v);
        load_vector(ar, e);
    });
    EXPECT_EQ(w, z);
    EXPECT_EQ(v, values);
    EXPECT_TRUE(e.empty());
}

TEST(value_records, class_versions_once_per_archive_and_shared_with_dynamic_types) {
    // Three requests for the version of one type, two by the template and one by the type's hash,
    // must write a single 4-byte version. The archive is destroyed before the stream is measured,
    // so anything it wrote at its end would count too.
    std::ostringstream stream;
    {
        output_archive_t ar(stream);
        save_class_version<array_t<int>>(ar);
        save_class_version<array_t<int>>(ar);
        ar.class_version(type_hash<array_t<int>>(), 0);
    }
    EXPECT_EQ(stream.str().size(), 4u);
}

}  // namespace
