#include "ulvane/core/entities/event_dispatcher_i.h"

#include <cassert>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ulvane/core/entities/open_table.h"
#include "ulvane/core/entities/signal_t.h"

namespace ulvane::core::entities {

namespace {

// The text of a failed map lookup, worded as the system reports it on every platform.
constexpr const char* failed_lookup = "invalid map<K, T> key";

event_dispatcher_i::key_source_t key_source = &random_connection_id;

[[noreturn]] void throw_unknown_event(int id) {
    throw std::runtime_error("Unknown event id: " + std::to_string(id) + " " + failed_lookup);
}

// Reaction errors held back while an event travels; one set per thread, since a change climbs
// its tree on the thread that made it.
struct held_back_errors {
    int depth = 0;
    std::exception_ptr first;
};
thread_local held_back_errors held_back;

class dispatch_level {
public:
    dispatch_level() { ++held_back.depth; }
    dispatch_level(const dispatch_level&) = delete;
    dispatch_level& operator=(const dispatch_level&) = delete;
    // Leaving the outermost level forgets what an escaping exception left behind.
    ~dispatch_level() {
        if (--held_back.depth == 0) held_back.first = nullptr;
    }
    void throw_held_back_if_outermost() {
        if (held_back.depth == 1 && held_back.first) std::rethrow_exception(std::exchange(held_back.first, nullptr));
    }
};

// A callback given to bind_to by a tracked subscriber, which locks it before it runs. Callbacks
// are few beside the forwarders, which are slots of their own kind (signal_t).
struct tracked_callback {
    std::weak_ptr<event_dispatcher_i> subscriber;
    std::function<void()> callback;
    void operator()() const {
        if (const auto alive = subscriber.lock()) callback();
    }
};

}  // namespace

// The records of the subscriptions this object made, each stored under its key. The records of
// one owner (the entity whose signal they are attached to) form a ring linked by key, entered from
// the owner's entry: the operations that a model with many members repeats (is it subscribed to
// this member, drop its subscriptions to that one) ask by owner, and each subscription and each
// release then costs a constant however many records share an owner. Connections leave the
// tables before they close, since closing one may release a callback that owns this object.
struct event_dispatcher_i::subscriptions {
    struct record {
        std::uint64_t key = 0;
        // Owner 0 marks a vacant slot (identities are addresses).
        std::uint64_t owner = 0;
        scoped_connection_t connection;
        // The keys of the records before and after this one in its owner's ring.
        std::uint64_t previous = 0;
        std::uint64_t next = 0;
        bool vacant() const { return owner == 0; }
    };
    struct key_of_record {
        std::uint64_t operator()(const record& r) const { return r.key; }
    };
    struct owner_entry {
        std::uint64_t owner = 0;
        std::uint64_t first = 0;
        bool vacant() const { return owner == 0; }
    };
    struct owner_of_entry {
        std::uint64_t operator()(const owner_entry& entry) const { return entry.owner; }
    };

    open_table<record, key_of_record> records;
    open_table<owner_entry, owner_of_entry> owners;
    // Handed in by track_as; the subscriptions made since lock it.
    std::weak_ptr<event_dispatcher_i> self;
    // The count of slot deaths read before the last sweep, empty while a sweep is due anyway. A
    // record closes by its own connection only when it leaves the tables, so a record still in them
    // can have closed since that sweep only if a slot died since or it was stored closed.
    std::optional<std::uint64_t> swept_at;

    bool contains(std::uint64_t key) const { return records.find(key) != records.npos; }
    record& at_key(std::uint64_t key) { return records.at(records.find(key)); }

    // Adds the record at the end of its owner's ring.
    void add(std::uint64_t key, std::uint64_t owner, scoped_connection_t connection) {
        const std::size_t found = owners.find(owner);
        if (found == owners.npos) {
            owners.insert({owner, key});
            try {
                records.insert({key, owner, std::move(connection), key, key});
            } catch (...) {
                owners.erase_at(owners.find(owner));
                throw;
            }
            return;
        }
        const std::uint64_t first = owners.at(found).first;
        const std::uint64_t last = at_key(first).previous;
        records.insert({key, owner, std::move(connection), last, first});
        at_key(last).next = key;
        at_key(first).previous = key;
    }

    // Removes the record under a key in use and hands over its connection, still open.
    scoped_connection_t take(std::uint64_t key) {
        const std::size_t position = records.find(key);
        record& taken = records.at(position);
        scoped_connection_t connection = std::move(taken.connection);
        const std::uint64_t owner = taken.owner, previous = taken.previous, next = taken.next;
        records.erase_at(position);
        const std::size_t entry = owners.find(owner);
        if (next == key) {
            owners.erase_at(entry);
            return connection;
        }
        at_key(previous).next = next;
        at_key(next).previous = previous;
        if (owners.at(entry).first == key) owners.at(entry).first = next;
        return connection;
    }

