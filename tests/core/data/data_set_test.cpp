// The in-memory data set: masking, the errors of a data set without errors, size checks, events
// and its archive record.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/data/data_fixture.h"
#include "ulvane/core/data/data_h.h"
#include "ulvane/core/entities/ulvane_exc.h"

namespace {

using namespace data_fixture;

// Adds nothing to its base, but gives these tests a suite name of their own, which also goes into
// the name of their directory.
class data_set_test : public data_files_test {};

TEST_F(data_set_test, without_errors_the_masked_errors_are_signed_square_roots) {
    // An empty error array makes the data set derive its errors from the values: 4 gives 2, and -9
    // gives -3, the root of the magnitude with the sign put back.
    const data_t data = make_data({1, 2, 3, 4, 5}, {4, -9, 0, -0.0, NAN}, {}, 1);
    const auto errors = as_vector(data.get_masked_errors());
    ASSERT_EQ(errors.size(), 5u);
    EXPECT_EQ(errors[0], 2.0);
    EXPECT_EQ(errors[1], -3.0);
    EXPECT_EQ(errors[2], 0.0);
    // 0.0 == -0.0 holds, so the comparison above cannot tell the zeros apart. The sign bit shows
    // that even a value of -0.0 gives a positive zero.
    EXPECT_FALSE(std::signbit(errors[2]));
    EXPECT_FALSE(std::signbit(errors[3]));
    EXPECT_TRUE(std::isnan(errors[4]));
}

TEST_F(data_set_test, the_mask_selects_the_kept_points_in_order_and_only_kept_points_are_announced) {
    // Six coordinates with a domain size of 2 make three points: (0, 1), (10, 11) and (20, 21). A
    // mask has one flag per point, not per coordinate, so dropping the middle flag takes out both
    // 10 and 11.
    data_t data = make_data({0, 1, 10, 11, 20, 21}, {5, 6, 7}, {0.5, 0.6, 0.7}, 2);
    const state_changes_t changes(data);

    data.set_mask(flags({true, false, true}));
    EXPECT_EQ(data.count_points(), 2u);
    EXPECT_EQ(as_vector(data.get_masked_coordinates()), (std::vector<double>{0, 1, 20, 21}));
    EXPECT_EQ(data.get_masked_coordinates().rows(), 2u);
    EXPECT_EQ(data.get_masked_coordinates().cols(), 2u);
    EXPECT_EQ(as_vector(data.get_masked_values()), (std::vector<double>{5, 7}));
    EXPECT_EQ(as_vector(data.get_masked_errors()), (std::vector<double>{0.5, 0.7}));
    EXPECT_EQ(changes.count, 1);

    // A mask that keeps nothing is accepted but not announced, so the count stays at 1. The masked
    // arrays lose their column count as well: they are 0 by 0, not 0 by 2.
    data.set_mask(flags({false, false, false}));
    EXPECT_EQ(data.count_points(), 0u);
    for (const auto* masked : {&data.get_masked_coordinates(), &data.get_masked_values(), &data.get_masked_errors()}) {
        EXPECT_EQ(masked->size(), 0u);
        EXPECT_EQ(masked->rows(), 0u);
        EXPECT_EQ(masked->cols(), 0u);
    }
    EXPECT_EQ(changes.count, 1);

    // Resetting brings all three points back and, since points are kept, is announced.
    data.reset_mask();
    EXPECT_EQ(as_vector(data.get_masked_coordinates()), as_vector(data.get_coordinates()));
    EXPECT_EQ(data.get_masked_coordinates().rows(), 3u);
    EXPECT_EQ(as_vector(data.get_masked_values()), as_vector(data.get_values()));
    EXPECT_EQ(changes.count, 2);
}

TEST_F(data_set_test, a_wrong_element_count_is_refused_and_changes_nothing) {
    data_t data = make_data({1, 2, 3}, {4, 9, 16}, {}, 1);
    data.set_mask(flags({true, false, true}));
    // In turn: two values for three points, three errors for a data set built without any, and two
    // flags for three points.
    const std::vector<std::function<void()>> calls{
        [&] {
            data.set_values(numbers({1, 2}));
        },
        [&] {
            data.set_errors(numbers({1, 2, 3}));
        },  // a data set without errors takes only an empty array
        [&] {
            data.set_mask(flags({true, true}));
        },
    };
    for (const auto& call : calls) {
        try {
            call();
            ADD_FAILURE() << "accepted";
        } catch (const ulvane::ulvane_exc& error) {
            EXPECT_STREQ(error.what(), "Size mismatch for input and output arrays");
        }
        // Values and masked errors together reveal a partial change: 2 and 4 are the roots of 4
        // and 16, the values of the first and third points, so they depend on the values, the
        // errors and the mask at once.
        EXPECT_EQ(as_vector(data.get_values()), (std::vector<double>{4, 9, 16}));
        EXPECT_EQ(as_vector(data.get_masked_errors()), (std::vector<double>{2, 4}));
    }
    // The empty array is the one size accepted here, and it leaves the errors derived from the
    // values.
    data.set_errors(array_t<double>());
    EXPECT_EQ(as_vector(data.get_masked_errors()), (std::vector<double>{2, 4}));
}

TEST_F(data_set_test, new_values_keep_the_mask_and_share_the_callers_storage) {
    data_t data = make_data({1, 2, 3}, {4, 9, 16}, {}, 1);
    data.set_mask(flags({false, true, true}));
    const array_t<double> values = numbers({1, 25, 36});
    data.set_values(values);
    // Equal addresses mean that no copy was made, so the data set and the caller look at the same
    // numbers.
    EXPECT_EQ(data.get_values().data(), values.data());
    EXPECT_EQ(as_vector(data.get_masked_values()), (std::vector<double>{25, 36}));
    // The derived errors follow the new values: the kept 25 and 36 give 5 and 6. Errors left over
    // from the old values would be 3 and 4.
    EXPECT_EQ(as_vector(data.get_masked_errors()), (std::vector<double>{5, 6}));
    EXPECT_EQ(data.get_error_message(), "");
}

TEST_F(data_set_test, arrays_that_do_not_fit_together_are_refused_and_an_empty_set_has_no_mask_to_reset) {
    // Three coordinates of one column make three points against two values; the next line gives
    // two values but one error.
    EXPECT_THROW(make_data({1, 2, 3}, {4, 9}, {}, 1), ulvane::ulvane_exc);
    EXPECT_THROW(make_data({1, 2}, {4, 9}, {1}, 1), ulvane::ulvane_exc);
    // A data set without points can be built; it is the reset of its mask that is refused.
    data_t empty = make_data({}, {}, {}, 1);
    try {
        empty.reset_mask();
        ADD_FAILURE() << "accepted";
    } catch (const ulvane::ulvane_exc& error) {
        EXPECT_STREQ(error.what(), "operation is not allowed on zero size array");
    }
}

TEST_F(data_set_test, a_record_keeps_the_mask_and_its_load_rebuilds_the_kept_points) {
    data_t data = make_data({1, 2, 3, 4, 5}, {10, 20, 30, 40, 50}, {1, 2, 3, 4, 5}, 1);
    data.set_mask(flags({true, false, true, false, true}));
    const data_t back = loaded<data_t>(saved(data));
    EXPECT_EQ(back.count_points(), 3u);
    EXPECT_EQ(as_vector(back.get_masked_coordinates()), (std::vector<double>{1, 3, 5}));
    EXPECT_EQ(as_vector(back.get_masked_values()), (std::vector<double>{10, 30, 50}));
    EXPECT_EQ(as_vector(back.get_masked_errors()), (std::vector<double>{1, 3, 5}));
    EXPECT_EQ(back.get_domain_size(), 1u);
    // Saving the loaded data set again gives the same bytes, so the record also holds the points
    // that were masked out, which the masked arrays above cannot show.
    EXPECT_EQ(saved(back), saved(data));
}

TEST_F(data_set_test, a_record_whose_mask_does_not_fit_its_values_is_refused) {
    data_t data = make_data({1, 2, 3}, {10, 20, 30}, {}, 1);
    data_t shorter = make_data({1, 2}, {10, 20}, {}, 1);
    std::string bytes = saved(data);
    const std::string short_bytes = saved(shorter);
    // Both records end in the mask record and D: splice the two-flag mask after three values.
    const std::size_t tail = 4 + 24 + 3 + 8, short_tail = 4 + 24 + 2 + 8;
    // The tails are 39 and 38 bytes long and differ by the one byte of the third flag. Cutting 39
    // bytes off the longer record leaves its three values in place, and the 38 bytes added bring a
    // mask of two flags. These lengths follow the layout of the record and must change with it.
    bytes = bytes.substr(0, bytes.size() - tail) + short_bytes.substr(short_bytes.size() - short_tail);
    EXPECT_THROW(loaded<data_t>(bytes), ulvane::ulvane_exc);
}

}  // namespace
