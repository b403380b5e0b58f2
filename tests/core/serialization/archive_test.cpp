/*
 * Checks how pointers to polymorphic objects travel through an archive: the exact bytes, the
 * sharing and cycles restored on loading, and the errors that broken records raise. Small classes
 * under two interfaces play the entities, and their registered_name specialisations supply the
 * names that records carry. The fixture registers them before a test, which then saves through
 * write and inspects or reloads the bytes, or feeds hand-built bytes to an input archive. The
 * tables behind handlers() are shared between tests, so no test may count on finding them empty.
 */
#include "ulvane/core/serialization/archive.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "support/archive_bytes.h"
#include "ulvane/core/entities/named_pointer.h"
#include "ulvane/core/serialization/handlers.h"
#include "ulvane/core/serialization/value_records.h"

namespace test_classes {

using ulvane::core::serialization::input_archive_t;
using ulvane::core::serialization::output_archive_t;

// Two unrelated little interfaces, as the system's entity interfaces are.
struct abc_node_i : ulvane::core::entities::event_dispatcher_i {
    virtual void save(output_archive_t& ar, std::uint32_t version) const = 0;
    virtual void load(input_archive_t& ar, std::uint32_t version) = 0;
};

struct node_h : abc_node_i {
    std::int32_t m_value = 0;
    std::shared_ptr<abc_node_i> m_next;
    // Starts at a version that no test here loads (they use 0 and 5), so a load that never ran
    // shows up.
    std::uint32_t m_loaded_version = 99;

    node_h* clone() const override { return new node_h(*this); }
    // Value first, then the nested pointer: load has to read in the same order, and
    // named_pointer_layout pins these bytes.
    void save(output_archive_t& ar, std::uint32_t) const override {
        ulvane::core::serialization::save_value(ar, m_value);
        ulvane::core::serialization::save_named_pointer(ar, m_next);
    }
    void load(input_archive_t& ar, std::uint32_t version) override {
        m_loaded_version = version;
        ulvane::core::serialization::load_value(ar, m_value);
        ulvane::core::serialization::load_named_pointer(ar, m_next);
    }
};

// Related to abc_node_i only through event_dispatcher_i, so an other_h cannot pass as a node. Its
// save and load move no bytes, so its record ends after the version.
struct abc_other_i : ulvane::core::entities::event_dispatcher_i {
    virtual void save(output_archive_t&, std::uint32_t) const {}
    virtual void load(input_archive_t&, std::uint32_t) {}
};

struct other_h : abc_other_i {
    other_h* clone() const override { return new other_h(*this); }
};

// A valid abc_node_i without a registered_name or a Handler call, so saving one through a pointer
// finds no name to write.
struct unregistered_h : abc_node_i {
    unregistered_h* clone() const override { return new unregistered_h(*this); }
    void save(output_archive_t&, std::uint32_t) const override {}
    void load(input_archive_t&, std::uint32_t) override {}
};

// A value type: registered, but never creatable through a pointer record.
struct plain_value {
    int m_x = 0;
};

}  // namespace test_classes

template <>
struct ulvane::core::serialization::registered_name<test_classes::plain_value> {
    static constexpr const char* value = "plain_value";
};
template <>
struct ulvane::core::serialization::registered_name<test_classes::node_h> {
    static constexpr const char* value = "node_handler";
};
template <>
struct ulvane::core::serialization::registered_name<test_classes::other_h> {
    static constexpr const char* value = "other_handler";
};

