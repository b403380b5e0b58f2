// The dispatcher's subscriptions: n bind_to of one subscriber, then their release, for the
// patterns a model makes: many bindings of one pair, one binding to each of many peers (the
// reference: one record per peer), many owners of one parameter; drops by key in random order.
// Each benchmark times one half, building or releasing, and does the other half untimed. Also one
// emission of a parameter's event 101 through k listeners, the cost the guard adds to an event, and
// through k owners that forward it, each locking its owner first.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "ulvane/core/entities/parameter_h.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/wiring.h"

namespace {

using ulvane::core::parameter_t;
using ulvane::core::scoped_connection_t;
using ulvane::core::value_changed_event;

parameter_t free_parameter() {
    return parameter_t(std::make_unique<ulvane::core::entities::parameter_h<parameter_t>>("p", 1.0));
}

std::vector<parameter_t> free_parameters(std::size_t n) {
    std::vector<parameter_t> result;
    result.reserve(n);
    for (std::size_t i = 0; i < n; ++i) result.push_back(free_parameter());
    return result;
}

enum class half { bind, release };

// Many bindings of one pair: the subscriber binds n times to one peer, and disconnect_from drops them.
template <half timed>
void one_pair(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    const parameter_t peer = free_parameter();
    for (auto _ : state) {
        const parameter_t subscriber = free_parameter();
        if (timed == half::release) state.PauseTiming();
        for (int i = 0; i < n; ++i) subscriber.bind_to(peer, value_changed_event, [] {});
        if (timed == half::release) state.ResumeTiming();
        if (timed == half::bind) state.PauseTiming();
        subscriber.disconnect_from(peer.get_hash_int());
        if (timed == half::bind) state.ResumeTiming();
    }
    state.SetComplexityN(n);
}

// The reference: one binding to each of n peers, dropped peer by peer.
template <half timed>
void distinct_peers(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const std::vector<parameter_t> peers = free_parameters(n);
    for (auto _ : state) {
        const parameter_t subscriber = free_parameter();
        if (timed == half::release) state.PauseTiming();
        for (const parameter_t& peer : peers) subscriber.bind_to(peer, value_changed_event, [] {});
        if (timed == half::release) state.ResumeTiming();
        if (timed == half::bind) state.PauseTiming();
        for (const parameter_t& peer : peers) subscriber.disconnect_from(peer.get_hash_int());
        if (timed == half::bind) state.ResumeTiming();
    }
    state.SetComplexityN(static_cast<std::int64_t>(n));
}

// Many owners of one parameter: n subscribers bind once each to one peer and drop in random order.
template <half timed>
void one_parameter_many_owners(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const parameter_t peer = free_parameter();
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    std::shuffle(order.begin(), order.end(), std::mt19937_64(7));
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<parameter_t> subscribers = free_parameters(n);
        state.ResumeTiming();
        if (timed == half::release) state.PauseTiming();
        for (const parameter_t& s : subscribers) s.bind_to(peer, value_changed_event, [] {});
        if (timed == half::release) state.ResumeTiming();
        if (timed == half::bind) state.PauseTiming();
        for (const std::size_t i : order) subscribers[i].disconnect_from(peer.get_hash_int());
        if (timed == half::bind) state.ResumeTiming();
    }
    state.SetComplexityN(static_cast<std::int64_t>(n));
}

// Many bindings of one pair dropped one key at a time in random order.
void one_pair_by_key(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const parameter_t peer = free_parameter();
    for (auto _ : state) {
        state.PauseTiming();
        const parameter_t subscriber = free_parameter();
        std::vector<std::uint64_t> keys;
        for (std::size_t i = 0; i < n; ++i) keys.push_back(subscriber.bind_to(peer, value_changed_event, [] {}));
        std::shuffle(keys.begin(), keys.end(), std::mt19937_64(11));
        state.ResumeTiming();
        for (const std::uint64_t key : keys) subscriber.disconnect(key);
    }
    state.SetComplexityN(static_cast<std::int64_t>(n));
}

// One dispatch of a parameter's 101 through k listeners that do nothing.
void emission(benchmark::State& state) {
    const parameter_t p = free_parameter();
    std::vector<scoped_connection_t> listeners;
    for (std::int64_t i = 0; i < state.range(0); ++i) listeners.push_back(p.bind(value_changed_event, [] {}));
    for (auto _ : state) p.dispatch_value_changed();
}

// One dispatch of a parameter's 101 through k owners subscribed to it as to a member: each forwards
// it to its own reaction and listeners (none here).
void forwarding(benchmark::State& state) {
    const parameter_t p = free_parameter();
    std::vector<parameter_t> owners = free_parameters(static_cast<std::size_t>(state.range(0)));
    for (parameter_t& owner : owners) ulvane::core::entities::subscribe_to_member(*owner.getp(), p);
    for (auto _ : state) p.dispatch_value_changed();
}

#define ULVANE_SUBSCRIPTION_BENCH(f) \
    BENCHMARK(f)->ArgName("n")->RangeMultiplier(4)->Range(1'250, 20'000)->Complexity()->Unit(benchmark::kMillisecond)
ULVANE_SUBSCRIPTION_BENCH(one_pair<half::bind>);
ULVANE_SUBSCRIPTION_BENCH(one_pair<half::release>);
ULVANE_SUBSCRIPTION_BENCH(distinct_peers<half::bind>);
ULVANE_SUBSCRIPTION_BENCH(distinct_peers<half::release>);
ULVANE_SUBSCRIPTION_BENCH(one_parameter_many_owners<half::bind>);
ULVANE_SUBSCRIPTION_BENCH(one_parameter_many_owners<half::release>);
ULVANE_SUBSCRIPTION_BENCH(one_pair_by_key);
#undef ULVANE_SUBSCRIPTION_BENCH
BENCHMARK(emission)->ArgName("listeners")->Arg(0)->Arg(2)->Arg(16)->Arg(100);
BENCHMARK(forwarding)->ArgName("owners")->Arg(0)->Arg(2)->Arg(100);

}  // namespace
