#include "ulvane/core/entities/event_dispatcher_i.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ulvane/core/entities/eventdispatchert.h"

namespace {

using ulvane::core::event_dispatcher_interface_t;
using ulvane::core::entities::event_dispatcher_i;

// A dispatcher that counts its own reactions.
struct counting_dispatcher : event_dispatcher_i {
    int state_changes = 0;
    int value_changes = 0;
    void on_state_changed() override { ++state_changes; }
    void on_value_changed() override { ++value_changes; }
    counting_dispatcher* clone() const override { return new counting_dispatcher(*this); }
};

// The smallest handle over a dispatcher, enough to be the peer of bind_to. It hands its
// implementation the reference, as handles do, so that the subscriptions made on it track it.
struct test_handle : event_dispatcher_interface_t {
    std::shared_ptr<counting_dispatcher> impl = std::make_shared<counting_dispatcher>();

    test_handle() { impl->track_as(impl); }

    void dispatch(int id) const override { impl->dispatch(id); }
    void dispatch_state_changed() const override { impl->dispatch_state_changed(); }
    void dispatch_value_changed() const override { impl->dispatch_value_changed(); }
    void register_event_type(int id, std::function<void()> c) const override { impl->register_event_type(id, c); }
    void register_event_type(int id) const override { impl->register_event_type(id); }
    ulvane::core::scoped_connection_t bind(int id, std::function<void()> c) const override { return impl->bind(id, c); }
    ulvane::core::scoped_connection_t bind_forwarder(int id, std::weak_ptr<event_dispatcher_i> s,
                                                     int as) const override {
        return impl->bind_forwarder(id, s, as);
    }
    std::uint64_t bind_to(const event_dispatcher_interface_t& o, int id, std::function<void()> c) const override {
        return impl->bind_to(o, id, c);
    }
    std::uint64_t bind_to_state_changed(const event_dispatcher_interface_t& o, std::function<void()> c) const override {
        return impl->bind_to_state_changed(o, c);
    }
    std::uint64_t bind_to_state_changed(const event_dispatcher_interface_t& o) const override {
        return impl->bind_to_state_changed(o);
    }
    std::uint64_t bind_to_value_changed(const event_dispatcher_interface_t& o, std::function<void()> c) const override {
        return impl->bind_to_value_changed(o, c);
    }
    std::uint64_t bind_to_value_changed(const event_dispatcher_interface_t& o) const override {
        return impl->bind_to_value_changed(o);
    }
    void unbind_all(int id) const override { impl->unbind_all(id); }
    void remove_disconnected() const override { impl->remove_disconnected(); }
    void disconnect(std::uint64_t key) const override { impl->disconnect(key); }
    void disconnect_all() const override { impl->disconnect_all(); }
    void disconnect_from(std::uint64_t owner) const override { impl->disconnect_from(owner); }
    std::uint64_t get_hash_int() const override { return impl->identity(); }
    test_handle* clone() const override { return new test_handle; }
};

template <class E>
std::string message_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const E& error) {
        return error.what();
    }
    return "<no exception>";
}

TEST(event_dispatcher, own_events_reach_own_reactions_once) {
    counting_dispatcher d;
    d.dispatch(100);
    d.dispatch(101);
    EXPECT_EQ(d.state_changes, 1);
    EXPECT_EQ(d.value_changes, 1);
}

TEST(event_dispatcher, error_texts) {
    counting_dispatcher d;
    EXPECT_EQ(message_of<std::runtime_error>([&] { d.register_event_type(100); }), "Signal ID already registered: 100");
    EXPECT_EQ(message_of<std::runtime_error>([&] { d.dispatch(7); }), "Unknown event id: 7 invalid map<K, T> key");
    EXPECT_EQ(message_of<std::runtime_error>([&] { (void)d.bind(7, [] {}); }),
              "Unknown event id: 7 invalid map<K, T> key");
    EXPECT_EQ(message_of<std::out_of_range>([&] { d.unbind_all(7); }), "invalid map<K, T> key");
    EXPECT_EQ(message_of<std::out_of_range>([&] { d.disconnect(12345); }), "invalid map<K, T> key");
}

