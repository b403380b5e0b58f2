/*
 * Checks a signal, the connections that subscribe callbacks to it and the emissions that call
 * them. connect() returns a scoped connection, and the subscription ends when that is
 * disconnected, overwritten or destroyed, or when the signal drops its slots. Slots write to local
 * variables, from which the tests read who was called and in which order. Many cases change or
 * destroy the signal from inside a slot, or while a callback is being released, where order and
 * lifetime matter most.
 */
#include "ulvane/core/entities/signal_t.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {

using ulvane::core::scoped_connection_t;
using ulvane::core::entities::signal_t;

// An emission is an object bound to the signal for the length of the call. Slots may call this
// function again for the same signal, which starts a second emission inside the first.
void emit(signal_t& signal) {
    signal_t::emission emission(signal);
    emission.call_slots();
}

TEST(signal, slots_run_in_connection_order_until_disconnected) {
    signal_t signal;
    std::vector<int> order;
    scoped_connection_t first = signal.connect([&] { order.push_back(1); });
    scoped_connection_t second = signal.connect([&] { order.push_back(2); });
    scoped_connection_t third = signal.connect([&] { order.push_back(3); });
    emit(signal);
    second.disconnect();
    EXPECT_FALSE(second.connected());
    emit(signal);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 1, 3}));
}

// What each change made from within a slot does to the emission on its way and to the next one.
TEST(signal, changes_made_by_a_slot_reach_the_next_emission) {
    signal_t signal;
    std::vector<int> order;
    // Declared before changer, whose callback captures both by reference. A default-constructed
    // connection is not connected, so the test in the callback adds the slot on the first run and
    // not on the second.
    scoped_connection_t later, added;
    scoped_connection_t changer = signal.connect([&] {
        order.push_back(0);
        later.disconnect();
        if (!added.connected()) added = signal.connect([&] { order.push_back(9); });
    });
    later = signal.connect([&] { order.push_back(1); });
    emit(signal);
    emit(signal);
    // The first emission records just 0: the later slot is dropped before its turn, and the slot
    // added meanwhile has to wait. The second emission records 0 and then 9.
    EXPECT_EQ(order, (std::vector<int>{0, 0, 9}));
}

TEST(signal, a_slot_that_disconnects_itself_keeps_its_callback_until_it_returns) {
    signal_t signal;
    const auto held = std::make_shared<int>(7);
    int seen = 0;
    scoped_connection_t self;
    self = signal.connect([&, held] {
        self.disconnect();
        // Reads a capture after the disconnect, so the callback object has to stay alive until it
        // returns.
        seen = *held;
    });
    // The two owners are the local variable and the copy inside the callback.
    EXPECT_EQ(held.use_count(), 2);
    emit(signal);
    EXPECT_EQ(seen, 7);
    EXPECT_EQ(held.use_count(), 1);
}

// A disconnected callback lets go of what it holds at once, whichever way it was disconnected.
TEST(signal, disconnecting_releases_the_callback_at_once) {
    const auto held = std::make_shared<int>(0);
    signal_t signal;
    scoped_connection_t by_call = signal.connect([held] {});
    std::optional<scoped_connection_t> by_scope(signal.connect([held] {}));
    scoped_connection_t by_assignment = signal.connect([held] {});
    scoped_connection_t by_all = signal.connect([held] {});
    scoped_connection_t keeper = signal.connect([] {});
    // The local pointer and four callbacks make five owners; the keeper's callback holds nothing.
    EXPECT_EQ(held.use_count(), 5);
    by_call.disconnect();
    by_scope.reset();
    by_assignment = signal.connect([] {});
    // Three of the four callbacks have been freed, each at its own step, which leaves the local
    // pointer and by_all.
    EXPECT_EQ(held.use_count(), 2);
    signal.disconnect_all_slots();
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_FALSE(keeper.connected());
}

// A callback that owns the connection it was made with: detaching it frees the connection's owner
// from within the detaching, whichever way it comes.
TEST(signal, a_callback_owning_its_connection_may_be_detached) {
    struct owner {
        scoped_connection_t connection;
    };
    enum class detach { by_disconnect, by_assignment, by_disconnect_all, by_destruction };
    for (const detach way :
         {detach::by_disconnect, detach::by_assignment, detach::by_disconnect_all, detach::by_destruction}) {
        SCOPED_TRACE(static_cast<int>(way));
        auto signal = std::make_unique<signal_t>();
        auto o = std::make_shared<owner>();
        // Closes a cycle: the callback owns o, and o owns the connection that keeps the callback
        // subscribed.
        o->connection = signal->connect([o] {});
        const std::weak_ptr<owner> watch = o;
        // Stays valid after o.reset(), because the callback still owns the object. It dangles once
        // the slot is detached, so it is used in one branch at most.
        owner* raw = o.get();
        o.reset();
        if (way == detach::by_disconnect) raw->connection.disconnect();
        // The connection assigned to is a member of the object that the old callback frees, so its
        // target goes away during the assignment.
        if (way == detach::by_assignment) raw->connection = signal->connect([] {});
        if (way == detach::by_disconnect_all) signal->disconnect_all_slots();
        if (way == detach::by_destruction) signal.reset();
        EXPECT_TRUE(watch.expired());
    }
}

TEST(signal, moving_a_connection_moves_the_subscription) {
    signal_t signal;
    int calls = 0;
    scoped_connection_t original = signal.connect([&] { ++calls; });
    scoped_connection_t moved(std::move(original));
    // A moved-from connection reports itself as not connected, and the single call counted below
    // shows that the subscription was not doubled.
    EXPECT_FALSE(original.connected());
    EXPECT_TRUE(moved.connected());
    emit(signal);
    EXPECT_EQ(calls, 1);
}

