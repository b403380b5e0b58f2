/*
 * Checks how entity handlers call an attached Python object through an installed table of function
 * pointers. The tests attach the address of a local int as the object, raise events on nodes,
 * parameters or a box, and compare what the fake table recorded: the calls in order and the
 * reference counts. The fake keeps its records in static members and the table is installed
 * globally, so the fixture resets both before each test and installs a null table afterwards.
 */
#include "ulvane/core/entities/python_hooks.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/entities/test_entities.h"
#include "support/error_of.h"
#include "ulvane/core/entities/ulvane_exc.h"

namespace {

using namespace test_entities;
using ulvane::core::entities::python_hooks_t;

// A stand-in for the Python layer: records every call, holds reference counts, and fails the
// methods it is told to fail.
struct fake_python {
    static inline std::vector<std::string> log;
    // An object not seen before starts at 0 through operator[], so 1 means one incref still
    // unmatched and 0 means increfs and decrefs balance.
    static inline std::map<PyObject*, int> references;
    static inline std::set<std::string> failing;
    static inline bool available = true;

    static void incref(PyObject* object) { ++references[object]; }
    static void decref(PyObject* object) { --references[object]; }
    static int gil_ensure() {
        log.push_back("ensure");
        // gil_release logs the state it is given, so "release 7" appears in the log only when the
        // caller hands this very value back.
        return 7;
    }
    static void gil_release(int state) { log.push_back("release " + std::to_string(state)); }
    static bool call_method(PyObject*, const std::string& method, int* error_flag) {
        // Returning false, with nothing logged and error_flag untouched, means the call could not
        // be made at all; a method that ran and failed returns true with error_flag set to -1.
        if (!available) return false;
        log.push_back(method);
        *error_flag = failing.contains(method) ? -1 : 0;
        return true;
    }
    // The initializers follow the member order of python_hooks_t. incref and decref have the same
    // type, so swapping them would still compile. Static storage keeps the installed pointer valid
    // between SetUp and TearDown.
    static constexpr python_hooks_t table{incref, decref, gil_ensure, gil_release, call_method};
};

class python_hooks_test : public ::testing::Test {
protected:
    void SetUp() override {
        fake_python::log.clear();
        fake_python::references.clear();
        fake_python::failing.clear();
        fake_python::available = true;
        ulvane::core::entities::install_python_hooks(&fake_python::table);
    }
    void TearDown() override { ulvane::core::entities::install_python_hooks(nullptr); }

