/*
 * Round-trips entity handles through the output and input archives and checks what the load
 * rebuilds beyond plain values. Each test builds handles in memory, saves them to a byte string,
 * and loads that string into other handles through the fixture's read helper. The checks then
 * change or dispatch on the loaded parts and read the counters of the loaded node, so they show
 * whether events travel upwards again. Sharing, the attached Python object and empty handles are
 * covered too.
 */
#include "ulvane/core/entities/handle_record.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/entities/test_entities.h"
#include "support/archive_bytes.h"
#include "support/error_of.h"
#include "ulvane/core/entities/constraint_nodes.h"
#include "ulvane/core/entities/constraint_t.h"

namespace {

using namespace test_entities;
using archive_bytes::hex;
using archive_bytes::write;
namespace sz = ulvane::core::serialization;

class entity_record_test : public ::testing::Test {
protected:
    // GoogleTest calls this before each test, so the registration has to tolerate being repeated
    // within one process.
    void SetUp() override { register_test_entities(); }

    // Loads the handles in order from the bytes, with an optional Python object in the archive.
    template <class... H>
    static void read(const std::string& bytes, PyObject* object, H&... handles) {
        std::istringstream stream(bytes);
        // One archive serves all the handles, so an implementation saved twice can be recognised
        // on its second load. The fold below runs left to right, so handles must be passed in the
        // order they were saved.
        input_archive_t ar(stream);
        // Set before the first load, since entities receive the object while they are being
        // loaded.
        ar.set_py_object(object);
        (sz::load_entity_handle(ar, handles), ...);
    }
};

TEST_F(entity_record_test, loading_restores_the_upward_event_flow) {
    const auto p = make_parameter("p", 1.5);
    const node_t source = node_t::make({p}, {node_t::make()});
    node_t loaded;
    read(write([&](output_archive_t& ar) { sz::save_handle(ar, source); }), nullptr, loaded);

    ASSERT_FALSE(loaded.empty());
    parameter_t& loaded_p = loaded.h().m_parameters.at(0);
    node_t& loaded_child = loaded.h().m_children.at(0);
    EXPECT_EQ(loaded_p.getp()->get_raw_value(), 1.5);
    EXPECT_NE(loaded_p.get_hash_int(), p.get_hash_int());

    set_raw(loaded_p, 2.0);
    EXPECT_EQ(loaded.h().value_changes, 1);
    loaded_child.dispatch_state_changed();
    EXPECT_EQ(loaded.h().state_changes, 1);
    loaded.h().m_notes.set_string_value("loaded");
    // The child's dispatch made the count 1 and the node's own setting makes it 2, while the value
    // count stays at the 1 from set_raw.
    EXPECT_EQ(loaded.h().state_changes, 2);
    EXPECT_EQ(loaded.h().value_changes, 1);
    // The child's own settings were wired by its own load.
    loaded_child.h().m_notes.set_string_value("child");
    // One from the dispatch on the child above, one from its setting.
    EXPECT_EQ(loaded_child.h().state_changes, 2);
}

TEST_F(entity_record_test, the_archives_python_object_goes_to_every_entity_but_settings) {
    int storage = 0;
    auto* object = reinterpret_cast<PyObject*>(&storage);
    const node_t source = node_t::make({make_parameter("p")}, {node_t::make()});
    const std::string bytes = write([&](output_archive_t& ar) { sz::save_handle(ar, source); });

    node_t with, without;
    read(bytes, object, with);
    // The same bytes without an object give null pointers, so the object comes from the archive
    // and not from the saved data.
    read(bytes, nullptr, without);
    EXPECT_EQ(with.h().py_object(), object);
    EXPECT_EQ(with.h().m_parameters.at(0).getp()->py_object(), object);
    EXPECT_EQ(with.h().m_children.at(0).h().py_object(), object);
    EXPECT_EQ(without.h().py_object(), nullptr);
    EXPECT_EQ(without.h().m_children.at(0).h().py_object(), nullptr);
    // The pointer refers to a plain int, not a real Python object, so each entity that received it
    // gives it up before the node is destroyed.
    with.h().release_py_object();
    with.h().m_parameters.at(0).getp()->release_py_object();
    with.h().m_children.at(0).h().release_py_object();
}

TEST_F(entity_record_test, shared_implementations_come_back_shared_and_wired_once) {
    const auto p = make_parameter("p");
    const node_t source = node_t::make({p, p});
    const std::string bytes = write([&](output_archive_t& ar) {
        sz::save_handle(ar, source);
        sz::save_handle(ar, source);
    });
    node_t first, second;
    read(bytes, nullptr, first, second);
    EXPECT_EQ(first.get_hash_int(), second.get_hash_int());
    auto& parameters = first.h().m_parameters;
    EXPECT_EQ(parameters.at(0).get_hash_int(), parameters.at(1).get_hash_int());
    // Two member handles and two handle loads, but one subscription to each peer.
    set_raw(parameters.at(0), 4.0);
    // A subscription for each of the two member handles would count 2 here.
    EXPECT_EQ(first.h().value_changes, 1);
    first.h().m_notes.set_string_value("x");
    EXPECT_EQ(first.h().state_changes, 1);
}

TEST_F(entity_record_test, an_empty_handle_loads_empty_and_attaches_nothing) {
    int storage = 0;
    // Starts non-empty, so the final check proves that the load replaced the old implementation.
    node_t loaded = node_t::make();
    read(write([](output_archive_t& ar) { sz::save_handle(ar, node_t()); }), reinterpret_cast<PyObject*>(&storage),
         loaded);
    EXPECT_TRUE(loaded.empty());
}

// A default close_to node holds its tolerance settings empty: they are saved as empty handles and
// load back empty, and the load leaves them unwired instead of failing on them.
TEST_F(entity_record_test, a_default_close_to_loads_with_empty_tolerances) {
    constraint_t close_to;
    close_to.set_shared(std::make_shared<ulvane::core::entities::bool_close_to_h<constraint_t>>());
    const std::string bytes = write([&](output_archive_t& ar) { sz::save_constraint_t(ar, close_to); });
    constraint_t loaded;
    read(bytes, nullptr, loaded);
    ASSERT_FALSE(loaded.empty());
    EXPECT_EQ(loaded.getp()->get_name(), "");
    std::vector<setting_t> tolerances;
    loaded.visit_settings([&](setting_t& s) { tolerances.push_back(s); }, 0);
    ASSERT_EQ(tolerances.size(), 2u);
    EXPECT_TRUE(tolerances[0].empty());
    EXPECT_TRUE(tolerances[1].empty());
    EXPECT_TRUE(error_of([&] {
                    loaded.getp()->evaluate();
                }).ends_with(": attempt to call method of class with empty implementation"));
    // Saving the loaded node again must give identical bytes, which shows that the empty
    // tolerances survive the round trip unchanged.
    EXPECT_EQ(hex(write([&](output_archive_t& ar) { sz::save_constraint_t(ar, loaded); })), hex(bytes));
}

}  // namespace
