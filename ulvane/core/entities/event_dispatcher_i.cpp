#include "ulvane/core/entities/event_dispatcher_i.h"

#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <boost/signals2/signal.hpp>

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

// Runs the object's own reaction before the slots, from within the signal's call: the slots it
// calls are those connected when the event set out, as when the reaction was the first slot.
class event_dispatcher_i::own_reaction_first {
public:
    using result_type = void;

    // A null owner calls the slots alone, for the events registered later.
    explicit own_reaction_first(event_dispatcher_i* owner = nullptr, int id = 0) : m_owner(owner), m_id(id) {}

    template <class SlotIterator>
    void operator()(SlotIterator first, SlotIterator last) const {
        if (m_owner) m_owner->react(m_id);
        for (; first != last; ++first) *first;
    }

private:
    event_dispatcher_i* m_owner;
    int m_id;
};

// The slots hold the callbacks as the std::function they arrive as: a boost::function around
// it would put every callback on the heap, twice over while the slot is copied in.
class event_dispatcher_i::signal_t
    : public boost::signals2::signal<void(), own_reaction_first, int, std::less<int>, std::function<void()>> {
public:
    using signal::signal;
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
    if (!own(id).reacts) return;
    if (id == state_changed_event)
        on_state_changed();
    else
        on_value_changed();
}

void event_dispatcher_i::silence_own_reactions() {
    for (own_event& event : m_own) event.reacts = false;
}

event_dispatcher_i::signal_t& event_dispatcher_i::signal_of(int id) {
    if (has_own_reaction(id)) {
        std::unique_ptr<signal_t>& signal = own(id).signal;
        if (!signal) signal = std::make_unique<signal_t>(own_reaction_first(this, id));
        return *signal;
    }
    auto it = m_signals.find(id);
    if (it == m_signals.end()) throw_unknown_event(id, failed_lookup);
    return *it->second;
}

event_dispatcher_i::signal_t* event_dispatcher_i::made_signal_of(int id) {
    return has_own_reaction(id) ? own(id).signal.get() : &signal_of(id);
}

std::uint64_t event_dispatcher_i::store_connection(std::uint64_t owner, boost::signals2::scoped_connection connection) {
    // A key already in use would replace a live subscription, so draw again.
    std::uint64_t key = key_source();
    while (m_keys.find(key) != m_keys.npos) key = key_source();
    m_keys.insert({key, owner});
    m_connections.insert({key, {owner, std::move(connection)}});
    return key;
}

std::size_t event_dispatcher_i::position_of(std::uint64_t owner, std::uint64_t key) const {
    return m_connections.find(owner, [key](const connection_entry& entry) { return entry.key == key; });
}

void event_dispatcher_i::erase_connection(std::size_t position) {
    const connection_entry& entry = m_connections.at(position);
    m_keys.erase_at(m_keys.find(entry.key));
    m_connections.erase_at(position);
}

void event_dispatcher_i::register_event_type(int id) {
    if (has_own_reaction(id) || m_signals.contains(id))
        throw std::runtime_error("Signal ID already registered: " + std::to_string(id));
    m_signals.emplace(id, std::make_unique<signal_t>());
}

void event_dispatcher_i::register_event_type(int id, std::function<void()> callback) {
    register_event_type(id);
    store_connection(identity(), bind(id, std::move(callback)));
}

boost::signals2::scoped_connection event_dispatcher_i::bind(int id, std::function<void()> callback) {
    boost::signals2::scoped_connection connection(signal_of(id).connect(std::move(callback)));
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
    if (has_own_reaction(id)) {
        own(id).reacts = false;
        if (signal_t* signal = own(id).signal.get()) signal->disconnect_all_slots();
    } else {
        auto it = m_signals.find(id);
        if (it == m_signals.end()) throw std::out_of_range(failed_lookup);
        it->second->disconnect_all_slots();
    }
    remove_disconnected();
}

void event_dispatcher_i::remove_disconnected() {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> dead;
    m_connections.for_each([&dead](const connection_entry& entry) {
        if (!entry.record.connection.connected()) dead.emplace_back(entry.record.owner, entry.key);
    });
    for (const auto& [owner, key] : dead)
        if (const std::size_t i = position_of(owner, key); i != m_connections.npos) erase_connection(i);
}

void event_dispatcher_i::disconnect(std::uint64_t key) {
    const std::size_t found = m_keys.find(key);
    if (found == m_keys.npos) throw std::out_of_range(failed_lookup);
    m_connections.at(position_of(m_keys.at(found).owner, key)).record.connection.disconnect();
    remove_disconnected();
}

// The records leave the tables before they close their connections.
void event_dispatcher_i::disconnect_all() {
    silence_own_reactions();
    decltype(m_connections) dropped;
    std::swap(dropped, m_connections);
    m_keys.clear();
}

void event_dispatcher_i::disconnect_from(std::uint64_t owner) {
    if (owner == identity()) silence_own_reactions();
    for (std::size_t i; (i = m_connections.find(owner)) != m_connections.npos;) erase_connection(i);
}

bool event_dispatcher_i::is_connected_to(std::uint64_t owner) const {
    if (owner == identity() && (m_own[0].reacts || m_own[1].reacts)) return true;
    const std::size_t found =
        m_connections.find(owner, [](const connection_entry& entry) { return entry.record.connection.connected(); });
    return found != m_connections.npos;
}

void event_dispatcher_i::hold_back_reaction_error(std::exception_ptr error) {
    if (held_back.depth == 0) std::rethrow_exception(error);
    if (!held_back.first) held_back.first = std::move(error);
}

void event_dispatcher_i::dispatch(int id) {
    dispatch_level level;
    // An out_of_range escaping a slot is reported like an unknown id.
    try {
        if (signal_t* signal = made_signal_of(id))
            (*signal)();
        else
            react(id);
    } catch (const std::out_of_range& error) {
        throw_unknown_event(id, error.what());
    }
    level.throw_held_back_if_outermost();
}

}  // namespace ulvane::core::entities
