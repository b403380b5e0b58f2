// Versioned base parts and value records: which class versions an object carries before its first
// field, and the exact bytes of the small value records.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "support/archive_bytes.h"
#include "ulvane/core/entities/array_t.h"
#include "ulvane/core/entities/boundary_t.h"
#include "ulvane/core/entities/variable_t.h"
#include "ulvane/core/functor/elementary_nodes.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/functor/leaf_nodes.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/value_records.h"
#include "ulvane/registry/startup_registration.h"

namespace {

namespace se = ulvane::core::serialization;
namespace fn = ulvane::core::functor;
using namespace archive_bytes;
using ulvane::core::variable_t;
using F = ulvane::core::functor_t<double>;
using CF = ulvane::core::functor_t<std::complex<double>>;

// Builds a Node on the heap and wraps it in its own handle type; operands are taken by value and
// moved into the constructor.
template <class Node, class... A>
typename Node::functor_type node(A... operands) {
    return typename Node::functor_type(std::make_unique<Node>(std::move(operands)...));
}

// Each call builds new nodes, so two sines of one variable are separate objects and the archive
// writes two named records, not a repeated id.
F real_sin(const variable_t& x) { return node<fn::sin_functor_h<F, F>>(node<fn::identity_functor_h<F>>(x)); }
F real_cos(const variable_t& x) { return node<fn::cos_functor_h<F, F>>(node<fn::identity_functor_h<F>>(x)); }
CF complex_sin(std::complex<double> z) { return node<fn::sin_functor_h<CF, CF>>(node<fn::value_functor_h<CF>>(z)); }

// Copies with memcpy because the offset need not be a multiple of 4. The word is in host byte
// order, and at + 4 must not pass the end of the bytes.
std::uint32_t word_at(const std::string& bytes, std::size_t at) {
    std::uint32_t word = 0;
    std::memcpy(&word, bytes.data() + at, 4);
    return word;
}

// The zero words that follow the registered name `name` (searched from `from` on) up to the next
// first-occurrence pointer id: the class versions written there.
std::size_t versions_after(const std::string& bytes, const std::string& name, std::size_t from) {
    const std::string key = as_string(text(name));
    std::size_t at = bytes.find(key, from);
    EXPECT_NE(at, std::string::npos) << name;
    std::size_t count = 0;
    // Counts zero words up to the first nonzero one: 0, 0, 0, 0, 0x80000002 gives 4. That last
    // word must have its top bit set, or the count ended on something other than a new pointer id.
    for (at += key.size(); word_at(bytes, at) == 0; at += 4) ++count;
    EXPECT_NE(word_at(bytes, at) & 0x80000000u, 0u);
    return count;
}

class base_parts_test : public ::testing::Test {
protected:
    // Functor records carry registered class names, so registration must precede the first save or
    // load. Once for the suite is enough, while x is made anew for each test.
    static void SetUpTestSuite() { ulvane::registry::register_startup_classes(); }
    variable_t x{"x"};
};

TEST_F(base_parts_test, the_first_sine_carries_four_versions_and_the_second_none) {
    x.set_value(0.5);
    const F first = real_sin(x), second = real_sin(x);
    const std::string bytes = write([&](auto& ar) {
        se::save_functor_t(ar, first);
        se::save_functor_t(ar, second);
    });
    // The handle's version, the first pointer id, the name; then the versions of the node, its
    // one-argument base, the real functor base and its interface, then that of setting_t ("Name").
    const bytes_t head = cat({u32(0), u32(0x80000001u), text("sin_functor_handler"), u32(0), u32(0), u32(0), u32(0),
                              u32(0), u32(0x80000002u)});
    ASSERT_GE(bytes.size(), head.size());
    EXPECT_EQ(hex(bytes.substr(0, head.size())), hex(as_string(head)));
    // The first name lies inside head, so a search from the end of head finds the second record.
    const std::size_t second_at = bytes.find(as_string(text("sin_functor_handler")), head.size());
    EXPECT_EQ(versions_after(bytes, "sin_functor_handler", second_at), 0u);

    // Both are loaded from one archive in the order saved: the second record has no versions and
    // depends on those read with the first.
    F back_first, back_second;
    read(bytes, [&](auto& ar) {
        se::load_functor_t(ar, back_first);
        se::load_functor_t(ar, back_second);
    });
    EXPECT_EQ(back_first.getp()->get_formula(), "sin(x)");
    EXPECT_DOUBLE_EQ(back_second.getp()->evaluate(), std::sin(0.5));
}

TEST_F(base_parts_test, versions_are_kept_per_exact_class) {
    // Both functions write to the same archive, so the expected count covers just the classes that
    // the first one has not already introduced.
    struct row {
        const char* what;
        std::function<void(se::output_archive_t&)> before;
        std::function<void(se::output_archive_t&)> save;
        const char* name;
        std::size_t versions;
    };
    // After a cosine only the sine's own class is new, hence 1. The complex bases are separate
    // template instantiations, so a real sine covers neither the complex node nor its three bases,
    // hence 4.
    const std::vector<row> rows{
        {"a cosine shares the sine's bases", [&](auto& ar) { se::save_functor_t(ar, real_cos(x)); },
         [&](auto& ar) { se::save_functor_t(ar, real_sin(x)); }, "sin_functor_handler", 1},
        {"a complex sine has bases of its own", [&](auto& ar) { se::save_functor_t(ar, real_sin(x)); },
         [&](auto& ar) {
             se::save_functor_t(ar, complex_sin({1.0, 2.0}));
         },
         "sin_cplx_functor_handler", 4},
    };
    for (const row& r : rows) {
        const std::string bytes = write([&](se::output_archive_t& ar) {
            r.before(ar);
            r.save(ar);
        });
        EXPECT_EQ(versions_after(bytes, r.name, 0), r.versions) << r.what;
    }
}

TEST_F(base_parts_test, an_empty_double_array_is_its_version_and_24_header_bytes) {
    const ulvane::core::array_t<double> empty;
    // A 4-byte version, two headers of 24 bytes and the 8 bytes of 7.0 make 60. The trailing
    // number shows that nothing else follows an empty array's header.
    const std::string bytes = write([&](auto& ar) {
        se::save_array_t(ar, empty);
        se::save_array_t(ar, empty);
        se::save_value(ar, 7.0);
    });
    // Size 0, one row of 0 columns; the second record has no version.
    EXPECT_EQ(
        hex(bytes),
        hex(as_string(cat({u32(0), u64(0), u64(1), u64(0), u64(0), u64(1), u64(0), {0, 0, 0, 0, 0, 0, 0x1c, 0x40}}))));
    // These start with 3 and 2 elements, so size 0 shows that loading discards old contents; after
    // becomes 7.0 only if both loads consumed exactly their own bytes.
    ulvane::core::array_t<double> a(3), b(2);
    double after = 0.0;
    read(bytes, [&](auto& ar) {
        se::load_array_t(ar, a);
        se::load_array_t(ar, b);
        se::load_value(ar, after);
    });
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(b.size(), 0u);
    EXPECT_EQ(after, 7.0);
}

TEST_F(base_parts_test, inactive_limits_are_infinity_and_a_zero_byte_after_their_versions) {
    const ulvane::core::entities::min_boundary_t<double> lower;
    const ulvane::core::entities::max_boundary_t<double> upper;
    // A limit takes nine bytes, the infinity and one zero byte. The repeated lower limit has no
    // version, while the upper one is another class and brings its own: 4 + 9 + 9 + 4 + 9 = 35
    // bytes.
    const std::string bytes = write([&](auto& ar) {
        se::save_min_boundary_t(ar, lower);
        se::save_min_boundary_t(ar, lower);
        se::save_max_boundary_t(ar, upper);
    });
    // -inf is 0xfff0000000000000 and +inf 0x7ff0000000000000, little-endian.
    const bytes_t minus_inf{0, 0, 0, 0, 0, 0, 0xf0, 0xff}, plus_inf{0, 0, 0, 0, 0, 0, 0xf0, 0x7f};
    EXPECT_EQ(hex(bytes), hex(as_string(cat({u32(0), minus_inf, {0}, minus_inf, {0}, u32(0), plus_inf, {0}}))));
}

}  // namespace
