#include "ulvane/core/entities/event_dispatcher_i.h"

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

[[noreturn]] void throw_unknown_event(int id, const char* detail) {
    throw std::runtime_error("Unknown event id: " + std::to_string(id) + " " + detail);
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

}  // namespace

// The records by the identity they are attached to, since the operations that a model with many
// members repeats (is it subscribed to this member, drop its subscriptions to that one) ask by
// identity; the keys apart, for the look-ups by key and the uniqueness of a new one.
struct event_dispatcher_i::subscriptions {
    // A subscription this object made: the identity of the entity whose signal it is attached to,
    // and the connection (erasing the record disconnects it).
    struct connection_record {
        std::uint64_t owner;
        scoped_connection_t connection;
    };

    // A record as stored, with its key; owner 0 marks a vacant slot (identities are addresses).
    struct connection_entry {
        std::uint64_t key = 0;
        connection_record record{0, {}};
        bool vacant() const { return record.owner == 0; }
    };
    struct owner_of_entry {
        std::uint64_t operator()(const connection_entry& entry) const { return entry.record.owner; }
    };
    // A key in use and the identity its record is attached to.
    struct key_entry {
        std::uint64_t key = 0;
        std::uint64_t owner = 0;
        bool vacant() const { return owner == 0; }
    };
    struct key_of_entry {
        std::uint64_t operator()(const key_entry& entry) const { return entry.key; }
    };

    open_table<connection_entry, owner_of_entry> connections;
    open_table<key_entry, key_of_entry> keys;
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
    if (!signal) throw_unknown_event(id, failed_lookup);
    return *signal;
}

std::uint64_t event_dispatcher_i::store_connection(std::uint64_t owner, scoped_connection_t connection) {
    if (!m_subscriptions) m_subscriptions = std::make_unique<subscriptions>();
    // A key already in use would replace a live subscription, so draw again.
    std::uint64_t key = key_source();
    while (m_subscriptions->keys.find(key) != m_subscriptions->keys.npos) key = key_source();
    m_subscriptions->keys.insert({key, owner});
    m_subscriptions->connections.insert({key, {owner, std::move(connection)}});
    return key;
}

std::size_t event_dispatcher_i::position_of(std::uint64_t owner, std::uint64_t key) const {
    return m_subscriptions->connections.find(
        owner, [key](const subscriptions::connection_entry& entry) { return entry.key == key; });
}

void event_dispatcher_i::erase_connection(std::size_t position) {
    const subscriptions::connection_entry& entry = m_subscriptions->connections.at(position);
    m_subscriptions->keys.erase_at(m_subscriptions->keys.find(entry.key));
    m_subscriptions->connections.erase_at(position);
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
    scoped_connection_t connection = signal_of(id).connect(std::move(callback));
    if (!connection.connected()) throw std::runtime_error("Failed to bind signal");
    return connection;
}

std::uint64_t event_dispatcher_i::bind_to(const event_dispatcher_interface_t& other, int id,
                                          std::function<void()> callback) {
    auto connection = other.bind(id, std::move(callback));
    if (!connection.connected()) throw std::runtime_error("Failed to bind signal");
    return store_connection(other.get_hash_int(), std::move(connection));
}

std::uint64_t event_dispatcher_i::bind_to_state_changed(const event_dispatcher_interface_t& other,
                                                        std::function<void()> callback) {
    return bind_to(other, state_changed_event, std::move(callback));
}

std::uint64_t event_dispatcher_i::bind_to_state_changed(const event_dispatcher_interface_t& other) {
    return bind_to(other, state_changed_event, [this] { dispatch(state_changed_event); });
}

std::uint64_t event_dispatcher_i::bind_to_value_changed(const event_dispatcher_interface_t& other,
                                                        std::function<void()> callback) {
    return bind_to(other, value_changed_event, std::move(callback));
}

std::uint64_t event_dispatcher_i::bind_to_value_changed(const event_dispatcher_interface_t& other) {
    return bind_to(other, value_changed_event, [this] { dispatch(value_changed_event); });
}

void event_dispatcher_i::unbind_all(int id) {
    signal_t* signal = find_signal(id);
    if (!signal) throw std::out_of_range(failed_lookup);
    if (has_own_reaction(id)) m_reacts[own_index(id)] = false;
    signal->disconnect_all_slots();
    remove_disconnected();
}

void event_dispatcher_i::remove_disconnected() {
    if (!m_subscriptions) return;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> dead;
    m_subscriptions->connections.for_each([&dead](const subscriptions::connection_entry& entry) {
        if (!entry.record.connection.connected()) dead.emplace_back(entry.record.owner, entry.key);
    });
    for (const auto& [owner, key] : dead)
        if (const std::size_t i = position_of(owner, key); i != m_subscriptions->connections.npos) erase_connection(i);
}

void event_dispatcher_i::disconnect(std::uint64_t key) {
    if (!m_subscriptions) throw std::out_of_range(failed_lookup);
    const auto& keys = m_subscriptions->keys;
    const std::size_t found = keys.find(key);
    if (found == keys.npos) throw std::out_of_range(failed_lookup);
    const std::uint64_t owner = keys.at(found).owner;
    m_subscriptions->connections.at(position_of(owner, key)).record.connection.disconnect();
    remove_disconnected();
}

// The records leave this object before they close their connections.
void event_dispatcher_i::disconnect_all() {
    silence_own_reactions();
    const std::unique_ptr<subscriptions> dropped = std::move(m_subscriptions);
}

void event_dispatcher_i::disconnect_from(std::uint64_t owner) {
    if (owner == identity()) silence_own_reactions();
    if (!m_subscriptions) return;
    for (std::size_t i; (i = m_subscriptions->connections.find(owner)) != m_subscriptions->connections.npos;)
        erase_connection(i);
}

bool event_dispatcher_i::is_connected_to(std::uint64_t owner) const {
    if (owner == identity() && (m_reacts[0] || m_reacts[1])) return true;
    if (!m_subscriptions) return false;
    const std::size_t found = m_subscriptions->connections.find(
        owner, [](const subscriptions::connection_entry& entry) { return entry.record.connection.connected(); });
    return found != m_subscriptions->connections.npos;
}

void event_dispatcher_i::hold_back_reaction_error(std::exception_ptr error) {
    if (held_back.depth == 0) std::rethrow_exception(error);
    if (!held_back.first) held_back.first = std::move(error);
}

// The own reaction runs first, but the slots called are those connected when the event set out:
// a listener that the reaction binds hears the next event.
void event_dispatcher_i::emit(int id) {
    signal_t::emission emission(signal_of(id));
    if (has_own_reaction(id)) react(id);
    emission.call_slots();
}

void event_dispatcher_i::dispatch(int id) {
    dispatch_level level;
    // An out_of_range escaping a slot is reported like an unknown id.
    try {
        emit(id);
    } catch (const std::out_of_range& error) {
        throw_unknown_event(id, error.what());
    }
    level.throw_held_back_if_outermost();
}

}  // namespace ulvane::core::entities