    // Removes every record of the owner and hands over their connections.
    void take_owner(std::uint64_t owner, std::vector<scoped_connection_t>& taken) {
        for (std::size_t entry; (entry = owners.find(owner)) != owners.npos;)
            taken.push_back(take(owners.at(entry).first));
    }

    bool has_connected(std::uint64_t owner) const {
        const std::size_t entry = owners.find(owner);
        if (entry == owners.npos) return false;
        const std::uint64_t first = owners.at(entry).first;
        std::uint64_t key = first;
        do {
            const record& r = records.at(records.find(key));
            if (r.connection.connected()) return true;
            key = r.next;
        } while (key != first);
        return false;
    }
};

// One engine per thread, seeded once: opening a random device for every key made each
// subscription cost more than everything else in building a large model.
std::uint64_t random_connection_id() {
    thread_local std::mt19937_64 engine(std::random_device{}());
    return std::uniform_int_distribution<std::uint64_t>()(engine);
}

event_dispatcher_i::key_source_t event_dispatcher_i::set_key_source(key_source_t source) {
    auto previous = key_source;
    key_source = source;
    return previous;
}

event_dispatcher_i::event_dispatcher_i() = default;

event_dispatcher_i::event_dispatcher_i(const event_dispatcher_i&) {}

event_dispatcher_i::~event_dispatcher_i() = default;

void event_dispatcher_i::react(int id) {
    if (!m_reacts[own_index(id)]) return;
    if (id == state_changed_event)
        on_state_changed();
    else
        on_value_changed();
}

void event_dispatcher_i::silence_own_reactions() { m_reacts = {false, false}; }

signal_t* event_dispatcher_i::find_signal(int id) {
    if (has_own_reaction(id)) return &m_own_signals[own_index(id)];
    for (registered_event& event : m_registered)
        if (event.id == id) return event.signal.get();
    return nullptr;
}

signal_t& event_dispatcher_i::signal_of(int id) {
    signal_t* signal = find_signal(id);
    if (!signal) throw_unknown_event(id);
    return *signal;
}

std::uint64_t event_dispatcher_i::store_connection(std::uint64_t owner, scoped_connection_t connection) {
    if (!m_subscriptions) m_subscriptions = std::make_unique<subscriptions>();
    // A key already in use would replace a live subscription, so draw again.
    std::uint64_t key = key_source();
    while (m_subscriptions->contains(key)) key = key_source();
    if (!connection.connected()) m_subscriptions->swept_at.reset();
    m_subscriptions->add(key, owner, std::move(connection));
    return key;
}

void event_dispatcher_i::track_as(const std::weak_ptr<event_dispatcher_i>& self) {
    if (keep_reference(self)) on_tracked();
}

bool event_dispatcher_i::keep_reference(const std::weak_ptr<event_dispatcher_i>& self) {
    if (!m_subscriptions) m_subscriptions = std::make_unique<subscriptions>();
    if (!m_subscriptions->self.expired()) return false;
    m_subscriptions->self = self;
    return true;
}

const std::weak_ptr<event_dispatcher_i>* event_dispatcher_i::tracking_self() const {
    return m_subscriptions && !m_subscriptions->self.expired() ? &m_subscriptions->self : nullptr;
}

// Without the reference the subscription falls back to a plain pointer, as one made untracked
// holds it; that it was not said so is its maker's fault.
const std::weak_ptr<event_dispatcher_i>* event_dispatcher_i::subscriber_self() const {
    const std::weak_ptr<event_dispatcher_i>* self = tracking_self();
    assert(self && "a tracked subscription of a dispatcher not handed its reference: hand it in or say untracked");
    return self;
}

std::function<void()> event_dispatcher_i::tracked(std::function<void()> callback) const {
    const std::weak_ptr<event_dispatcher_i>* self = subscriber_self();
    if (!self) return callback;
    return tracked_callback{*self, std::move(callback)};
}

void event_dispatcher_i::register_event_type(int id) {
    if (find_signal(id)) throw std::runtime_error("Signal ID already registered: " + std::to_string(id));
    m_registered.push_back({id, std::make_unique<signal_t>()});
}

void event_dispatcher_i::register_event_type(int id, std::function<void()> callback) {
    register_event_type(id);
    store_connection(identity(), bind(id, std::move(callback)));
}

scoped_connection_t event_dispatcher_i::bind(int id, std::function<void()> callback) {
    return signal_of(id).connect(std::move(callback));
}

scoped_connection_t event_dispatcher_i::bind_forwarder(int id, std::weak_ptr<event_dispatcher_i> subscriber, int as) {
    return signal_of(id).connect_forwarder(std::move(subscriber), as);
}

std::uint64_t event_dispatcher_i::bind_to(const event_dispatcher_interface_t& other, int id,
                                          std::function<void()> callback) {
    return store_connection(other.get_hash_int(), other.bind(id, tracked(std::move(callback))));
}

std::uint64_t event_dispatcher_i::bind_to(const event_dispatcher_interface_t& other, int id,
                                          std::function<void()> callback, untracked_t) {
    return store_connection(other.get_hash_int(), other.bind(id, std::move(callback)));
}

std::uint64_t event_dispatcher_i::forward_from(const event_dispatcher_interface_t& other, int id, int as) {
    const std::weak_ptr<event_dispatcher_i>* self = subscriber_self();
    if (!self) return forward_from(other, id, as, untracked);
    return store_connection(other.get_hash_int(), other.bind_forwarder(id, *self, as));
}

std::uint64_t event_dispatcher_i::forward_from(const event_dispatcher_interface_t& other, int id, int as, untracked_t) {
    return store_connection(other.get_hash_int(), other.bind(id, [this, as] { dispatch(as); }));
}

std::uint64_t event_dispatcher_i::bind_to_state_changed(const event_dispatcher_interface_t& other,
                                                        std::function<void()> callback) {
    return bind_to(other, state_changed_event, std::move(callback));
}

std::uint64_t event_dispatcher_i::bind_to_state_changed(const event_dispatcher_interface_t& other) {
    return forward_from(other, state_changed_event, state_changed_event);
}

std::uint64_t event_dispatcher_i::bind_to_value_changed(const event_dispatcher_interface_t& other,
                                                        std::function<void()> callback) {
    return bind_to(other, value_changed_event, std::move(callback));
}

std::uint64_t event_dispatcher_i::bind_to_value_changed(const event_dispatcher_interface_t& other) {
    return forward_from(other, value_changed_event, value_changed_event);
}

void event_dispatcher_i::unbind_all(int id) {
    signal_t* signal = find_signal(id);
    if (!signal) throw std::out_of_range(failed_lookup);
    if (has_own_reaction(id)) m_reacts[own_index(id)] = false;
    signal->disconnect_all_slots();
    remove_disconnected();
}

// The connections close once the tables are done with, the last thing each operation does. The
// count is read before the walk: a slot that dies during it is counted after, and swept next time.
// It is stored once the walk is done, so that a walk an exception cut short is made again.
void event_dispatcher_i::remove_disconnected() {
    if (!m_subscriptions) return;
    const std::uint64_t deaths = signal_t::slot_deaths();
    if (m_subscriptions->swept_at == deaths) return;
    std::vector<std::uint64_t> dead;
    m_subscriptions->records.for_each([&dead](const subscriptions::record& r) {
        if (!r.connection.connected()) dead.push_back(r.key);
    });
    std::vector<scoped_connection_t> closing;
    closing.reserve(dead.size());
    for (const std::uint64_t key : dead) closing.push_back(m_subscriptions->take(key));
    m_subscriptions->swept_at = deaths;
}

void event_dispatcher_i::disconnect(std::uint64_t key) {
    if (!m_subscriptions || !m_subscriptions->contains(key)) throw std::out_of_range(failed_lookup);
    scoped_connection_t closing = m_subscriptions->take(key);
    remove_disconnected();
    closing.disconnect();
}

// The records leave this object before they close their connections; the reference handed in by
// track_as stays for the subscriptions made after.
void event_dispatcher_i::disconnect_all() {
    silence_own_reactions();
    const std::unique_ptr<subscriptions> dropped = std::move(m_subscriptions);
    if (dropped && !dropped->self.expired()) keep_reference(dropped->self);
}

void event_dispatcher_i::disconnect_from(std::uint64_t owner) {
    if (owner == identity()) silence_own_reactions();
    if (!m_subscriptions) return;
    std::vector<scoped_connection_t> closing;
    m_subscriptions->take_owner(owner, closing);
}

bool event_dispatcher_i::is_connected_to(std::uint64_t owner) const {
    if (owner == identity() && (m_reacts[0] || m_reacts[1])) return true;
    return m_subscriptions && m_subscriptions->has_connected(owner);
}

void event_dispatcher_i::hold_back_reaction_error(std::exception_ptr error) {
    if (held_back.depth == 0) std::rethrow_exception(error);
    if (!held_back.first) held_back.first = std::move(error);
}

// The own reaction runs first, but the slots called are those connected when the event set out:
// a listener that the reaction binds hears the next event. Only an unknown id is reported as one;
// what a reaction or a slot throws passes as it is.
void event_dispatcher_i::dispatch(int id) {
    dispatch_level level;
    signal_t::emission emission(signal_of(id));
    if (has_own_reaction(id)) react(id);
    emission.call_slots();
    level.throw_held_back_if_outermost();
}

}  // namespace ulvane::core::entities