// What a slot throws passes as it is, an out_of_range included: only an unknown id is reported
// as one.
TEST(event_dispatcher, slot_errors_pass_as_they_are) {
    counting_dispatcher d;
    auto out_of_range = d.bind(101, [] { throw std::out_of_range("x"); });
    EXPECT_EQ(message_of<std::out_of_range>([&] { d.dispatch(101); }), "x");
    out_of_range.disconnect();
    auto logic = d.bind(101, [] { throw std::logic_error("plain"); });
    EXPECT_EQ(message_of<std::logic_error>([&] { d.dispatch(101); }), "plain");
    logic.disconnect();
    // A slot that dispatches an unknown id of another dispatcher: that id is the one reported.
    counting_dispatcher other;
    const auto nested = d.bind(101, [&] { other.dispatch(7); });
    EXPECT_EQ(message_of<std::runtime_error>([&] { d.dispatch(101); }), "Unknown event id: 7 invalid map<K, T> key");
}

TEST(event_dispatcher, failed_register_with_callback_keeps_the_signal_only) {
    counting_dispatcher d;
    EXPECT_THROW(d.register_event_type(100, [] {}), std::runtime_error);
    d.register_event_type(1000, [] {});
    EXPECT_THROW(d.register_event_type(1000), std::runtime_error);
}

TEST(event_dispatcher, disconnect_all_and_unbind_all_silence_own_reactions) {
    counting_dispatcher d;
    d.disconnect_all();
    d.dispatch(100);
    d.dispatch(101);
    EXPECT_EQ(d.state_changes + d.value_changes, 0);

    counting_dispatcher e;
    e.unbind_all(100);
    e.dispatch(100);
    e.dispatch(101);
    EXPECT_EQ(e.state_changes, 0);
    EXPECT_EQ(e.value_changes, 1);
}

// Which of the own reactions still run, and whether the object still counts as subscribed to
// itself, after each way of dropping subscriptions, before and after a listener has bound.
TEST(event_dispatcher, dropping_subscriptions_reaches_own_reactions) {
    struct drop_case {
        const char* name;
        void (*drop)(counting_dispatcher&);
        int state_changes;
        int value_changes;
        bool connected_to_itself;
        int heard_by_listeners;
    };
    const drop_case cases[] = {
        {"nothing", [](counting_dispatcher&) {}, 1, 1, true, 2},
        {"unbind_all(100)", [](counting_dispatcher& d) { d.unbind_all(100); }, 0, 1, true, 1},
        {"unbind_all(101)", [](counting_dispatcher& d) { d.unbind_all(101); }, 1, 0, true, 1},
        {"unbind_all(100), unbind_all(101)",
         [](counting_dispatcher& d) {
             d.unbind_all(100);
             d.unbind_all(101);
         },
         0, 0, false, 0},
        {"disconnect_all", [](counting_dispatcher& d) { d.disconnect_all(); }, 0, 0, false, 2},
        {"disconnect_from(identity)", [](counting_dispatcher& d) { d.disconnect_from(d.identity()); }, 0, 0, false, 2},
        {"disconnect_from(other)", [](counting_dispatcher& d) { d.disconnect_from(d.identity() + 8); }, 1, 1, true, 2},
        {"remove_disconnected", [](counting_dispatcher& d) { d.remove_disconnected(); }, 1, 1, true, 2},
    };
    for (const bool listened : {false, true}) {
        for (const drop_case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (listened ? " after a bind" : ""));
            counting_dispatcher d;
            int heard = 0;
            ulvane::core::scoped_connection_t state, value;
            if (listened) {
                state = d.bind(100, [&] { ++heard; });
                value = d.bind(101, [&] { ++heard; });
            }
            c.drop(d);
            EXPECT_EQ(d.is_connected_to(d.identity()), c.connected_to_itself);
            d.dispatch(100);
            d.dispatch(101);
            EXPECT_EQ(d.state_changes, c.state_changes);
            EXPECT_EQ(d.value_changes, c.value_changes);
            EXPECT_EQ(heard, listened ? c.heard_by_listeners : 0);
            // A copy reacts again; it starts from the original's counts.
            const std::unique_ptr<counting_dispatcher> copy(d.clone());
            copy->dispatch(100);
            copy->dispatch(101);
            EXPECT_EQ(copy->state_changes, c.state_changes + 1);
            EXPECT_EQ(copy->value_changes, c.value_changes + 1);
        }
    }
}

