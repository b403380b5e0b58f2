// Reading the text of a data file: column lists, well-formed files in their variants, and the
// messages of malformed ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/data/text_data_cases.h"
#include "ulvane/core/data/text_data_reader.h"
#include "ulvane/core/entities/ulvane_exc.h"

namespace {

namespace da = ulvane::core::data;

std::vector<double> as_vector(const ulvane::core::array_t<double>& array) { return {array.begin(), array.end()}; }

da::text_format_t format_of(std::string delimiter, std::vector<int> coords, int intensity, int errors) {
    // Header lines and maximum rows are not named here and keep the defaults of the structure;
    // tests that need others set them afterwards.
    return {.delimiter = std::move(delimiter),
            .comment_prefix = "#",
            .coord_columns = std::move(coords),
            .intensity_column = intensity,
            .errors_column = errors};
}

TEST(text_data_reader, column_lists_keep_the_leading_integers_of_their_items) {
    // Items are split at commas only, so "0 1" is one item and gives 0. An item without a leading
    // integer is dropped without an error, and so is one outside the int range, such as
    // 2147483648. Negative and repeated indices are kept; a negative one is refused later, when a
    // row is read.
    const struct {
        const char* text;
        std::vector<int> columns;
    } cases[] = {
        {"0, x ,2", {0, 2}},
        {"x", {}},
        {"", {}},
        {"2a", {2}},
        {"0 1", {0}},
        {" , 1,", {1}},
        {"\t3\t,+4", {3, 4}},
        {"-1", {-1}},
        {"0,0", {0, 0}},
        {"2147483647,2147483648,-2147483649", {2147483647}},
    };
    for (const auto& c : cases) EXPECT_EQ(da::parse_column_indices(c.text), c.columns) << '"' << c.text << '"';
}

TEST(text_data_reader, well_formed_files_give_back_the_numbers_written) {
    // Exact comparison works because each spelling, such as -0.003 for -3e-3 or .25 for 0.25,
    // reads as the same double. The comma case with "0.3,,-3e-3" also shows that an empty field is
    // skipped: -3e-3 still counts as column 1.
    const std::vector<double> coords{0.1, 0.2, 0.3}, values{10, 20.5, -3e-3}, errors{1, 2, 0.25};
    for (const auto& c : text_data_cases::well_formed) {
        const auto columns = da::read_text_data(c.text, format_of(c.delimiter, {0}, 1, 2), "/f");
        EXPECT_EQ(as_vector(columns.coordinates), coords) << c.name;
        EXPECT_EQ(as_vector(columns.values), values) << c.name;
        EXPECT_EQ(as_vector(columns.errors), errors) << c.name;
        EXPECT_EQ(columns.domain_size, 1u) << c.name;
    }
}

TEST(text_data_reader, columns_are_selected_in_list_order_and_without_errors_column_errors_are_empty) {
    // The list {2, 0, 2} turns the row 1 2 3 into 3, 1, 3: its order is kept and a column may
    // repeat. The errors column of -1 means none, which gives a 0 by 0 array instead of failing.
    const auto columns = da::read_text_data("1 2 3\n4 5 6\n", format_of(" ", {2, 0, 2}, 1, -1), "/f");
    EXPECT_EQ(as_vector(columns.coordinates), (std::vector<double>{3, 1, 3, 6, 4, 6}));
    EXPECT_EQ(columns.domain_size, 3u);
    EXPECT_EQ(as_vector(columns.values), (std::vector<double>{2, 5}));
    EXPECT_EQ(columns.errors.size(), 0u);
    EXPECT_EQ(columns.errors.rows(), 0u);
    EXPECT_EQ(columns.errors.cols(), 0u);
}

// A list may name more columns than a row has numbers, up to four coordinates for each number
// read: twelve of a row of three, eight of a row of two.
TEST(text_data_reader, column_lists_longer_than_the_rows_read_up_to_four_coordinates_a_number) {
    // The parsed list is {1, 2, 0, 2}, so the row 4 5 6 gives 5, 6, 4, 6. Columns 1 and 2 also
    // serve as intensity and errors, as a column may be used more than once.
    const auto four =
        da::read_text_data("1 2 3\n4 5 6\n", format_of(" ", da::parse_column_indices("1, 2,0 ,2"), 1, 2), "/f");
    EXPECT_EQ(four.domain_size, 4u);
    EXPECT_EQ(as_vector(four.coordinates), (std::vector<double>{2, 3, 1, 3, 5, 6, 4, 6}));
    EXPECT_EQ(as_vector(four.values), (std::vector<double>{2, 5}));
    // Twelve is the limit for a row of three, 3 * 4; the malformed cases hold a list of thirteen,
    // which is refused.
    const std::vector<int> twelve{2, 1, 0, 2, 1, 0, 2, 1, 0, 0, 1, 2};
    const auto full = da::read_text_data("1 2 3\n", format_of(" ", twelve, 1, 2), "/f");
    EXPECT_EQ(as_vector(full.coordinates), (std::vector<double>{3, 2, 1, 3, 2, 1, 3, 2, 1, 1, 2, 3}));
    const auto pairs = da::read_text_data("7 8\n", format_of(" ", {1, 0, 1, 0, 1, 0, 1, 0}, 1, -1), "/f");
    EXPECT_EQ(pairs.domain_size, 8u);
    EXPECT_EQ(pairs.coordinates.size(), 8u);
}

TEST(text_data_reader, header_lines_max_rows_and_special_numbers) {
    auto format = format_of(" ", {0}, 1, 2);
    // The two skipped lines hold letters and would fail to parse if they were read as rows.
    format.header_lines = 2;
    EXPECT_EQ(as_vector(da::read_text_data("a\nb\n1 2 3\n", format, "/f").coordinates), (std::vector<double>{1}));
    // A negative header count skips nothing. With two rows allowed, reading stops before "7 x 9",
    // so its bad field is never reported.
    format.header_lines = -4;
    format.max_rows = 2;
    const auto columns = da::read_text_data("1 2 3\n4 5 6\n7 x 9\n", format, "/f");
    EXPECT_EQ(as_vector(columns.values), (std::vector<double>{2, 5}));
    // Zero lifts the row limit, so both rows below are read; the header count of -4 is still in
    // force.
    format.max_rows = 0;
    const auto special = da::read_text_data("0x10 inf -nan\n+1.5e2 -INFINITY 1e308\n", format, "/f");
    // The hexadecimal 0x10 is 16, and a leading plus sign is accepted. Infinities pass as values,
    // and NaN is tested with isnan because it never compares equal.
    EXPECT_EQ(special.coordinates[0], 16.0);
    EXPECT_EQ(special.coordinates[1], 150.0);
    EXPECT_EQ(special.values[0], HUGE_VAL);
    EXPECT_EQ(special.values[1], -HUGE_VAL);
    EXPECT_TRUE(std::isnan(special.errors[0]));
}

TEST(text_data_reader, malformed_files_fail_with_the_line_column_and_counts) {
    // The path must be the one written in the expected "No data found" messages. In the messages,
    // line numbers start at 1 and count comments and blank lines, while row numbers start at 0 and
    // count data rows only: in "# c", "1 2 3", blank, "1 2" the short row is row 1.
    for (const auto& c : text_data_cases::malformed) {
        try {
            da::read_text_data(c.text, format_of(c.delimiter, c.coords, 1, c.errors), "/data/f.txt");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ulvane::ulvane_exc& error) {
            EXPECT_EQ(error.what(), c.message) << c.text;
        }
    }
}

TEST(text_data_reader, pieces_of_any_size_read_as_the_whole_text) {
    // The text mixes all three line ends with a blank line and ends without one, so the last row
    // has to be completed by the end of the input.
    const std::string text = "# header\r\n0.5 1 2\r\n1.5 3 4\r2.5 5 6\n\r3.5 7 8";
    const auto format = format_of(" ", {0}, 1, 2);
    // A piece of one byte splits every number and every "\r\n" between two reads, and the largest
    // piece offers the whole text at once. Each turn needs a new source, since a source keeps its
    // position and is used up by one reading.
    for (std::size_t piece = 1; piece <= text.size(); ++piece) {
        const auto columns = da::read_text_stream(format, "/f", text_data_cases::in_pieces(text, piece));
        EXPECT_EQ(as_vector(columns.coordinates), (std::vector<double>{0.5, 1.5, 2.5, 3.5})) << piece;
        EXPECT_EQ(as_vector(columns.errors), (std::vector<double>{2, 4, 6, 8})) << piece;
    }
}

TEST(text_data_reader, rows_longer_than_the_read_buffer_read_whole) {
    // Two rows of 40003 numbers, some 80 kB each, past the 64 KiB the reader starts with.
    std::string tail;
    // Each turn adds two bytes and one number: 80000 bytes and 40000 numbers after the first
    // three, so the last column has index 40002.
    for (int i = 0; i < 40000; ++i) tail += " 9";
    const std::string text = "0.5 1 2" + tail + "\r1.5 3 4" + tail + "\r";
    // Pieces of 4096 bytes fill a row over many reads; with the whole text on offer, the room in
    // the reader's buffer sets the size of a read.
    for (const std::size_t piece : {std::size_t{4096}, text.size()}) {
        const auto columns =
            da::read_text_stream(format_of(" ", {0, 40002}, 1, 2), "/f", text_data_cases::in_pieces(text, piece));
        EXPECT_EQ(as_vector(columns.coordinates), (std::vector<double>{0.5, 9, 1.5, 9})) << piece;
        EXPECT_EQ(as_vector(columns.values), (std::vector<double>{1, 3})) << piece;
        EXPECT_EQ(as_vector(columns.errors), (std::vector<double>{2, 4})) << piece;
    }
}

// Below the smallest normal double the numbers step by the smallest subnormal 2^-1074: 1e-320 is
// 2024.02 of them, 1e-310 20240225330731.06 and -2e-320 -4048.05; under half of one a value
// rounds to a zero of its sign.
TEST(text_data_reader, subnormal_and_underflowing_numbers_read_as_the_nearest_double) {
    // Whole multiples of this step are exact doubles here, as the largest factor, 20240225330731,
    // is far below 2^52. The expected values can thus be compared for equality.
    const double step = std::numeric_limits<double>::denorm_min();
    for (const char* delimiter : {" ", ","}) {
        std::string text =
            "1e-320 1e-310 4.9406564584124654e-324\n2.5e-324 -1e-400 1e-400\n0x1p-1074 -2e-320 +1e-320\n";
        // Line ends stay as they are; only the blanks between the numbers change, so the same rows
        // are read with both separators.
        if (*delimiter == ',') std::replace(text.begin(), text.end(), ' ', ',');
        const auto columns = da::read_text_data(text, format_of(delimiter, {0}, 1, 2), "/f");
        // The second coordinate, 2.5e-324, is just over half a step of about 4.94e-324 and so
        // rounds up to one step, not down to zero.
        EXPECT_EQ(as_vector(columns.coordinates), (std::vector<double>{2024 * step, step, step})) << delimiter;
        EXPECT_EQ(as_vector(columns.values), (std::vector<double>{20240225330731 * step, 0.0, -4048 * step}));
        // -1e-400 becomes a negative zero, which equals 0.0 in the comparison above, so the sign
        // is tested apart. Numbers too small are rounded in this way, whereas those too large,
        // such as 1e999, are refused.
        EXPECT_TRUE(std::signbit(columns.values[1]));
        EXPECT_EQ(as_vector(columns.errors), (std::vector<double>{step, 0.0, 2024 * step}));
        EXPECT_FALSE(std::signbit(columns.errors[1]));
    }
}

}  // namespace