TEST(signal, connections_outlive_their_signal_disconnected) {
    // Declared outside the block so that the signal is destroyed first.
    scoped_connection_t connection;
    {
        signal_t signal;
        connection = signal.connect([] {});
        EXPECT_TRUE(connection.connected());
    }
    EXPECT_FALSE(connection.connected());
    // Disconnecting after the signal is gone must have no effect.
    connection.disconnect();
}

TEST(signal, a_signal_destroyed_by_its_slot_calls_no_further_slot) {
    auto signal = std::make_unique<signal_t>();
    int later = 0;
    // The callback destroys the signal while its emission is still under way, so the emission must
    // not touch the signal afterwards.
    scoped_connection_t destroyer = signal->connect([&] { signal.reset(); });
    scoped_connection_t after = signal->connect([&] { ++later; });
    signal_t& emitted = *signal;
    emit(emitted);
    EXPECT_EQ(later, 0);
    EXPECT_FALSE(after.connected());
}

TEST(signal, a_slot_error_stops_the_emission_and_leaves_the_signal_usable) {
    signal_t signal;
    bool fail = true;
    int later = 0;
    scoped_connection_t thrower = signal.connect([&] {
        if (fail) throw std::logic_error("slot");
    });
    scoped_connection_t counter = signal.connect([&] { ++later; });
    EXPECT_THROW(emit(signal), std::logic_error);
    EXPECT_EQ(later, 0);
    // From here on the first slot returns normally. The slot disconnected below no longer counts,
    // so the added one alone takes later from 0 to 10.
    fail = false;
    counter.disconnect();
    scoped_connection_t added = signal.connect([&] { later += 10; });
    emit(signal);
    EXPECT_EQ(later, 10);
}

// A slot that emits its own signal again: the inner emission runs every slot, and slots
// disconnected within it stay out of the outer one.
TEST(signal, nested_emissions_of_one_signal) {
    signal_t signal;
    std::vector<int> order;
    int depth = 0;
    scoped_connection_t second;
    scoped_connection_t first = signal.connect([&] {
        order.push_back(depth);
        // Only the outermost run emits again. The outer first slot records 0, and the inner one
        // records 1 and leaves depth at 2; the second slot then records 12 and disconnects, so the
        // outer emission has nobody left to call.
        if (depth++ == 0) emit(signal);
    });
    second = signal.connect([&] {
        order.push_back(10 + depth);
        second.disconnect();
    });
    emit(signal);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 12}));
}

// Many subscriptions dropped in every order: the slots left are the live ones, in their order.
TEST(signal, dropping_many_subscriptions_keeps_the_live_ones_in_order) {
    constexpr int count = 1000;
    for (const int stride : {2, 3, 7}) {
        SCOPED_TRACE(stride);
        signal_t signal;
        std::vector<int> calls;
        std::vector<scoped_connection_t> connections;
        // The index is captured by value, so each slot records its own position.
        for (int i = 0; i < count; ++i) connections.push_back(signal.connect([&calls, i] { calls.push_back(i); }));
        std::vector<int> expected;
        // Drops each slot whose index is a multiple of the stride, for example 0, 3 and 6 for a
        // stride of 3, and notes the others as expected in their original order.
        for (int i = 0; i < count; ++i)
            if (i % stride == 0)
                connections[i].disconnect();
            else
                expected.push_back(i);
        emit(signal);
        EXPECT_EQ(calls, expected);
        // Goes backwards over all connections, including those already dropped, so a second
        // disconnect must do nothing.
        for (int i = count - 1; i >= 0; --i) connections[i].disconnect();
        calls.clear();
        // With all earlier slots gone the signal still takes a new one, and -1 alone shows that no
        // old callback is left.
        scoped_connection_t last = signal.connect([&calls] { calls.push_back(-1); });
        emit(signal);
        EXPECT_EQ(calls, (std::vector<int>{-1}));
    }
}

// A callback holding the only connection of another slot of the same signal: releasing it drops
// that connection from within the release, whichever way the release comes.
TEST(signal, a_released_callback_may_drop_another_connection_of_its_signal) {
    enum class release { by_disconnect, by_disconnect_all, by_destruction };
    for (const release way : {release::by_disconnect, release::by_disconnect_all, release::by_destruction}) {
        SCOPED_TRACE(static_cast<int>(way));
        auto signal = std::make_unique<signal_t>();
        int calls = 0;
        auto other = std::make_shared<scoped_connection_t>(signal->connect([&] { ++calls; }));
        scoped_connection_t holder = signal->connect([other] {});
        const std::weak_ptr<scoped_connection_t> watch = other;
        // From here the callback of holder owns the only pointer to the first connection, so
        // freeing that callback disconnects the counting slot as well.
        other.reset();
        switch (way) {
            case release::by_disconnect:
                holder.disconnect();
                break;
            case release::by_disconnect_all:
                signal->disconnect_all_slots();
                break;
            case release::by_destruction:
                signal.reset();
                break;
        }
        EXPECT_TRUE(watch.expired());
        // Two of the three ways leave a signal to emit; a count of 0 then shows that the counting
        // slot is gone too.
        if (signal) emit(*signal);
        EXPECT_EQ(calls, 0);
        EXPECT_FALSE(holder.connected());
    }
}

}  // namespace
