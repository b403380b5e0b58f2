// The class-version words that a node writes between its registered name and its functor base
// part: its own class, its operand holder where its family has one (never its kernel), the
// functor base and its interface. Each is written at a type's first occurrence in an archive only.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/functor/node_test_support.h"
#include "ulvane/core/entities/array_t.h"

namespace {

using namespace node_test_support;
using ulvane::core::array_t;

// The number of zero u32 words from `at` on, up to the first word with the top bit set (the
// pointer id of the "Name" setting, which follows the version of setting_t at its first use).
std::size_t version_words(const std::string& bytes, std::size_t at) {
    std::size_t count = 0;
    for (;; at += 4, ++count) {
        std::uint32_t word = 0;
        std::memcpy(&word, bytes.data() + at, 4);
        if (word != 0) {
            EXPECT_NE(word & 0x80000000u, 0u) << "word " << count;
            return count;
        }
    }
}

// Where the version words of the first record begin: after the handle version, the pointer id
// and the name.
std::size_t after_first_name(const std::string& bytes) { return 16 + first_class_name(bytes).size(); }

class node_records_test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { register_node_classes(); }
    variable_t x{"x"}, y{"y"};
};

TEST_F(node_records_test, version_words_of_each_family) {
    struct row {
        const char* what;
        std::function<std::string()> save;
        std::size_t words;  // including the version of setting_t
    };
    const std::vector<row> rows{
        {"identity: class, interface", [&] { return saved(identity(x)); }, 3},
        {"constant: class, base, interface", [&] { return saved(constant(2.0)); }, 4},
        {"linterp",
         [&] { return saved(node<fn::linterp_functor_h<R>>(identity(x), array_t<double>(1), array_t<double>(1))); }, 4},
        {"sin: class, holder, base, interface", [&] { return saved(node<fn::sin_functor_h<R, R>>(identity(x))); }, 5},
        {"plus: no kernel version", [&] { return saved(node<fn::plus_functor_h<R, R, R>>(identity(x), identity(y))); },
         5},
        {"unary minus", [&] { return saved(node<fn::unary_minus_functor_h<C, C>>(constant(complex(1.0, 0.0)))); }, 5},
        {"comparison: no holder version",
         [&] { return saved(node<fn::bool_functor_less_operator_h<B, R, R>>(identity(x), identity(y))); }, 4},
        {"close_to: its holder's version",
         [&] {
             return saved(node<fn::bool_functor_close_to_h<B, R, R>>(identity(x), identity(y), tolerance("a", 0.0),
                                                                     tolerance("r", 0.0)));
         },
         5},
        {"conditional: no holder version",
         [&] {
             const B less = node<fn::bool_functor_less_operator_h<B, R, R>>(identity(x), identity(y));
             return saved(node<fn::conditional_functor_h<R, B, R, R>>(less, identity(x), identity(y)));
         },
         4},
    };
    for (const row& r : rows) {
        const std::string bytes = r.save();
        EXPECT_EQ(version_words(bytes, after_first_name(bytes)), r.words) << r.what;
    }
}

TEST_F(node_records_test, a_second_node_of_a_type_writes_no_version) {
    const R first = node<fn::sin_functor_h<R, R>>(identity(x));
    const R second = node<fn::sin_functor_h<R, R>>(identity(y));
    const std::string alone = saved(first);
    const std::string both = archive_bytes::write([&](auto& ar) {
        ulvane::core::serialization::save_functor_t(ar, first);
        ulvane::core::serialization::save_functor_t(ar, second);
    });
    // The second record: the handle record's pointer id, the name, then at once the base content.
    const std::string name = archive_bytes::as_string(archive_bytes::text("sin_functor_handler"));
    const std::size_t at = both.find(name, alone.size());
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(version_words(both, at + name.size()), 0u);
    const R back = loaded<R>(both);
    EXPECT_EQ(back.getp()->get_formula(), "sin(x)");
}

}  // namespace
