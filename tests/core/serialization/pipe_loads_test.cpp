// Loads through a stream that cannot seek, as from a pipe or a socket: it cannot vouch for a
// count, so a load makes elements only as their bytes arrive.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <streambuf>
#include <string>
#include <vector>

#include "support/allocation_budget.h"
#include "support/error_of.h"
#include "support/round_trip.h"
#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/parameter_nodes.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/serialization/archive.h"

namespace {

using namespace ulvane::core;
using archive_bytes::loaded_through_pipe;
using archive_bytes::pipe_buf_t;
using archive_bytes::saved;
using serialization::read_ahead_bytes;
using ulvane::test::allocation_budget_t;

class pipe_loads : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        entities::register_setting_classes();
        entities::register_parameter_classes();
    }
};

// The bytes with the u64 at each offset set to the value.
std::string patched(std::string bytes, std::initializer_list<std::size_t> offsets, std::uint64_t value) {
    for (const std::size_t offset : offsets) std::memcpy(bytes.data() + offset, &value, sizeof value);
    return bytes;
}

template <class T>
std::function<void(std::streambuf&)> load_of() {
    return [](std::streambuf& buffer) { archive_bytes::loaded_from<T>(buffer); };
}

// The message with which `load` fails, allowed `bytes` of allocations in all.
std::string error_within(std::size_t bytes, const std::function<void(std::streambuf&)>& load, std::streambuf& from) {
    return error_of([&] {
        const allocation_budget_t budget(std::numeric_limits<long>::max(), bytes);
        load(from);
    });
}

// Counts patched far beyond the bytes that follow them: a string length of 1.5·10^9 in a
// setting's fields, sizes of 2^30 for arrays, a list of numbers and lists of records. Each load
// reads the bytes there are and fails where they end, with the stream's message, having asked for
// no more than 64 KiB at a time and read nothing past the record, and having allocated no more
// than those 64 KiB made ready ahead of the bytes and 16 KiB for the rest (the stream, the archive,
// the error; 1.4 GB zero-filled for the string and 8 GB for 2^30 doubles before).
TEST_F(pipe_loads, counts_beyond_the_bytes_fail_where_the_bytes_end) {
    const std::uint64_t huge = std::uint64_t{1} << 30;
    const struct {
        const char* what;
        std::string bytes;
        std::function<void(std::streambuf&)> load;
        std::string message;
    } cases[] = {
        // The value's length lies at byte 54 of the record, 16 bytes before its end.
        {"string", patched(saved(setting_t::make_from_strings("Name", "box", "")), {54}, 1500000000),
         load_of<setting_t>(), "Failed to read 65536 bytes from input stream! Read 16"},
        // Class version, then size, rows and columns: the size and the columns patched.
        {"array of doubles", patched(saved(array_t<double>::make_from_vector({1, 2, 3})), {4, 20}, huge),
         load_of<array_t<double>>(), "Failed to read 65536 bytes from input stream! Read 24"},
        {"array of strings", patched(saved(array_t<std::string>::make_from_vector({"a", "bc", ""})), {4, 20}, huge),
         load_of<array_t<std::string>>(), "Failed to read 8 bytes from input stream! Read 0"},
        {"list of doubles", patched(saved(std::vector<double>{1, 2, 3}), {0}, huge), load_of<std::vector<double>>(),
         "Failed to read 65536 bytes from input stream! Read 24"},
        {"list of variables", patched(saved(std::vector<variable_t>{variable_t("x"), variable_t("y")}), {0}, huge),
         load_of<std::vector<variable_t>>(), "Failed to read 8 bytes from input stream! Read 0"},
        {"list of parameters",
         patched(saved(std::vector<parameter_t>{parameter_t::make_from_value(1), parameter_t::make_from_value(2)}), {0},
                 huge),
         load_of<std::vector<parameter_t>>(), "Failed to read 4 bytes from input stream! Read 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pipe_buf_t pipe(c.bytes);
        EXPECT_EQ(error_within(read_ahead_bytes + 16384, c.load, pipe), c.message);
        EXPECT_LE(pipe.largest_read(), 65536u);
        EXPECT_EQ(pipe.served(), c.bytes.size());
    }
}

// Honest long records, read through the pipe in growing runs, come back whole.
TEST_F(pipe_loads, long_records_come_back_whole) {
    std::string text(3000001, ' ');
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    EXPECT_EQ(loaded_through_pipe<std::string>(saved(text)), text);

    std::vector<double> numbers(1000003);
    for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = 0.25 * static_cast<double>(i) - 7;
    EXPECT_EQ(loaded_through_pipe<std::vector<double>>(saved(numbers)), numbers);

    array_t<double> grid(700 * 1500);
    for (std::size_t i = 0; i < grid.size(); ++i) grid[i] = 1.0 / static_cast<double>(i + 1);
    grid.set_shape(700, 1500);
    const auto grid_back = loaded_through_pipe<array_t<double>>(saved(grid));
    EXPECT_EQ(grid_back.rows(), 700u);
    EXPECT_EQ(grid_back.cols(), 1500u);
    EXPECT_TRUE(std::equal(grid.begin(), grid.end(), grid_back.begin(), grid_back.end()));

    std::vector<std::string> cells(30000);
    for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = "cell " + std::to_string(i);
    const auto cells_back =
        loaded_through_pipe<array_t<std::string>>(saved(array_t<std::string>::make_from_vector(cells)));
    EXPECT_EQ(std::vector<std::string>(cells_back.begin(), cells_back.end()), cells);
}

}  // namespace