TEST(event_dispatcher, a_listener_bound_after_unbind_all_hears_while_the_own_reaction_stays_silent) {
    counting_dispatcher d;
    d.unbind_all(100);
    int heard = 0;
    const auto connection = d.bind(100, [&] { ++heard; });
    d.dispatch(100);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(d.state_changes, 0);
}

// A dispatcher whose own reaction to 101 throws, or binds a listener to its own 101.
struct reacting_dispatcher : event_dispatcher_i {
    std::function<void()> reaction;
    void on_value_changed() override { reaction(); }
    reacting_dispatcher* clone() const override { return new reacting_dispatcher(*this); }
};

TEST(event_dispatcher, own_reaction_runs_before_every_listener) {
    reacting_dispatcher d;
    std::vector<int> order;
    d.reaction = [&] { order.push_back(0); };
    const auto first = d.bind(101, [&] { order.push_back(1); });
    const auto second = d.bind(101, [&] { order.push_back(2); });
    d.dispatch(101);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(event_dispatcher, own_reaction_error_stops_the_listeners) {
    for (const bool out_of_range : {false, true}) {
        SCOPED_TRACE(out_of_range);
        reacting_dispatcher d;
        d.reaction = [out_of_range] {
            if (out_of_range) throw std::out_of_range("own");
            throw std::logic_error("own");
        };
        int heard = 0;
        const auto listener = d.bind(101, [&] { ++heard; });
        if (out_of_range)
            EXPECT_EQ(message_of<std::out_of_range>([&] { d.dispatch(101); }), "own");
        else
            EXPECT_EQ(message_of<std::logic_error>([&] { d.dispatch(101); }), "own");
        EXPECT_EQ(heard, 0);
    }
}

// A listener that the own reaction binds hears the next event, not the one on its way, whether or
// not anything listened before.
TEST(event_dispatcher, listener_bound_by_the_own_reaction_hears_the_next_event) {
    for (const bool listened : {false, true}) {
        SCOPED_TRACE(listened);
        reacting_dispatcher d;
        int earlier = 0, later = 0;
        ulvane::core::scoped_connection_t before, bound;
        if (listened) before = d.bind(101, [&] { ++earlier; });
        d.reaction = [&] {
            if (!bound.connected()) bound = d.bind(101, [&] { ++later; });
        };
        d.dispatch(101);
        EXPECT_EQ(later, 0);
        d.dispatch(101);
        EXPECT_EQ(later, 1);
        EXPECT_EQ(earlier, listened ? 2 : 0);
    }
}

TEST(event_dispatcher, held_back_error_of_an_own_reaction_follows_the_listeners) {
    reacting_dispatcher d;
    d.reaction = [] {
        event_dispatcher_i::hold_back_reaction_error(std::make_exception_ptr(std::logic_error("late")));
    };
    int heard = 0;
    const auto listener = d.bind(101, [&] { ++heard; });
    EXPECT_EQ(message_of<std::logic_error>([&] { d.dispatch(101); }), "late");
    EXPECT_EQ(heard, 1);
}

TEST(event_dispatcher, forwarded_value_change_reaches_own_reaction_and_listeners) {
    test_handle child, parent;
    parent.impl->bind_to_value_changed(child);
    int listener = 0;
    auto connection = parent.bind(101, [&] { ++listener; });
    child.dispatch(101);
    EXPECT_EQ(child.impl->value_changes, 1);
    EXPECT_EQ(parent.impl->value_changes, 1);
    EXPECT_EQ(listener, 1);
}

TEST(event_dispatcher, disconnect_by_key) {
    test_handle child, parent;
    int calls = 0;
    const auto key = parent.impl->bind_to_state_changed(child, [&] { ++calls; });
    child.dispatch(100);
    parent.impl->disconnect(key);
    child.dispatch(100);
    EXPECT_EQ(calls, 1);
    EXPECT_THROW(parent.impl->disconnect(key), std::out_of_range);
}

TEST(event_dispatcher, disconnect_from_removes_one_owner_for_every_event) {
    test_handle a, b, parent;
    int from_a = 0, from_b = 0;
    parent.impl->bind_to_state_changed(a, [&] { ++from_a; });
    parent.impl->bind_to_value_changed(a, [&] { ++from_a; });
    parent.impl->bind_to_value_changed(b, [&] { ++from_b; });
    parent.impl->disconnect_from(a.get_hash_int());
    a.dispatch(100);
    a.dispatch(101);
    b.dispatch(101);
    EXPECT_EQ(from_a, 0);
    EXPECT_EQ(from_b, 1);

    parent.impl->disconnect_from(parent.get_hash_int());
    parent.dispatch(100);
    EXPECT_EQ(parent.impl->state_changes, 0);
}

// A subscription whose callback owns the subscriber: dropping it, whichever way, frees the
// subscriber, and nothing of it is touched after.
TEST(event_dispatcher, a_callback_owning_its_subscriber_may_be_dropped) {
    enum class drop { by_key, by_owner, all };
    for (const drop way : {drop::by_key, drop::by_owner, drop::all}) {
        SCOPED_TRACE(static_cast<int>(way));
        test_handle peer;
        auto subscriber = std::make_shared<counting_dispatcher>();
        subscriber->track_as(subscriber);
        const auto key = subscriber->bind_to_value_changed(peer, [subscriber] {});
        subscriber->bind_to_state_changed(peer, [subscriber] {});
        const std::weak_ptr<counting_dispatcher> watch = subscriber;
        counting_dispatcher* raw = subscriber.get();
        subscriber.reset();
        if (way == drop::by_key) {
            raw->disconnect(key);
            EXPECT_FALSE(watch.expired());
            raw->disconnect_from(peer.get_hash_int());
        }
        if (way == drop::by_owner) raw->disconnect_from(peer.get_hash_int());
        if (way == drop::all) raw->disconnect_all();
        EXPECT_TRUE(watch.expired());
    }
}

// A subscriber whose destructor makes its peer emit, while no shared pointer holds it any more
// and before its subscriptions close.
struct subscriber_dying_loudly : counting_dispatcher {
    const test_handle* peer = nullptr;
    ~subscriber_dying_loudly() override { peer->dispatch(101); }
};

// The subscriptions an object makes once handed its weak reference track it: once its last shared
// pointer is gone, neither a forwarder nor a callback given to bind_to runs, though the connections
// are still open. The reference is handed in directly, or by a handle's first subscription, and
// stays through a disconnect_all.
TEST(event_dispatcher, subscriptions_of_a_subscriber_that_is_gone_are_skipped) {
    using handle_t = ulvane::core::event_dispatcher_t<counting_dispatcher, std::shared_ptr>;
    const std::pair<const char*, void (*)(const std::shared_ptr<subscriber_dying_loudly>&, const test_handle&)>
        hand_ins[] = {
            {"directly", [](const auto& subscriber, const test_handle&) { subscriber->track_as(subscriber); }},
            {"by a handle",
             [](const auto& subscriber, const test_handle& peer) {
                 handle_t handle;
                 handle.set_shared(subscriber);
                 handle.bind_to_state_changed(peer);
             }},
            {"before a disconnect_all",
             [](const auto& subscriber, const test_handle& peer) {
                 subscriber->track_as(subscriber);
                 subscriber->bind_to_value_changed(peer);
                 subscriber->disconnect_all();
             }},
        };
    for (const auto& [name, hand_in] : hand_ins) {
        SCOPED_TRACE(name);
        test_handle peer;
        auto subscriber = std::make_shared<subscriber_dying_loudly>();
        subscriber->peer = &peer;
        hand_in(subscriber, peer);
        int forwarded = 0, called = 0;
        const auto own_listener = subscriber->bind(101, [&forwarded] { ++forwarded; });
        subscriber->bind_to_value_changed(peer);
        subscriber->bind_to(peer, 101, [&called] { ++called; });
        peer.dispatch(101);
        EXPECT_EQ(forwarded, 1);
        EXPECT_EQ(called, 1);
        subscriber.reset();
        EXPECT_EQ(forwarded, 1);
        EXPECT_EQ(called, 1);
    }
}

// A forwarder holds its subscriber until it returns: a listener of the subscriber that drops the
// subscriber's last handle leaves the event to reach the listeners after it, and the subscriber
// goes once the forwarder is done.
TEST(event_dispatcher, a_forwarder_holds_its_subscriber_while_it_runs) {
    test_handle peer;
    auto subscriber = std::make_shared<counting_dispatcher>();
    const std::weak_ptr<counting_dispatcher> watch = subscriber;
    subscriber->track_as(subscriber);
    subscriber->bind_to_value_changed(peer);
    int heard_after = 0;
    bool alive_in_listener = false;
    const auto dropper = subscriber->bind(101, [&] { subscriber.reset(); });
    const auto after = subscriber->bind(101, [&] {
        ++heard_after;
        alive_in_listener = !watch.expired();
    });
    peer.dispatch(101);
    EXPECT_EQ(heard_after, 1);
    EXPECT_TRUE(alive_in_listener);
    EXPECT_TRUE(watch.expired());
}

TEST(event_dispatcher, records_of_a_destroyed_peer_are_dropped) {
    test_handle parent;
    std::uint64_t key = 0;
    {
        test_handle child;
        key = parent.impl->bind_to_state_changed(child);
    }
    parent.impl->remove_disconnected();
    EXPECT_THROW(parent.impl->disconnect(key), std::out_of_range);
}

// Dead records are erased while the records are walked; every live one must stay reachable by
// its key and by its peer.
TEST(event_dispatcher, dropping_dead_records_keeps_every_live_one) {
    test_handle parent;
    constexpr int count = 60;
    std::vector<std::unique_ptr<test_handle>> peers;
    std::vector<std::uint64_t> keys, identities;
    std::vector<int> calls(count);
    for (int i = 0; i < count; ++i) {
        peers.push_back(std::make_unique<test_handle>());
        identities.push_back(peers[i]->get_hash_int());
        keys.push_back(parent.impl->bind_to_value_changed(*peers[i], [&calls, i] { ++calls[i]; }));
    }
    for (int i = 0; i < count; i += 3) peers[i].reset();
    parent.impl->remove_disconnected();
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        if (!peers[i]) {
            EXPECT_FALSE(parent.impl->is_connected_to(identities[i]));
            EXPECT_THROW(parent.impl->disconnect(keys[i]), std::out_of_range);
            continue;
        }
        EXPECT_TRUE(parent.impl->is_connected_to(identities[i]));
        peers[i]->dispatch(101);
        EXPECT_EQ(calls[i], 1);
    }
    parent.impl->disconnect_from(identities[1]);
    EXPECT_FALSE(parent.impl->is_connected_to(identities[1]));
    EXPECT_TRUE(parent.impl->is_connected_to(identities[2]));
}