namespace {

// Under a locale whose decimal separator is a comma, numbers still read with a point.
TEST(text_data_reader, numbers_read_the_same_whatever_the_process_locale) {
    const char* chosen = nullptr;
    // The same locale has different names on different systems, and setlocale returns null for one
    // that is not installed, so the names are tried until one is accepted.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR"})
        if (std::setlocale(LC_ALL, name)) {
            chosen = name;
            break;
        }
    if (!chosen || std::string(std::localeconv()->decimal_point) != ",") {
        // The locale belongs to the whole process, and the skip below leaves the test at once, so
        // it is put back first.
        std::setlocale(LC_ALL, "C");
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    const auto columns = da::read_text_data("1.5 2.25 0.5\n", format_of(" ", {0}, 1, 2), "/f");
    // Restored as soon as the file is read, before the checks, so tests that run later start from
    // the "C" locale even if a check fails.
    std::setlocale(LC_ALL, "C");
    // A parser that followed the locale would stop at the point and read 1 from 1.5.
    EXPECT_EQ(as_vector(columns.coordinates), (std::vector<double>{1.5})) << chosen;
    EXPECT_EQ(as_vector(columns.values), (std::vector<double>{2.25})) << chosen;
    EXPECT_EQ(as_vector(columns.errors), (std::vector<double>{0.5})) << chosen;
}

}  // namespace