namespace {

using namespace ulvane::core::serialization;
using test_classes::abc_node_i;
using test_classes::node_h;
using namespace archive_bytes;

class archive_test : public ::testing::Test {
protected:
    // Runs before each test, so the same classes are registered repeatedly in one process; that
    // works only because repeats leave the tables as they were.
    void SetUp() override {
        cereal::detail::Handler<node_h>::registerHandler();
        cereal::detail::Handler<test_classes::other_h>::registerHandler();
        cereal::detail::Handler<test_classes::plain_value>::registerHandler();
    }
};

TEST_F(archive_test, named_pointer_layout) {
    auto a = std::make_shared<node_h>();
    a->m_value = 7;
    auto b = std::make_shared<node_h>();
    b->m_value = 8;
    const std::shared_ptr<abc_node_i> pa = a, pb = b, none;
    const auto written = write([&](output_archive_t& ar) {
        save_named_pointer(ar, pa);
        save_named_pointer(ar, pa);
        save_named_pointer(ar, none);
        save_named_pointer(ar, pb);
    });
    // The top bit of an id marks a first occurrence and the low bits count objects from 1, so a is
    // written as 0x80000001 and then as plain 1. The u32(0) closing each node is its empty m_next.
    const bytes_t expected = cat({
        u32(0x80000001), text("node_handler"), u32(0), u32(7), u32(0),  // first object: name, version, fields
        u32(1),                                                         // repeat: bare id
        u32(0),                                                         // empty pointer
        u32(0x80000002), text("node_handler"), u32(8), u32(0),          // same class again: no version
    });
    EXPECT_EQ(bytes(written), expected);
}

TEST_F(archive_test, round_trip_restores_sharing_and_cycles) {
    auto a = std::make_shared<node_h>();
    a->m_value = 3;
    // The nested pointer is met while a itself is being saved, so it must come out as bare id 1
    // instead of recursing; on loading, the id has to be known before the fields are read.
    a->m_next = a;  // refers to itself
    const std::shared_ptr<abc_node_i> first = a, second = a;
    const auto written = write([&](output_archive_t& ar) {
        save_named_pointer(ar, first);
        save_named_pointer(ar, second);
    });
    // The self-reference would keep the node alive for good. Its bytes are already written, so the
    // cycle can be cut here; the loaded copy needs the same at the end.
    a->m_next.reset();

    std::istringstream stream(written);
    input_archive_t ar(stream);
    std::shared_ptr<abc_node_i> x, y;
    load_named_pointer(ar, x);
    load_named_pointer(ar, y);
    ASSERT_TRUE(x);
    EXPECT_EQ(x, y);
    auto* loaded = dynamic_cast<node_h*>(x.get());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_value, 3);
    EXPECT_EQ(loaded->m_next, x);
    EXPECT_EQ(loaded->m_loaded_version, 0u);
    loaded->m_next.reset();
}

TEST_F(archive_test, loaded_version_reaches_the_object_unchanged) {
    // Built by hand because saving a node writes version 0: here the version is 5, m_value 1 and
    // m_next empty.
    const bytes_t record = cat({u32(0x80000001), text("node_handler"), u32(5), u32(1), u32(0)});
    std::istringstream stream(std::string(record.begin(), record.end()));
    input_archive_t ar(stream);
    std::shared_ptr<abc_node_i> x;
    load_named_pointer(ar, x);
    EXPECT_EQ(dynamic_cast<node_h&>(*x).m_loaded_version, 5u);
}

TEST_F(archive_test, unregistered_class_on_save) {
    const std::shared_ptr<abc_node_i> p = std::make_shared<test_classes::unregistered_h>();
    try {
        write([&](output_archive_t& ar) { save_named_pointer(ar, p); });
        FAIL();
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "serializing failed: type has not been found for test_classes::unregistered_h");
    }
}