// Many records of two peers, bound in turn and dropped by key in a shuffled order: after each
// drop every remaining record still fires once per event and answers to its key, and a peer
// counts as subscribed to until its last record goes.
TEST(event_dispatcher, many_records_of_one_peer_dropped_in_any_order) {
    test_handle a, b, parent;
    constexpr int per_peer = 40;
    std::vector<std::uint64_t> keys;
    std::vector<int> calls(2 * per_peer);
    for (int i = 0; i < 2 * per_peer; ++i)
        keys.push_back(parent.impl->bind_to_value_changed(i % 2 ? b : a, [&calls, i] { ++calls[i]; }));
    std::vector<int> order(2 * per_peer);
    for (int i = 0; i < 2 * per_peer; ++i) order[i] = (i * 37) % (2 * per_peer);
    std::vector<bool> live(2 * per_peer, true);
    for (const int dropped : order) {
        SCOPED_TRACE(dropped);
        parent.impl->disconnect(keys[dropped]);
        live[dropped] = false;
        std::fill(calls.begin(), calls.end(), 0);
        a.dispatch(101);
        b.dispatch(101);
        int live_of_a = 0, live_of_b = 0;
        for (int i = 0; i < 2 * per_peer; ++i) {
            ASSERT_EQ(calls[i], live[i] ? 1 : 0) << i;
            (i % 2 ? live_of_b : live_of_a) += live[i] ? 1 : 0;
        }
        EXPECT_EQ(parent.impl->is_connected_to(a.get_hash_int()), live_of_a > 0);
        EXPECT_EQ(parent.impl->is_connected_to(b.get_hash_int()), live_of_b > 0);
        EXPECT_THROW(parent.impl->disconnect(keys[dropped]), std::out_of_range);
    }
}

