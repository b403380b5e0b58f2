/*
 * Checks the bytes that parameters take in an archive and what loading those bytes gives back.
 * Small helpers build the expected record by hand from words, flags, doubles and text. Tests
 * compare it with a real save as hex, or feed a hand-made or damaged one to the load. Ids tie the
 * records of one archive together: the first occurrence of an object carries its fields, and a
 * later one is the bare id. Class versions likewise appear once per archive, so the expected bytes
 * depend on what was written before them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "support/archive_bytes.h"
#include "support/dynamic_type.h"
#include "support/thread_stack.h"
#include "ulvane/core/entities/constraint_nodes.h"
#include "ulvane/core/entities/named_pointer.h"
#include "ulvane/core/entities/parameter_h.h"
#include "ulvane/core/entities/parameter_nodes.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/entities/value_h.h"
#include "ulvane/core/serialization/handlers.h"

namespace {

using namespace archive_bytes;
using namespace ulvane::core;
using serialization::input_archive_t;
using serialization::load_parameter_t;
using serialization::output_archive_t;
using serialization::save_parameter_t;
using parameter_h = entities::parameter_h<parameter_t>;

constexpr double inf = std::numeric_limits<double>::infinity();

// Records name their classes by string, so the classes are registered before a test body runs.
// SetUp runs once per test, so the registration is repeated within one process and has to tolerate
// that; the last test checks it for two of the three calls.
class parameter_record_test : public ::testing::Test {
protected:
    void SetUp() override {
        entities::register_setting_classes();
        entities::register_constraint_classes();
        entities::register_parameter_classes();
    }
};

// The handler passes into the parameter by unique_ptr. Nothing here sets limits, yet the tests
// rely on those that come with a positive value: half and one and a half times it, so 4.0 gives
// [2.0, 6.0].
parameter_t free_parameter(std::string name, double value) {
    return parameter_t::make_from_handler(std::make_unique<parameter_h>(std::move(name), value));
}

// Copies the double's bytes in the machine's own order, so that a comparison covers the exact bit
// pattern, infinities included.
bytes_t f64(double v) {
    bytes_t out(8);
    std::memcpy(out.data(), &v, 8);
    return out;
}
bytes_t flag(bool b) { return {static_cast<unsigned char>(b)}; }

// The fields of a free parameter as constructed from (name, v), with its limits [lo, hi], in an
// archive that holds no boundary yet.
bytes_t constructed_fields(const std::string& name, double v, double lo, double hi) {
    // The two zero words are versions, written with the first lower and the first upper limit. The
    // physical limits below come later in the same archive and so have none, just the number and
    // its active flag.
    const bytes_t user_limits = cat({u32(0), f64(lo), flag(true), u32(0), f64(hi), flag(true)});
    const bytes_t physical_limits = cat({f64(-inf), flag(false), f64(inf), flag(false)});
    // Neither limit has been hit, because a newly constructed value lies between its own limits.
    const bytes_t hits = {0, 0};
    // value, reference value, error; the limits; scale, factor, fixed, flag, text
    return cat({text(name), f64(v), f64(v), f64(0.0), user_limits, physical_limits, hits, f64(1.0), f64(1.0),
                flag(false), flag(false), text("")});
}

// n class versions, each 0.
bytes_t versions(int n) {
    // For example, versions(5) is 20 zero bytes.
    bytes_t out;
    for (int i = 0; i < n; ++i) out = cat({out, u32(0)});
    return out;
}

// The first occurrence of a free parameter constructed from (name, v) > 0, in an archive that
// already holds the version of abc_parameter_i but not those of the boundaries.
bytes_t first_free_parameter(std::uint32_t id, const std::string& name, double v) {
    // The high bit marks a first occurrence, so id 2 is written as 0x80000002 and the name and
    // fields follow. The value must be positive: for -4.0 the products would give a lower limit of
    // -2.0 above an upper one of -6.0.
    return cat({u32(0x80000000 | id), text("parameter_handler"), versions(1), flag(true),
                constructed_fields(name, v, v * 0.5, v * 1.5)});
}

std::vector<parameter_t> loaded(const std::string& bytes, std::size_t count) {
    std::vector<parameter_t> out(count);
    // One archive serves all the loads. A later record may be just an id that refers to an object
    // made by an earlier one, and a fresh archive would not know it.
    read(bytes, [&](input_archive_t& ar) {
        for (auto& p : out) load_parameter_t(ar, p);
    });
    return out;
}

TEST_F(parameter_record_test, a_free_parameter_saved_twice) {
    const auto p = free_parameter("p", 4.0);
    const std::string written = write([&](output_archive_t& ar) {
        save_parameter_t(ar, p);
        save_parameter_t(ar, p);
    });
    // The second save adds four bytes, the plain id 1 without the high bit. It repeats neither the
    // version of parameter_t nor the name or fields.
    EXPECT_EQ(hex(written), hex(as_string(cat({
                                u32(0),                                      // version of parameter_t
                                u32(0x80000001), text("parameter_handler"),  // id 1, first occurrence
                                u32(0),                                      // version of parameter_h
                                u32(0), flag(true),                          // abc_parameter_i part
                                constructed_fields("p", 4.0, 2.0, 6.0),
                                u32(1),  // the second save
                            }))));
    const auto back = loaded(written, 2);
    // The hash follows the object and not its contents, so equal hashes mean that both loaded
    // parameters share one handler.
    EXPECT_EQ(back[0].get_hash_int(), back[1].get_hash_int());
}

TEST_F(parameter_record_test, an_empty_parameter_is_its_version_and_id_0) {
    const std::string written = write([](output_archive_t& ar) { save_parameter_t(ar, parameter_t()); });
    // The first four bytes are the version of parameter_t and the next four the id 0, which stands
    // for no object; no name or fields follow.
    EXPECT_EQ(hex(written), "00 00 00 00 00 00 00 00");
    EXPECT_TRUE(loaded(written, 1)[0].empty());
}

// Found by fuzzing: a damaged flag byte was read into a bool as it stood.
TEST_F(parameter_record_test, a_damaged_flag_byte_is_refused) {
    // The damaged byte sits where the visible flag belongs, right after the two versions. 0x40 is
    // 64 in decimal, the number the message must report. The bytes after it are well formed, so
    // the flag alone causes the refusal.
    const auto record = as_string(cat({u32(0), u32(0x80000001), text("parameter_handler"), u32(0), u32(0),
                                       bytes_t{0x40}, constructed_fields("p", 4.0, 2.0, 6.0)}));
    // The target holds a parameter before the load, so that the hash check at the end can show
    // that a failed load leaves it in place.
    parameter_t target = free_parameter("kept", 1.0);
    const auto kept = target.get_hash_int();
    try {
        read(record, [&](input_archive_t& ar) { load_parameter_t(ar, target); });
        ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "archive flag byte 64 is neither 0 nor 1");
    }
    EXPECT_EQ(target.get_hash_int(), kept);
}

// Found by fuzzing: a sum whose operands were its own id loaded as a cycle that was never freed
// (and whose value would recurse without end).
TEST_F(parameter_record_test, an_expression_that_contains_itself_is_refused) {
    // Both operands are the plain id 1, without the high bit. They refer to the sum itself, whose
    // record is still being read at that point.
    const auto record = as_string(
        cat({u32(0), u32(0x80000001), text("plus_parameter_handler"), versions(5), flag(true), u32(1), u32(1)}));
    parameter_t target = free_parameter("kept", 1.0);
    const auto kept = target.get_hash_int();
    std::string message;
    try {
        read(record, [&](input_archive_t& ar) { load_parameter_t(ar, target); });
    } catch (const std::runtime_error& error) {
        message = error.what();
    }
    // A result of 0 from rfind with start position 0 means that the message begins with this text.
    // The part between the two checked ends is left open.
    EXPECT_EQ(message.rfind("archive entity ", 0), 0u) << message;
    EXPECT_TRUE(message.ends_with(" refers back to itself through its own members")) << message;
    EXPECT_EQ(target.get_hash_int(), kept);
}

// -(-(...(2)...)) with `depth` nodes, as its archive holds it: after the first node, each node is
// its id, its name and its visible flag, and its operand the next one.
std::string minus_chain_record(std::uint32_t depth) {
    // The first node brings the five class versions. Later nodes are of the same classes and write
    // none, which is why the loop below adds just id, name and flag.
    bytes_t record = cat({u32(0), u32(0x80000001), text("unary_minus_parameter_handler"), versions(5), flag(true)});
    for (std::uint32_t id = 2; id <= depth; ++id) {
        const bytes_t node = cat({u32(0x80000000 | id), text("unary_minus_parameter_handler"), flag(true)});
        record.insert(record.end(), node.begin(), node.end());
    }
    // The constant takes the id after the last node: with depth 3 the minus nodes are 1 to 3 and
    // the constant is 4. It adds one version, for its own class.
    return as_string(
        cat({record, u32(0x80000000 | (depth + 1)), text("value_handler"), versions(1), flag(true), f64(2.0)}));
}

// A record nests a call of the load in another, and the walks over what it makes recurse as
// deep: past its limit an archive is refused, where it would overflow the stack.
TEST_F(parameter_record_test, records_nest_as_deep_as_the_limit) {
    // The body runs on a stack chosen for deep walks, since loading, evaluating and destroying a
    // chain as long as the limit may recurse once per node.
    thread_stack::on_stack_of(thread_stack::deep_walk_stack, [&] {
        const parameter_t three = make_unary_minus_parameter(
            make_unary_minus_parameter(make_unary_minus_parameter(parameter_t::make_from_value(2.0))));
        // Compares the hand-built chain with a real save at depth 3, so that the longer chains
        // below rest on a layout known to match.
        EXPECT_EQ(hex(write([&](output_archive_t& ar) { save_parameter_t(ar, three); })), hex(minus_chain_record(3)));
        const std::uint32_t limit = serialization::max_record_nesting;
        // The limit counts the constant at the bottom too.
        const parameter_t deepest = loaded(minus_chain_record(limit - 1), 1)[0];
        // The chain has limit - 1 minus signs. An even limit leaves an odd number of them and so
        // -2.0: a limit of 4 would mean three signs.
        EXPECT_EQ(deepest.getp()->get_value(), limit % 2 == 0 ? -2.0 : 2.0);
        parameter_t target = free_parameter("kept", 1.0);
        const auto kept = target.get_hash_int();
        std::string message;
        try {
            // With the constant, this chain has limit + 1 nested records, one more than allowed,
            // and that is the depth the message names.
            read(minus_chain_record(limit), [&](input_archive_t& ar) { load_parameter_t(ar, target); });
        } catch (const std::runtime_error& error) {
            message = error.what();
        }
        EXPECT_EQ(message, "serializing failed: records nested " + std::to_string(limit + 1) +
                               " deep, beyond the limit of " + std::to_string(limit));
        EXPECT_EQ(target.get_hash_int(), kept);
    });
}

TEST_F(parameter_record_test, every_field_but_the_note_comes_back) {
    auto p = free_parameter("p", 4.0);
    auto* h = p.getp();
    h->set_physical_max(10.0);
    // The value stops at the user maximum of 6.0, which is 1.5 times the constructed 4.0 and lies
    // below the physical maximum of 10.0. This also sets the hit_max flag that is checked after
    // loading.
    h->set_value(20.0, false, false);
    h->set_scale(2.5);
    h->set_factor(0.5);
    h->set_error(0.25);
    h->set_flag(true);
    h->set_text("text");
    h->set_note("note");
    h->set_visible(false);
    h->set_fixed(true);
    auto back = loaded(write([&](output_archive_t& ar) { save_parameter_t(ar, p); }), 1)[0];
    const auto& l = dynamic_cast<const parameter_h&>(*back.getp());
    EXPECT_EQ(l.get_name(), "p");
    EXPECT_EQ(l.get_raw_value(), 6.0);
    EXPECT_TRUE(l.hit_max());
    EXPECT_FALSE(l.hit_min());
    EXPECT_EQ(l.get_scale(), 2.5);
    EXPECT_EQ(l.get_factor(), 0.5);
    // The 0.25 set above is not expected here: the loaded parameter, which is fixed, reports an
    // error of 0.0.
    EXPECT_EQ(l.get_error(), 0.0);
    EXPECT_TRUE(l.is_fixed());
    EXPECT_TRUE(l.get_flag());
    EXPECT_EQ(l.get_text(), "text");
    // The note is not part of the record, so the loaded parameter has an empty one.
    EXPECT_EQ(l.get_note(), "");
    EXPECT_FALSE(l.is_visible());
    EXPECT_EQ(l.user_min().limit, 2.0);
    EXPECT_EQ(l.user_max().limit, 6.0);
    EXPECT_FALSE(l.physical_min().active);
    EXPECT_EQ(l.physical_max().limit, 10.0);
    EXPECT_TRUE(l.physical_max().active);
    // The reference value (limits centre while unset) came back too.
    back.getp()->set_min(-inf);
    // 2.0 is half of the reference value 4.0. Half of the current value 6.0 would be 3.0, so the
    // check tells the two apart.
    EXPECT_EQ(back.getp()->get_min(false), 2.0);
}

TEST_F(parameter_record_test, a_sum_of_one_parameter_writes_it_once) {
    const auto a = free_parameter("a", 4.0);
    const std::string written = write([&](output_archive_t& ar) {
        save_parameter_t(ar, make_plus_parameter(a, a));
        save_parameter_t(ar, make_minus_parameter(a, a));
    });
    // plus_parameter_h, plus_handler_h, the binary holder, abc_math_parameter_h, abc_parameter_i.
    const bytes_t sum_record = cat({u32(0x80000001), text("plus_parameter_handler"), versions(5), flag(true)});
    // Only minus_parameter_h and minus_handler_h are new.
    const bytes_t difference_record = cat({u32(0x80000003), text("minus_parameter_handler"), versions(2), flag(true)});
    // Ids follow the order of first writing: the sum is 1, its operand 2 and the difference 3. The
    // difference finds its operand already in the archive and refers to it twice by id. The
    // version of parameter_t stands once, at the front.
    EXPECT_EQ(hex(written),
              hex(as_string(cat({u32(0), sum_record, first_free_parameter(2, "a", 4.0), u32(2),  // a twice
                                 difference_record, u32(2), u32(2)}))));

    const auto back = loaded(written, 2);
    const auto& sum = dynamic_cast<const entities::plus_parameter_h<parameter_t>&>(*back[0].getp());
    EXPECT_EQ(sum.operand<0>().get_hash_int(), sum.operand<1>().get_hash_int());
    const auto& difference = dynamic_cast<const entities::minus_parameter_h<parameter_t>&>(*back[1].getp());
    // Sharing reaches across separate saves: the difference loaded second uses the very operand
    // that was made while loading the sum.
    EXPECT_EQ(difference.operand<0>().get_hash_int(), sum.operand<0>().get_hash_int());
    EXPECT_EQ(back[0].getp()->get_value(), 8.0);
}

// Version words differ by family: a one-argument function writes its holder's, a gamma node none.
TEST_F(parameter_record_test, one_argument_and_gamma_nodes_write_their_layouts) {
    const auto x = free_parameter("x", 4.0);
    const std::string written = write([&](output_archive_t& ar) {
        save_parameter_t(ar, make_sqrt_parameter(x));
        save_parameter_t(
            ar, parameter_t::make_from_handler(std::make_unique<entities::gamma_p_parameter_h<parameter_t>>(x, x)));
        save_parameter_t(ar, parameter_t::make_from_value(2.5));
    });
    // sqrt_parameter_h, the one-argument holder, abc_math_parameter_h, abc_parameter_i.
    const bytes_t root = cat({u32(0x80000001), text("sqrt_parameter_handler"), versions(4), flag(true)});
    // gamma_p_parameter_h only: the gamma family writes no holder version.
    const bytes_t gamma = cat({u32(0x80000003), text("gamma_p_parameter_handler"), versions(1), flag(true)});
    const bytes_t constant = cat({u32(0x80000004), text("value_handler"), versions(1), flag(true), f64(2.5)});
    // The root is id 1 and x is 2, so the gamma node, written third, refers to x twice by its
    // plain id. The constant has no operands and ends with its number.
    EXPECT_EQ(hex(written),
              hex(as_string(cat({u32(0), root, first_free_parameter(2, "x", 4.0), gamma, u32(2), u32(2), constant}))));
}

TEST_F(parameter_record_test, a_free_parameter_shared_by_two_owners_is_shared_after_loading) {
    const auto a = free_parameter("a", 4.0);
    const auto first = make_plus_parameter(a, free_parameter("b", 1.0));
    const auto second = make_multiply_parameter(a, free_parameter("c", 2.0));
    const auto back = loaded(write([&](output_archive_t& ar) {
                                 save_parameter_t(ar, first);
                                 save_parameter_t(ar, second);
                             }),
                             2);
    const auto loaded_a = back[0].get_parameters().at(0);
    EXPECT_EQ(back[1].get_parameters().at(0).get_hash_int(), loaded_a.get_hash_int());
    // The load makes a new object even though the original is still alive in this process.
    EXPECT_NE(loaded_a.get_hash_int(), a.get_hash_int());
    // The load rewired both owners to it.
    int heard = 0;
    const auto c1 = back[0].bind(value_changed_event, [&] { ++heard; });
    const auto c2 = back[1].bind(value_changed_event, [&] { ++heard; });
    // The copy gives access to a non-const handler and still refers to the shared object. The new
    // value therefore reaches both owners: 5.0 + 1.0 is 6.0 and 5.0 * 2.0 is 10.0, with one event
    // heard from each.
    parameter_t(loaded_a).getp()->set_value(5.0, false, false);
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(back[0].getp()->get_value(), 6.0);
    EXPECT_EQ(back[1].getp()->get_value(), 10.0);
}

TEST_F(parameter_record_test, a_vector_of_parameters_keeps_its_sharing) {
    const auto a = free_parameter("a", 4.0);
    const std::vector<parameter_t> parameters = {a, free_parameter("b", 1.0), a};
    // The vector starts with an old element, so that the size check below shows that loading
    // replaces the contents and does not append to them.
    std::vector<parameter_t> back = {free_parameter("old", 1.0)};
    read(write([&](output_archive_t& ar) { serialization::save_parameter_vector(ar, parameters); }),
         [&](input_archive_t& ar) { serialization::load_parameter_vector(ar, back); });
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].get_hash_int(), back[2].get_hash_int());
    EXPECT_EQ(back[1].getp()->get_name(), "b");
}

// Returns the object as its event_dispatcher_i base, so callers cast it to the class they expect.
// The hash is an output that these tests do not need.
std::unique_ptr<entities::event_dispatcher_i> registry_default(const std::string& name) {
    std::size_t hash = 0;
    return serialization::create_registered(name, hash);
}

TEST_F(parameter_record_test, registry_defaults) {
    const auto made = registry_default("parameter_handler");
    const auto& p = dynamic_cast<const parameter_h&>(*made);
    EXPECT_EQ(p.get_raw_value(), 0.0);
    EXPECT_EQ(p.get_scale(), 1.0);
    EXPECT_EQ(p.get_factor(), 1.0);
    EXPECT_FALSE(p.is_fixed());
    EXPECT_TRUE(p.is_visible());
    // Default limits are inactive and hold infinities as their numbers, unlike the finite, active
    // ones that a parameter gets from a constructor value.
    EXPECT_FALSE(p.user_min().active || p.user_max().active);
    EXPECT_EQ(p.user_min().limit, -inf);
    EXPECT_EQ(p.physical_max().limit, inf);

    EXPECT_EQ(dynamic_cast<const entities::value_h<parameter_t>&>(*registry_default("value_handler")).get_value(), 0.0);
    // This name ends in "_h" where its neighbours end in "_handler". It is the registered key as
    // it stands, so a lookup must use exactly this spelling.
    EXPECT_NE(
        dynamic_cast<const entities::acosh_parameter_h<parameter_t>*>(registry_default("acosh_parameter_h").get()),
        nullptr);
    const auto sine = registry_default("sin_parameter_handler");
    // A sine made by the registry has been given no operand yet. Asking for its value must throw,
    // as there is nothing to compute from.
    EXPECT_THROW(dynamic_cast<const entities::abc_parameter_i<parameter_t>&>(*sine).get_value(), ulvane::ulvane_exc);
}

TEST_F(parameter_record_test, every_name_resolves_and_registering_again_changes_nothing) {
    const char* names[] = {
        "parameter_handler",
        "value_handler",
        "arg_parameter_handler",
        "imag_parameter_handler",
        "real_parameter_handler",
        "norm_parameter_handler",
        "abs_parameter_handler",
        "sin_parameter_handler",
        "sinc_parameter_handler",
        "j1_over_x_parameter_handler",
        "cos_parameter_handler",
        "tan_parameter_handler",
        "sinh_parameter_handler",
        "cosh_parameter_handler",
        "tanh_parameter_handler",
        "exp_parameter_handler",
        "log_parameter_handler",
        "log10_parameter_handler",
        "sqrt_parameter_handler",
        "erf_parameter_handler",
        "erfc_parameter_handler",
        "asin_parameter_handler",
        "acos_parameter_handler",
        "atan_parameter_handler",
        "atan2_parameter_handler",
        "asinh_parameter_handler",
        "acosh_parameter_h",
        "atanh_parameter_handler",
        "log2_parameter_handler",
        "gamma_p_parameter_handler",
        "gamma_q_parameter_handler",
        "tgamma_lower_parameter_handler",
        "tgamma_upper_parameter_handler",
        "cyl_bessel_j_parameter_handler",
        "plus_parameter_handler",
        "minus_parameter_handler",
        "multiply_parameter_handler",
        "divide_parameter_handler",
        "power_parameter_handler",
        "unary_minus_parameter_handler",
        "unary_plus_parameter_handler",
        "conditional_parameter_handler",
        "bool_value_handler",
        "bool_logical_and_operator_handler",
        "bool_logical_or_operator_handler",
        "bool_logical_not_operator_handler",
        "bool_equal_to_operator_handler",
        "bool_close_to_handler",
        "bool_not_equal_to_operator_handler",
        "bool_greater_operator_handler",
        "bool_greater_equal_operator_handler",
        "bool_less_operator_handler",
        "bool_less_equal_operator_handler",
    };
    // Checks both directions: the name makes an object, and the object's dynamic type leads back
    // to the same name. Two names that made the same type would fail here, since a type reports
    // one name. The null check stops the test before the object is used.
    for (const char* name : names) {
        const auto made = registry_default(name);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_EQ(serialization::registered_name_of(ulvane::test::dynamic_type(made)), name);
    }
    // SetUp has already registered everything, so this is the full count. A second registration
    // that added an entry would raise it.
    const std::size_t before = serialization::handlers().nameToHash.size();
    entities::register_parameter_classes();
    entities::register_constraint_classes();
    EXPECT_EQ(serialization::handlers().nameToHash.size(), before);
}

}  // namespace
