// The record of an array that other arrays of one archive may share (a pickle's): arrays that
// share their elements, size and shape are loaded sharing them; every other array comes back with
// its own size, shape and elements.
#include <gtest/gtest.h>

#include <complex>
#include <cstddef>
#include <string>
#include <vector>

#include "support/archive_bytes.h"
#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/serialization/archive.h"

namespace {

namespace se = ulvane::core::serialization;
using ulvane::core::array_t;

template <class T>
std::vector<T> values_of(const array_t<T>& array) {
    return std::vector<T>(array.begin(), array.end());
}

// Each array's size and shape: (size, rows, cols).
struct extent_t {
    std::size_t size, rows, cols;
};

// Two arrays over the storage of `first` (`second` a copy of it given `extent`) or over storage of
// their own, and whether the loaded pair must share its elements.
struct shared_case_t {
    const char* name;
    bool same_storage;
    extent_t extent;
    bool shared_after_loading;
};

const shared_case_t shared_cases[] = {
    {"a copy", true, {6, 1, 6}, true},
    {"the same storage with a shorter size", true, {4, 1, 4}, false},
    {"the same storage with another shape", true, {6, 2, 3}, false},
    {"equal values in storage of its own", false, {6, 1, 6}, false},
};

template <class T>
void check_shared_case(const shared_case_t& c, const std::vector<T>& values) {
    SCOPED_TRACE(c.name);
    const array_t<T> first = array_t<T>::make_from_vector(values);
    array_t<T> second = c.same_storage ? first : array_t<T>::make_from_vector(values);
    if (c.extent.size != second.size()) second.set_size(c.extent.size);
    second.set_shape(c.extent.rows, c.extent.cols);
    array_t<T> first_back, second_back;
    archive_bytes::read(archive_bytes::write([&](se::output_archive_t& ar) {
                            se::save_shared_array(ar, first);
                            se::save_shared_array(ar, second);
                        }),
                        [&](se::input_archive_t& ar) {
                            se::load_shared_array(ar, first_back);
                            se::load_shared_array(ar, second_back);
                        });
    EXPECT_EQ(values_of(first_back), values);
    EXPECT_EQ(values_of(second_back), std::vector<T>(values.begin(), values.begin() + c.extent.size));
    EXPECT_EQ(second_back.rows(), c.extent.rows);
    EXPECT_EQ(second_back.cols(), c.extent.cols);
    EXPECT_EQ(first_back.data() == second_back.data(), c.shared_after_loading);
}

TEST(shared_array_record_test, arrays_alike_in_storage_size_and_shape_share_and_no_others) {
    for (const auto& c : shared_cases) {
        check_shared_case<double>(c, {1.5, -2.0, 3.25, 0.0, -0.0, 6.0});
        check_shared_case<std::complex<double>>(c, {{1, 2}, {3, -4}, {0, 5}, {-6, 0}, {7, 7}, {8, -8}});
    }
}

}  // namespace