// Records of a destroyed peer among live records of another one: the sweep drops exactly the dead.
TEST(event_dispatcher, records_of_a_destroyed_peer_leave_the_others_whole) {
    test_handle kept, parent;
    auto gone = std::make_unique<test_handle>();
    int heard = 0;
    std::vector<std::uint64_t> dead, alive;
    for (int i = 0; i < 10; ++i) {
        dead.push_back(parent.impl->bind_to_state_changed(*gone, [] {}));
        alive.push_back(parent.impl->bind_to_state_changed(kept, [&heard] { ++heard; }));
    }
    const std::uint64_t gone_identity = gone->get_hash_int();
    gone.reset();
    parent.impl->remove_disconnected();
    EXPECT_FALSE(parent.impl->is_connected_to(gone_identity));
    for (const std::uint64_t key : dead) EXPECT_THROW(parent.impl->disconnect(key), std::out_of_range);
    kept.dispatch(100);
    EXPECT_EQ(heard, 10);
    parent.impl->disconnect(alive[3]);
    parent.impl->disconnect_from(kept.get_hash_int());
    for (const std::uint64_t key : alive) EXPECT_THROW(parent.impl->disconnect(key), std::out_of_range);
    kept.dispatch(100);
    EXPECT_EQ(heard, 10);
}