    // The result serves as an identity only: the fake uses it as a map key and does not
    // dereference it, so it must not reach code that expects a real PyObject.
    static PyObject* object(int& storage) { return reinterpret_cast<PyObject*>(&storage); }
};

TEST_F(python_hooks_test, hooks_run_with_the_gil_held) {
    int storage = 0;
    node_t node = node_t::make();
    node.h().set_py_object(object(storage));
    node.dispatch_value_changed();
    node.dispatch_state_changed();
    EXPECT_EQ(fake_python::log, (std::vector<std::string>{"ensure", "on_value_changed", "release 7", "ensure",
                                                          "on_state_changed", "release 7"}));
}

TEST_F(python_hooks_test, the_attached_object_holds_one_reference) {
    int first = 0, second = 0;
    {
        node_t node = node_t::make();
        node.h().set_py_object(object(first));
        // Attaching the object that is already attached must leave the count at 1, neither adding
        // a second reference nor losing the first.
        node.h().set_py_object(object(first));
        EXPECT_EQ(fake_python::references[object(first)], 1);
        node.h().set_py_object(object(second));
        EXPECT_EQ(fake_python::references[object(first)], 0);
        EXPECT_EQ(fake_python::references[object(second)], 1);

        const std::unique_ptr<node_t> clone(node.clone());
        // A clone starts without a Python object, so it neither shares the reference nor gives it
        // back when it is destroyed.
        EXPECT_EQ(clone->h().py_object(), nullptr);
    }
    // Node and clone are both gone here; the node's destruction gave back the one reference it
    // held.
    EXPECT_EQ(fake_python::references[object(second)], 0);
}

TEST_F(python_hooks_test, no_object_or_no_table_calls_nothing) {
    node_t node = node_t::make();
    node.dispatch_state_changed();
    int storage = 0;
    node.h().set_py_object(object(storage));
    // Once the object is released, the event below finds nothing to call and does not even take
    // the GIL, since "ensure" would show up in the log.
    node.h().release_py_object();
    node.dispatch_value_changed();
    EXPECT_TRUE(fake_python::log.empty());

    ulvane::core::entities::install_python_hooks(nullptr);
    node.h().set_py_object(object(storage));
    node.dispatch_state_changed();
    EXPECT_TRUE(fake_python::log.empty());
    node.h().release_py_object();
}

// A failing hook in the middle of a chain: every implementation still reacts, every cache on
// the way up is cleared, and then the error is reported.
TEST_F(python_hooks_test, a_failing_hook_lets_the_event_climb_first) {
    const auto p = make_parameter("p");
    node_t leaf = node_t::make({p});
    node_t middle = node_t::make({}, {leaf});
    node_t root = node_t::make({}, {middle});
    int storage = 0;
    // Only the lowest node has an object, so the failure comes at the first step of the climb,
    // with middle and root still to react.
    leaf.h().set_py_object(object(storage));
    fake_python::failing = {"on_value_changed", "on_state_changed"};

    EXPECT_EQ(error_of([&] { set_raw(p, 1.0); }), "Python 'on_value_changed' method returned error");
    for (node_t* node : {&leaf, &middle, &root}) {
        EXPECT_EQ(node->h().value_changes, 1);
        EXPECT_FALSE(node->h().value_cache_valid);
    }
    // The GIL state is handed back although the method reported an error.
    EXPECT_EQ(fake_python::log.back(), "release 7");

    root.count_parameters();
    EXPECT_EQ(error_of([&] { p.dispatch_state_changed(); }), "Python 'on_state_changed' method returned error");
    for (node_t* node : {&leaf, &middle, &root}) EXPECT_FALSE(node->h().structure_cache_valid);
    // A higher counter after the second count shows that root iterated again instead of answering
    // from its cache.
    const int before = root.h().iterations;
    root.count_parameters();
    EXPECT_GT(root.h().iterations, before);
}

TEST_F(python_hooks_test, several_failures_raise_one_error_and_leave_nothing_behind) {
    node_t leaf = node_t::make();
    node_t root = node_t::make({}, {leaf});
    int a = 0, b = 0;
    leaf.h().set_py_object(object(a));
    root.h().set_py_object(object(b));
    // The methods of both leaf and root fail during the one event, yet the caller sees a single
    // exception, thrown after root has reacted.
    fake_python::failing = {"on_value_changed"};
    EXPECT_EQ(error_of([&] { leaf.dispatch_value_changed(); }), "Python 'on_value_changed' method returned error");
    EXPECT_EQ(root.h().value_changes, 1);
    // Nothing is left behind for the next event.
    fake_python::failing.clear();
    EXPECT_EQ(error_of([&] { leaf.dispatch_value_changed(); }), "<no exception>");
}

TEST_F(python_hooks_test, a_hook_reached_outside_a_dispatch_raises_at_once) {
    node_t node = node_t::make();
    int storage = 0;
    node.h().set_py_object(object(storage));
    fake_python::failing = {"on_state_changed"};
    // This calls the handler's reaction directly instead of going through dispatch_state_changed,
    // so the error is thrown from the hook itself.
    EXPECT_EQ(error_of([&] { node.h().on_state_changed(); }), "Python 'on_state_changed' method returned error");
    // No event is travelling, so nothing waits for the error: the rest of the reaction is skipped.
    EXPECT_TRUE(node.h().structure_cache_valid);
}

// A constrained entity keeps its lists when its hook fails outside an event; inside one, the event
// clears them on its way and the error comes afterwards.
TEST_F(python_hooks_test, a_failing_hook_and_the_lists_of_a_constrained_entity) {
    box_t box = box_t::make({make_parameter("a")});
    // Changing m_parameters directly raises no event, so the box goes on answering with its old
    // list of one. The failed direct call leaves it at 1; the dispatched event clears it, and the
    // next query finds 2.
    box.h().m_parameters.push_back(make_parameter("b"));
    int storage = 0;
    box.h().set_py_object(object(storage));
    fake_python::failing = {"on_state_changed"};
    EXPECT_EQ(error_of([&] { box.h().on_state_changed(); }), "Python 'on_state_changed' method returned error");
    EXPECT_EQ(box.get_parameters().size(), 1u);
    EXPECT_EQ(error_of([&] { box.dispatch_state_changed(); }), "Python 'on_state_changed' method returned error");
    EXPECT_EQ(box.get_parameters().size(), 2u);
    box.h().release_py_object();
}

TEST_F(python_hooks_test, an_unavailable_cy_call_func_is_reported) {
    node_t node = node_t::make();
    int storage = 0;
    node.h().set_py_object(object(storage));
    fake_python::available = false;
    EXPECT_EQ(error_of([&] { node.dispatch_value_changed(); }),
              "Python 'on_value_changed' method could not be called: cy_call_func of ulvane.core.common is not "
              "available");
    // The fake refused before logging the method name, so just the GIL pair remains: the state is
    // given back on this path too.
    EXPECT_EQ(fake_python::log, (std::vector<std::string>{"ensure", "release 7"}));
}

}  // namespace