// Runs load on a fresh archive over the record and returns the exception text. The marker for no
// exception matches no expected message, so a load that wrongly succeeds fails the comparison.
template <class F>
std::string load_error(const bytes_t& record, F&& load) {
    std::istringstream stream(std::string(record.begin(), record.end()));
    input_archive_t ar(stream);
    try {
        load(ar);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "<no exception>";
}

TEST_F(archive_test, damaged_records_fail_cleanly) {
    // Compared before and after the failing loads: a lookup that inserted the unknown name, as
    // operator[] on a map does, would show as growth.
    const auto sizes = [] {
        const Handlers& h = handlers();
        return std::vector<std::size_t>{h.nameToHash.size(), h.hashToName.size(), h.typeNameToName.size(),
                                        h.hashToFactory.size()};
    };
    const auto before = sizes();
    // Starts non-null, with kept as a second owner, so the loop can tell whether a failed load
    // cleared or replaced it.
    std::shared_ptr<abc_node_i> target = std::make_shared<node_h>();
    const auto kept = target;
    const auto load_node = [&](input_archive_t& ar) { load_named_pointer(ar, target); };

    // The id 5 lacks the top bit, so it is read as a reference to an earlier object. The huge name
    // announces 2^40 = 1099511627776 characters with 0 bytes left, and the count itself must be
    // refused.
    const struct {
        const char* what;
        bytes_t record;
        std::string message;
    } cases[] = {
        {"unknown name", cat({u32(0x80000001), text("nobody")}),
         "serializing failed: type has not been found for nobody"},
        {"other interface", cat({u32(0x80000001), text("other_handler"), u32(0)}),
         "serializing failed: class \"other_handler\" is not a test_classes::abc_node_i"},
        {"value type", cat({u32(0x80000001), text("plain_value")}),
         "serializing failed: class \"plain_value\" cannot be loaded through a pointer record"},
        {"id never recorded", u32(5), "Error while trying to deserialize a smart pointer. Could not find id 5"},
        {"truncated", bytes_t{0x01, 0x00}, "Failed to read 4 bytes from input stream! Read 2"},
        {"huge name", cat({u32(0x80000001), u64(1ull << 40)}),
         "archive count 1099511627776 exceeds what the remaining 0 bytes can hold"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(load_error(c.record, load_node), c.message) << c.what;
        EXPECT_EQ(target, kept) << c.what;
    }
    EXPECT_EQ(sizes(), before);
}

TEST_F(archive_test, repeated_id_of_another_type_is_refused) {
    // Id 1 is a value cell; reading it back as a node must fail.
    const bytes_t record = cat({u32(0x80000001), bytes_t(8, 0), u32(1)});
    // The first load takes id 0x80000001 and eight zero bytes as a double; the second meets bare
    // id 1 in the same archive. Both kinds of pointer share the ids, so the recorded type must be
    // checked before the cell is handed out as a node.
    const auto message = load_error(record, [](input_archive_t& ar) {
        std::shared_ptr<double> cell;
        load_shared_value(ar, cell);
        std::shared_ptr<abc_node_i> node;
        load_named_pointer(ar, node);
    });
    EXPECT_EQ(message, "archive pointer id 1 was loaded as double, not as test_classes::abc_node_i");
}

TEST_F(archive_test, registration_is_first_wins_and_idempotent) {
    const Handlers& h = handlers();
    const auto size = h.nameToHash.size();
    const char* name = cereal::detail::Handler<node_h>::registerHandler();
    // Compares addresses, not text: a repeated registration returns the same stored string.
    EXPECT_EQ(name, cereal::detail::Handler<node_h>::registerHandler());
    EXPECT_EQ(h.nameToHash.size(), size);
    const auto hash = type_hash<node_h>();
    EXPECT_EQ(h.nameToHash.at("node_handler"), hash);
    EXPECT_EQ(h.hashToName.at(hash), "node_handler");
    EXPECT_EQ(h.typeNameToName.at(typeid(node_h).name()), "node_handler");
    // The factory hands over a raw pointer, so the unique_ptr takes ownership and frees the object
    // when the test ends.
    std::unique_ptr<ulvane::core::entities::event_dispatcher_i> made(
        static_cast<ulvane::core::entities::event_dispatcher_i*>(h.hashToFactory.at(hash)()));
    EXPECT_NE(dynamic_cast<node_h*>(made.get()), nullptr);
}

// Uses local Handlers and leaves the shared tables alone. Reading b after the move is part of the
// check: its table must be empty, not merely in some valid state.
TEST(handlers_value, copies_are_independent_and_moves_empty_the_source) {
    Handlers a;
    a.nameToHash["x"] = 1;
    Handlers b = a;
    b.nameToHash["y"] = 2;
    EXPECT_EQ(a.nameToHash.size(), 1u);
    Handlers c = std::move(b);
    EXPECT_EQ(c.nameToHash.size(), 2u);
    EXPECT_TRUE(b.nameToHash.empty());
}

}  // namespace