// Ways the records of a peer die without the subscriber's doing: the peer's implementation is
// destroyed, or the peer unbinds its event.
using peer_death = std::function<void(std::unique_ptr<test_handle>&)>;
const std::vector<std::pair<const char*, peer_death>> peer_deaths = {
    {"destroyed", [](std::unique_ptr<test_handle>& peer) { peer.reset(); }},
    {"unbind_all", [](std::unique_ptr<test_handle>& peer) { peer->unbind_all(101); }},
};

// The peer dies between two drops by key with nothing else in between: the second drop sweeps its
// records, and only those, as it would after any other event.
TEST(event_dispatcher, a_drop_by_key_sweeps_records_that_died_since_the_last) {
    for (const auto& [name, die] : peer_deaths) {
        SCOPED_TRACE(name);
        test_handle kept, parent;
        auto peer = std::make_unique<test_handle>();
        int heard = 0;
        std::vector<std::uint64_t> live, dead;
        for (int i = 0; i < 4; ++i) {
            live.push_back(parent.impl->bind_to_value_changed(kept, [&heard] { ++heard; }));
            dead.push_back(parent.impl->bind_to_value_changed(*peer, [] {}));
        }
        parent.impl->disconnect(live[0]);
        die(peer);
        parent.impl->disconnect(live[1]);
        for (const std::uint64_t key : dead) EXPECT_THROW(parent.impl->disconnect(key), std::out_of_range);
        kept.dispatch(101);
        EXPECT_EQ(heard, 2);
        for (const std::uint64_t key : {live[0], live[1]})
            EXPECT_THROW(parent.impl->disconnect(key), std::out_of_range);
        parent.impl->disconnect(live[2]);
        parent.impl->disconnect(live[3]);
    }
}

