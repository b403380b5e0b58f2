// The parameter block: a list of parameters whose plain ones (free parameters as a plain number
// makes them) go as one block of their values, every other one as its handle record. Each comes
// back with a record equal to the one it had, and the sharing stays, with the records around the
// block too.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "support/archive_bytes.h"
#include "ulvane/core/entities/constraint_nodes.h"
#include "ulvane/core/entities/parameter_h.h"
#include "ulvane/core/entities/parameter_nodes.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_h.h"

namespace {

using namespace archive_bytes;
using namespace ulvane::core;
using serialization::input_archive_t;
using serialization::load_parameter_block;
using serialization::load_parameter_t;
using serialization::output_archive_t;
using serialization::save_parameter_block;
using serialization::save_parameter_t;
using parameter_h = entities::parameter_h<parameter_t>;

// SetUp runs before each test, so tests that share a process repeat these registrations, and all
// three calls have to tolerate being made again.
class parameter_block_test : public ::testing::Test {
protected:
    void SetUp() override {
        entities::register_setting_classes();
        entities::register_constraint_classes();
        entities::register_parameter_classes();
    }
};

// Each call builds a new implementation, so two calls with equal arguments give two separate
// parameters. Copying the returned handle is what makes the sharing tested below.
parameter_t free_parameter(std::string name, double value) {
    return parameter_t::make_from_handler(std::make_unique<parameter_h>(std::move(name), value));
}

// The record of a parameter alone in an archive: all of its state that an archive keeps.
std::string record_of(const parameter_t& parameter) {
    // Saving into an archive of its own keeps neighbouring records out of the bytes, so two
    // parameters with equal state can be compared as strings.
    return write([&](output_archive_t& ar) { save_parameter_t(ar, parameter); });
}

// Saves and loads through separate archives, so the result can depend on nothing but the bytes. A
// caller that also checks the encoded size passes `written`; null skips the copy.
std::vector<parameter_t> through_block(const std::vector<parameter_t>& parameters, std::string* written = nullptr) {
    const std::string bytes = write([&](output_archive_t& ar) { save_parameter_block(ar, parameters); });
    if (written) *written = bytes;
    std::vector<parameter_t> back;
    read(bytes, [&](input_archive_t& ar) { load_parameter_block(ar, back); });
    return back;
}

// NaN compares unequal to itself, and -0 compares equal to 0, so the cases using them are checked
// by record bytes rather than by value.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The bytes of a block of n plain parameters: the count, the two array records' versions and
// headers, the first id, then a value and a flag each.
std::size_t plain_block_bytes(std::size_t n) { return 8 + 2 * (4 + 24) + 4 + n * (8 + 1); }

// A parameter as parameter_obj(v) makes it, then changed; whether it is still plain.
struct plain_case_t {
    const char* name;
    // A factory rather than a ready parameter: the table is initialised before SetUp has
    // registered the classes, while the test calls this afterwards.
    std::function<parameter_t()> make;
    // True when the block is expected to hold the parameter as a value and a flag, without a
    // handle record.
    bool plain;
};

// Makes parameter_obj(4), then applies `change` to its implementation.
std::function<parameter_t()> changed(std::function<void(parameter_t::implementation_type&)> change) {
    // Captures `change` by value because the returned function outlives this call's argument. The
    // edit goes through getp() to the implementation that the returned handle owns, so it travels
    // with `p`.
    return [change] {
        auto p = free_parameter("", 4.0);
        change(*p.getp());
        return p;
    };
}

// A plain parameter is rebuilt from its value alone, so a case is plain when that restores its
// whole record. Setting 5 on a parameter made from 4 therefore counts as not plain, while a note
// leaves the case plain because losing it changes no record.
const plain_case_t plain_cases[] = {
    {"as made from 4", [] { return free_parameter("", 4.0); }, true},
    {"as made from 0", [] { return free_parameter("", 0.0); }, true},
    {"as made from -0", [] { return free_parameter("", -0.0); }, true},
    {"as made from NaN", [] { return free_parameter("", nan); }, true},
    {"as made from -1e300", [] { return free_parameter("", -1e300); }, true},
    {"with a note, which no record holds", changed([](auto& p) { p.set_note("note"); }), true},
    {"named", [] { return free_parameter("x", 4.0); }, false},
    {"given another value", changed([](auto& p) { p.set_value(5.0, false, false); }), false},
    {"given its own limits", changed([](auto& p) { p.set_limits(0.0, 8.0); }), false},
    {"fixed", changed([](auto& p) { p.set_fixed(true); }), false},
    {"scaled", changed([](auto& p) { p.set_scale(2.0); }), false},
    {"hidden", changed([](auto& p) { p.set_visible(false); }), false},
    {"given a physical limit", changed([](auto& p) { p.set_physical_max(100.0); }), false},
    {"a constant", [] { return parameter_t::make_from_value(4.0); }, false},
    {"an expression", [] { return make_plus_parameter(free_parameter("", 1.0), free_parameter("", 2.0)); }, false},
};

TEST_F(parameter_block_test, each_parameter_comes_back_with_its_record_the_plain_ones_as_their_values) {
    for (const auto& c : plain_cases) {
        SCOPED_TRACE(c.name);
        const parameter_t original = c.make();
        std::string written;
        const auto back = through_block({original}, &written);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(hex(record_of(back[0])), hex(record_of(original)));
        // The hash tells implementations apart: equal records must still belong to a newly loaded
        // parameter, not to the original.
        EXPECT_NE(back[0].get_hash_int(), original.get_hash_int());
        // One plain parameter takes 8 + 56 + 4 + 9 = 77 bytes. The comparison works both ways: a
        // plain case must have this size, and any other case must differ from it.
        EXPECT_EQ(written.size() == plain_block_bytes(1), c.plain);
    }
}

// For 1000 parameters the size is 68 + 9000 = 9068 bytes, so the fixed part is paid once. The
// values 0, 0.5, 1 and so on are distinct and exact in binary, so the loop also proves that the
// order is kept.
TEST_F(parameter_block_test, a_plain_parameter_takes_its_value_and_flag_bytes) {
    std::vector<parameter_t> many;
    for (int i = 0; i < 1000; ++i) many.push_back(free_parameter("", 0.5 * i));
    std::string written;
    const auto back = through_block(many, &written);
    EXPECT_EQ(written.size(), plain_block_bytes(1000));
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(back[i].getp()->get_value(), 0.5 * i);
}

// Where else a parameter of the block is, and which loaded handles must share an implementation.
struct sharing_case_t {
    const char* name;
    // Writes `plain` twice into one archive, by whichever route the case names.
    std::function<void(output_archive_t&, const parameter_t& plain)> save;
    // Must read in the order `save` wrote, and return exactly the two handles that are expected to
    // share.
    std::function<std::vector<parameter_t>(input_archive_t&)> load;
};

std::vector<parameter_t> loaded_block(input_archive_t& ar) {
    std::vector<parameter_t> block;
    load_parameter_block(ar, block);
    return block;
}

parameter_t loaded_record(input_archive_t& ar) {
    parameter_t p;
    load_parameter_t(ar, p);
    return p;
}

const sharing_case_t sharing_cases[] = {
    {"twice in the block",
     [](output_archive_t& ar, const parameter_t& p) {
         save_parameter_block(ar, {p, p});
     },
     loaded_block},
    {"in a record before the block",
     [](output_archive_t& ar, const parameter_t& p) {
         // The parameter already has a full record when the block is written, so its block entry
         // must lead back to that implementation instead of creating a second one.
         save_parameter_t(ar, p);
         save_parameter_block(ar, {p});
     },
     [](input_archive_t& ar) {
         auto first = loaded_record(ar);
         return std::vector<parameter_t>{first, loaded_block(ar)[0]};
     }},
    {"in a record after the block",
     [](output_archive_t& ar, const parameter_t& p) {
         // Here the block comes first and holds the parameter as a bare value. The later record
         // can join it because plain parameters take pointer ids, counted from the first id stored
         // in the block.
         save_parameter_block(ar, {p});
         save_parameter_t(ar, p);
     },
     [](input_archive_t& ar) {
         auto block = loaded_block(ar);
         return std::vector<parameter_t>{block[0], loaded_record(ar)};
     }},
    {"an operand of an expression before it in the block",
     [](output_archive_t& ar, const parameter_t& p) {
         // The same parameter is reached through the expression's record and as the block's second
         // entry. The other operand is a separate parameter, so it cannot be mistaken for the
         // shared one.
         save_parameter_block(ar, {make_minus_parameter(p, free_parameter("", 1.0)), p});
     },
     [](input_archive_t& ar) {
         auto block = loaded_block(ar);
         // Operand 0 is the left side of the subtraction, which is the shared parameter.
         return std::vector<parameter_t>{block[0].get_parameters().at(0), block[1]};
     }},
};

TEST_F(parameter_block_test, a_plain_parameter_shared_when_saved_is_shared_after_loading) {
    for (const auto& c : sharing_cases) {
        SCOPED_TRACE(c.name);
        const parameter_t plain = free_parameter("", 3.0);
        std::vector<parameter_t> back;
        read(write([&](output_archive_t& ar) { c.save(ar, plain); }), [&](input_archive_t& ar) { back = c.load(ar); });
        ASSERT_EQ(back.size(), 2u);
        // Equal hashes mean one implementation behind both handles; equal values alone would also
        // pass for two copies. The value check after it rules out sharing the wrong parameter.
        EXPECT_EQ(back[0].get_hash_int(), back[1].get_hash_int());
        EXPECT_EQ(back[1].getp()->get_value(), 3.0);
    }
}

// A block's bytes: the count, the values, the first id and the flags.
std::string block_bytes(std::uint64_t count, const std::vector<double>& values, std::uint32_t first_id,
                        const std::vector<unsigned char>& flags) {
    // Each array's header states its own true length, while `count` is passed separately. A case
    // can thus make the parts disagree although every array is well formed by itself.
    bytes_t values_record = cat({u32(0), u64(values.size()), u64(1), u64(values.size())});
    for (double v : values) values_record = cat({values_record, f64(v)});
    const bytes_t flags_record = cat({u32(0), u64(flags.size()), u64(1), u64(flags.size()), flags});
    return as_string(cat({u64(count), values_record, u32(first_id), flags_record}));
}

TEST_F(parameter_block_test, a_damaged_block_is_refused_and_the_target_kept) {
    // Ids are 32 bits wide and plain ones need the top bit, so 0x80000001 is acceptable and 1 is
    // not. From 0xffffffff the first parameter would take the last id, leaving none for the
    // second. The oversized count comes with first id 0, yet the count is what gets reported, so
    // it is checked earlier.
    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"a flag short", block_bytes(2, {1.0}, 0x80000001, {1}),
         "archive parameter block of 2 parameters has 1 flags, 1 of them plain, and 1 values"},
        {"a value short", block_bytes(2, {1.0}, 0x80000001, {1, 1}),
         "archive parameter block of 2 parameters has 2 flags, 2 of them plain, and 1 values"},
        {"a first id without its top bit", block_bytes(1, {1.0}, 1, {1}),
         "archive parameter block: 1 plain parameters cannot take pointer ids from 1"},
        {"ids beyond the last", block_bytes(2, {1.0, 2.0}, 0xffffffff, {1, 1}),
         "archive parameter block: 2 plain parameters cannot take pointer ids from 4294967295"},
        {"a count beyond the bytes", block_bytes(1u << 20, {}, 0, {}), "archive count 1048576 exceeds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A recognisable name in a non-empty target shows whether a failed load cleared, replaced
        // or extended it.
        std::vector<parameter_t> target = {free_parameter("kept", 1.0)};
        try {
            read(c.bytes, [&](input_archive_t& ar) { load_parameter_block(ar, target); });
            // Reached when the load did not throw. The failure is not fatal, so the target is
            // still checked and the remaining cases still run.
            ADD_FAILURE() << "loaded";
        } catch (const std::exception& e) {
            // Matches part of the message, since the count case lists just its beginning.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // Stops the test on a wrong size, before target[0] is read from a vector that might be
        // empty.
        ASSERT_EQ(target.size(), 1u);
        EXPECT_EQ(target[0].getp()->get_name(), "kept");
    }
}

}  // namespace
