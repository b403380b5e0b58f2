#include "ulvane/core/entities/array_t.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <complex>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "support/error_of.h"
#include "support/round_trip.h"
#include "ulvane/core/entities/ulvane_exc.h"

namespace {

using ulvane::ulvane_exc;
using ulvane::core::array_t;

constexpr std::size_t huge_page = std::size_t(2) << 20;

// How many of the pages over [p, p + bytes) are in memory.
std::size_t resident_pages(const void* p, std::size_t bytes) {
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(p) / page * page;
    const std::size_t length = reinterpret_cast<std::uintptr_t>(p) + bytes - first;
    std::vector<unsigned char> flags((length + page - 1) / page);
    if (mincore(reinterpret_cast<void*>(first), length, flags.data()) != 0) return std::size_t(-1);
    std::size_t resident = 0;
    for (const unsigned char flag : flags) resident += flag & 1;
    return resident;
}

// A fresh array of T as large as the storage that takes a mapping starts on a huge page boundary
// with none of its pages in memory; a write brings in the page it lands on (the huge page around
// it where the system grants one).
template <class T>
void expect_large_storage_unwritten() {
    constexpr std::size_t n = ulvane::core::array_mapping_threshold_bytes / sizeof(T);
    const array_t<T> a(n);
    SCOPED_TRACE(sizeof(T));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a.data()) % huge_page, 0u);
    EXPECT_EQ(resident_pages(a.data(), n * sizeof(T)), 0u);
    a[n / 2] = T{1};
    const std::size_t resident = resident_pages(a.data(), n * sizeof(T));
    EXPECT_GE(resident, 1u);
    EXPECT_LE(resident, huge_page / static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
}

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

// The caller that makes an evaluation's output touches none of it, so that each worker faults in
// the pages of the part it writes.
TEST(array, large_storage_is_left_to_its_first_writer) {
    expect_large_storage_unwritten<std::complex<double>>();
    expect_large_storage_unwritten<double>();
    expect_large_storage_unwritten<int>();
    expect_large_storage_unwritten<std::size_t>();
    expect_large_storage_unwritten<bool>();
}

// Sizes about the point where the storage changes from heap to mapping: every element holds what
// was written, and a sharing copy keeps the storage after the array goes; the archive round trip
// of one that takes a mapping gives the elements back.
TEST(array, storage_of_every_size_holds_its_elements) {
    const std::size_t at = ulvane::core::array_mapping_threshold_bytes / sizeof(double);
    for (const std::size_t n : {std::size_t(1), at - 1, at, at + 1}) {
        SCOPED_TRACE(n);
        array_t<double> shared;
        {
            const array_t<double> a(n);
            for (std::size_t i = 0; i < n; ++i) a[i] = 0.5 * static_cast<double>(i);
            shared = a;
        }
        for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(shared[i], 0.5 * static_cast<double>(i)) << i;
        if (n != at + 1) continue;
        const auto back = archive_bytes::loaded<array_t<double>>(archive_bytes::saved(shared));
        ASSERT_EQ(back.size(), n);
        for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(back[i], 0.5 * static_cast<double>(i)) << i;
    }
}

// A size whose bytes do not fit a size_t, or that no memory can hold, is refused as new[] would.
TEST(array, storage_beyond_memory_is_refused) {
    EXPECT_THROW(array_t<double>(SIZE_MAX / sizeof(double) + 1), std::bad_array_new_length);
    EXPECT_THROW(array_t<std::complex<double>>(SIZE_MAX / 64), std::bad_alloc);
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