// A record to the subscriber's own event dies by its own unbind_all, which sweeps it.
TEST(event_dispatcher, unbind_all_sweeps_records_to_the_subscribers_own_event) {
    test_handle kept, parent;
    parent.register_event_type(1000);
    const auto own = parent.impl->bind_to(parent, 1000, [] {});
    const auto live = parent.impl->bind_to_value_changed(kept, [] {});
    parent.impl->disconnect(parent.impl->bind_to_value_changed(kept, [] {}));
    parent.impl->unbind_all(1000);
    EXPECT_THROW(parent.impl->disconnect(own), std::out_of_range);
    parent.impl->disconnect(live);
}

// A handle whose bind hands back a connection that is closed already.
struct closed_handle : test_handle {
    ulvane::core::scoped_connection_t bind(int, std::function<void()>) const override { return {}; }
};

// A record stored closed is swept by the next drop by key, though no slot died.
TEST(event_dispatcher, a_record_stored_closed_is_swept_by_the_next_drop) {
    test_handle kept, parent;
    const closed_handle closed;
    const auto first = parent.impl->bind_to_value_changed(kept, [] {});
    const auto second = parent.impl->bind_to_value_changed(kept, [] {});
    parent.impl->disconnect(first);
    const auto stored_closed = parent.impl->bind_to_value_changed(closed, [] {});
    parent.impl->disconnect(second);
    EXPECT_THROW(parent.impl->disconnect(stored_closed), std::out_of_range);
}

// Drops a key of the subscriber when it is destroyed.
struct drop_on_release {
    drop_on_release(event_dispatcher_i& s, std::uint64_t k) : subscriber(s), key(k) {}
    drop_on_release(const drop_on_release&) = delete;
    drop_on_release& operator=(const drop_on_release&) = delete;
    ~drop_on_release() { subscriber.disconnect(key); }
    event_dispatcher_i& subscriber;
    std::uint64_t key;
};

// The peer's first record releases a callback that drops another key of the subscriber while the
// peer's records are dying: that sweep sees every record the peer has disconnected so far, and
// none of those it has not reached yet (unbind_all goes slot by slot, destruction all at once).
TEST(event_dispatcher, a_sweep_while_a_peer_dies_sees_what_has_died_so_far) {
    for (const auto& [name, die] : peer_deaths) {
        SCOPED_TRACE(name);
        test_handle kept, parent;
        auto peer = std::make_unique<test_handle>();
        const auto dropped_on_release = parent.impl->bind_to_value_changed(kept, [] {});
        auto dropper = std::make_shared<drop_on_release>(*parent.impl, dropped_on_release);
        const auto first = parent.impl->bind_to_value_changed(*peer, [dropper] {});
        dropper.reset();
        const auto second = parent.impl->bind_to_value_changed(*peer, [] {});
        parent.impl->disconnect(parent.impl->bind_to_value_changed(kept, [] {}));
        const bool destroyed = std::string(name) == "destroyed";
        die(peer);
        EXPECT_THROW(parent.impl->disconnect(dropped_on_release), std::out_of_range);
        EXPECT_THROW(parent.impl->disconnect(first), std::out_of_range);
        if (destroyed)
            EXPECT_THROW(parent.impl->disconnect(second), std::out_of_range);
        else
            EXPECT_NO_THROW(parent.impl->disconnect(second));
    }
}

