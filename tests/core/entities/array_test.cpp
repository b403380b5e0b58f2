#include "ulvane/core/entities/array_t.h"

#include <gtest/gtest.h>

#include "support/error_of.h"
#include "ulvane/core/entities/ulvane_exc.h"

namespace {

using ulvane::ulvane_exc;
using ulvane::core::array_t;

TEST(array, construction_gives_one_row) {
    const array_t<double> a(5);
    EXPECT_EQ(a.size(), 5u);
    EXPECT_EQ(a.rows(), 1u);
    EXPECT_EQ(a.cols(), 5u);
    const array_t<int> empty(0);
    EXPECT_EQ(empty.data(), nullptr);
}

TEST(array, copies_share_and_copy_separates) {
    array_t<double> a(3);
    a.fill(1.0);
    const array_t<double> shared = a;
    shared.at(1) = 7.0;
    EXPECT_EQ(a.at(1), 7.0);

    const array_t<double> separate(3);
    separate.copy(a);
    separate.at(1) = -1.0;
    EXPECT_EQ(a.at(1), 7.0);
}

TEST(array, string_copy_is_element_wise) {
    const auto a = array_t<std::string>::make_from_vector({"alpha", "a string longer than the small buffer", ""});
    const array_t<std::string> b(3);
    b.copy(a);
    a.at(1) = "changed";
    EXPECT_EQ(b.at(1), "a string longer than the small buffer");
    EXPECT_EQ(b.at(0), "alpha");
}

TEST(array, view_never_frees_the_buffer) {
    std::vector<double> buffer{1, 2, 3};
    {
        auto view = array_t<double>::make_from_buffer(buffer.size(), buffer.data());
        auto copy = view;
        copy.at(2) = 9;
    }
    EXPECT_EQ(buffer[2], 9);  // still ours, and written through the view
}

TEST(array, move_leaves_the_source_empty) {
    array_t<double> a(4);
    array_t<double> b;
    b = std::move(a);
    EXPECT_EQ(b.size(), 4u);
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.rows(), 0u);
    EXPECT_EQ(a.cols(), 0u);
    EXPECT_EQ(a.data(), nullptr);
    auto& self = b;
    b = std::move(self);
    EXPECT_EQ(b.size(), 4u);
}

TEST(array, shape_rules) {
    array_t<double> empty;
    EXPECT_NO_THROW(empty.set_shape(0, 7));
    array_t<double> five(5);
    EXPECT_EQ(error_of([&] { five.set_shape(2, 3); }),
              "attempt to set the wrong shape, the number of rows and columns doesn't correspond to the size");
    EXPECT_EQ(five.rows(), 1u);
    EXPECT_EQ(five.cols(), 5u);
    // rows * cols wrapping round to the size is still the wrong shape
    EXPECT_THROW(empty.set_shape(std::size_t(1) << 32, std::size_t(1) << 32), ulvane_exc);
    array_t<double> six(6);
    six.set_shape(2, 3);
    EXPECT_EQ(six.rows(), 2u);
}

TEST(array, error_messages) {
    const array_t<double> three(3);
    EXPECT_NO_THROW(three.at(2));
    EXPECT_EQ(error_of([&] { three.at(3); }), "out of range array_t::at");
    const array_t<bool> flags(2);
    EXPECT_EQ(error_of([&] { flags.set_at(2, true); }), "out of range array_t::at");
    EXPECT_EQ(error_of([&] { three.copy(array_t<double>(2)); }), "copy: array size mismatch");
    EXPECT_EQ(error_of([] { array_t<double>().fill(1.0); }), "operation is not allowed on zero size array");
    EXPECT_EQ(error_of([] { array_t<bool>::make_filled(0, true); }), "operation is not allowed on zero size array");
    EXPECT_EQ(error_of([] { array_t<double>::make_from_buffer(3, nullptr); }), "array_t: nullptr is not allowed");
    EXPECT_NO_THROW(array_t<double>().copy(array_t<double>()));
}

TEST(array, filled_and_allocated) {
    const auto flags = array_t<bool>::make_filled(3, true);
    EXPECT_TRUE(flags.at(0) && flags.at(2));
    array_t<std::string> names(1);
    const auto shared = names;
    names.allocate(2);
    EXPECT_EQ(names.at(0), "");    // new storage; size is the caller's to set
    EXPECT_EQ(shared.size(), 1u);  // the old storage lives on in the other copy
    names.set_size(2);
    EXPECT_EQ(names.at(1), "");
}

}  // namespace