// Peers die on another thread while the subscriber drops keys: once the threads have met, the
// next drop by key sweeps every record of the dead peers. Filed with the thread tests, which the
// thread sanitizer runs.
TEST(signal_threads, peers_dying_on_another_thread_are_swept_after_they_meet) {
    test_handle kept, parent;
    constexpr int peer_count = 4, per_peer = 50, live_count = 200;
    std::vector<std::unique_ptr<test_handle>> peers;
    std::vector<std::uint64_t> live, dead;
    for (int i = 0; i < live_count; ++i) live.push_back(parent.impl->bind_to_value_changed(kept, [] {}));
    for (int p = 0; p < peer_count; ++p) {
        peers.push_back(std::make_unique<test_handle>());
        for (int i = 0; i < per_peer; ++i) dead.push_back(parent.impl->bind_to_value_changed(*peers[p], [] {}));
    }
    const std::uint64_t last = parent.impl->bind_to_value_changed(kept, [] {});
    {
        std::jthread dropping([&] {
            for (const std::uint64_t key : live) parent.impl->disconnect(key);
        });
        std::jthread dying([&] {
            for (int p = 0; p < peer_count; ++p) peer_deaths[p % 2].second(peers[p]);
        });
    }
    parent.impl->disconnect(last);
    for (const std::uint64_t key : dead) EXPECT_THROW(parent.impl->disconnect(key), std::out_of_range);
}

TEST(event_dispatcher, discarded_bind_never_fires) {
    counting_dispatcher d;
    int calls = 0;
    (void)d.bind(100, [&] { ++calls; });
    d.dispatch(100);
    EXPECT_EQ(calls, 0);
}

#ifndef NDEBUG
// A subscription made before its subscriber was handed its reference, and not said to be untracked,
// would hold the subscriber by a plain pointer: debug builds stop there.
TEST(event_dispatcher_death_test, a_subscription_neither_tracked_nor_said_untracked_is_stopped) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto subscribe = [](void (*how)(counting_dispatcher&, const test_handle&)) {
        test_handle peer;
        auto subscriber = std::make_shared<counting_dispatcher>();
        how(*subscriber, peer);
    };
    const char* message = "hand it in or say untracked";
    EXPECT_DEATH(subscribe([](auto& s, const auto& peer) { s.bind_to_value_changed(peer); }), message);
    EXPECT_DEATH(subscribe([](auto& s, const auto& peer) { s.bind_to(peer, 101, [] {}); }), message);
}
#endif

TEST(event_dispatcher, copy_starts_fresh) {
    test_handle child;
    counting_dispatcher original;
    original.forward_from(child, 100, 100, ulvane::core::entities::untracked);
    std::unique_ptr<counting_dispatcher> copy(original.clone());
    child.dispatch(100);
    EXPECT_EQ(original.state_changes, 1);
    EXPECT_EQ(copy->state_changes, 0);
    copy->dispatch(100);
    EXPECT_EQ(copy->state_changes, 1);
}

TEST(event_dispatcher, key_collision_never_drops_a_subscription) {
    test_handle a, b, parent;
    static int draws = 0;
    // The same key three times in a row, then distinct keys.
    const auto previous =
        event_dispatcher_i::set_key_source(+[]() -> std::uint64_t { return ++draws <= 3 ? 42 : 1000 + draws; });
    int from_a = 0, from_b = 0;
    const auto key_a = parent.impl->bind_to_state_changed(a, [&] { ++from_a; });
    const auto key_b = parent.impl->bind_to_state_changed(b, [&] { ++from_b; });
    event_dispatcher_i::set_key_source(previous);
    EXPECT_EQ(key_a, 42u);
    EXPECT_NE(key_b, 42u);
    a.dispatch(100);
    b.dispatch(100);
    EXPECT_EQ(from_a, 1);
    EXPECT_EQ(from_b, 1);
}

TEST(event_dispatcher, identity_is_the_dispatcher_address) {
    counting_dispatcher d;
    EXPECT_EQ(d.identity(), reinterpret_cast<std::uint64_t>(static_cast<event_dispatcher_i*>(&d)));
}

}  // namespace
