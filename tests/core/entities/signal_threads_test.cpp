// Connections of one signal, and handles whose implementations subscribe to one free parameter,
// made, copied, dropped and emitted through on several threads at once. Run under the thread
// sanitizer too: a race shows there even where it corrupts nothing in an ordinary run.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "core/entities/test_entities.h"
#include "support/archive_bytes.h"
#include "support/in_child_process.h"
#include "ulvane/core/data/data_t.h"
#include "ulvane/core/data/text_data_h.h"
#include "ulvane/core/entities/abc_setting_i.h"
#include "ulvane/core/entities/constraint_nodes.h"
#include "ulvane/core/entities/event_dispatcher_i.h"
#include "ulvane/core/entities/eventdispatchert.h"
#include "ulvane/core/entities/setting_h.h"
#include "ulvane/core/entities/setting_t.h"
#include "ulvane/core/entities/signal_t.h"
#include "ulvane/core/functor/leaf_nodes.h"

namespace {

namespace en = ulvane::core::entities;
using ulvane::core::constraint_t;
using ulvane::core::parameter_t;
using ulvane::core::scoped_connection_t;
using ulvane::core::setting_t;
using ulvane::core::entities::signal_t;
using real_t = ulvane::core::functor_t<double>;

void emit(signal_t& signal) {
    signal_t::emission emission(signal);
    emission.call_slots();
}

// Runs each job on a thread of its own, all released at once, and waits for them.
void run_together(const std::vector<std::function<void()>>& jobs) {
    std::atomic<std::size_t> waiting = jobs.size();
    std::vector<std::jthread> threads;
    for (const auto& job : jobs)
        threads.emplace_back([&waiting, &job] {
            waiting.fetch_sub(1);
            while (waiting.load() != 0) std::this_thread::yield();
            job();
        });
}

// A callback that counts its calls and holds a token, so that its release shows. Once the drop of
// its connection has returned, the dropping thread notes itself and the calls counted by then: a
// call on that thread afterwards is one too many.
struct counted_callback {
    std::shared_ptr<int> token = std::make_shared<int>(0);
    std::atomic<long> calls = 0;
    std::atomic<std::thread::id> dropped_on{};
    std::atomic<long> calls_when_dropped = 0;
    std::atomic<bool> called_after_its_drop_on_that_thread = false;
    std::function<void()> make() {
        return [this, held = token] {
            calls.fetch_add(1, std::memory_order_relaxed);
            if (dropped_on.load() == std::this_thread::get_id()) called_after_its_drop_on_that_thread = true;
        };
    }
};

// A bare dispatcher that counts what its last subscription hears.
struct counting_dispatcher : en::event_dispatcher_i {
    std::atomic<long> heard = 0;
    counting_dispatcher* clone() const override { return new counting_dispatcher; }
};

// Many connections of one signal dropped on three threads (in and against connection order)
// while a fourth emits without pause; a fifth meanwhile disconnects them all, or destroys the
// signal (then nothing emits). The droppers emit after every fourth drop while the signal stands.
// Every callback is released once dropped, no thread calls a slot after its own drop of it
// returned, each other emitting thread at most once more (a call begun before the drop returned),
// and one never dropped still hears.
TEST(signal_threads, connections_of_one_signal_dropped_on_several_threads) {
    enum class fifth { idles, disconnects_all, destroys_the_signal };
    constexpr int count = 300;
    constexpr int rounds = 300;
    for (const fifth way : {fifth::idles, fifth::disconnects_all, fifth::destroys_the_signal}) {
        SCOPED_TRACE(static_cast<int>(way));
        for (int round = 0; round < rounds; ++round) {
            auto signal = std::make_unique<signal_t>();
            counted_callback kept;
            const scoped_connection_t survivor = signal->connect(kept.make());
            std::vector<counted_callback> callbacks(count);
            std::vector<scoped_connection_t> connections;
            std::vector<std::weak_ptr<int>> tokens;
            for (counted_callback& c : callbacks) {
                connections.push_back(signal->connect(c.make()));
                tokens.push_back(std::exchange(c.token, nullptr));
            }
            const bool droppers_emit = way != fifth::destroys_the_signal;
            auto dropper = [&](int first, int step) {
                return [&, first, step] {
                    for (int i = first, drops = 1; i >= 0 && i < count; i += step, ++drops) {
                        connections[i].disconnect();
                        callbacks[i].calls_when_dropped = callbacks[i].calls.load();
                        callbacks[i].dropped_on = std::this_thread::get_id();
                        if (droppers_emit && drops % 4 == 0) emit(*signal);
                    }
                };
            };
            std::vector<std::function<void()>> changes{dropper(0, 3), dropper(count - 2, -3), dropper(2, 3)};
            if (way == fifth::disconnects_all) changes.emplace_back([&] { signal->disconnect_all_slots(); });
            if (way == fifth::destroys_the_signal) changes.emplace_back([&] { signal.reset(); });
            std::atomic<bool> changing = true;
            std::vector<std::function<void()>> jobs{[&] {
                run_together(changes);
                changing = false;
            }};
            if (way != fifth::destroys_the_signal)
                jobs.emplace_back([&] {
                    while (changing.load()) emit(*signal);
                });
            run_together(jobs);
            // The emitter and the two other droppers.
            const long other_emitters = droppers_emit ? 3 : 0;
            for (int i = 0; i < count; ++i) {
                ASSERT_TRUE(tokens[i].expired()) << "round " << round << ", slot " << i;
                ASSERT_FALSE(callbacks[i].called_after_its_drop_on_that_thread) << "round " << round << ", slot " << i;
                ASSERT_LE(callbacks[i].calls - callbacks[i].calls_when_dropped, other_emitters)
                    << "round " << round << ", slot " << i;
            }
            const long heard = kept.calls.load();
            if (signal) emit(*signal);
            ASSERT_EQ(survivor.connected(), way == fifth::idles);
            ASSERT_EQ(kept.calls.load(), heard + (way == fifth::idles ? 1 : 0));
        }
    }
}

// Free parameter p shared by the parameter functors of two threads: each builds 400, copies them
// while a third thread emits p's events through all of them, then drops them as the third copies
// and drops handles of p. Each round's drops disconnect 1600 slots of p's two signals on two
// threads at once. Afterwards p's lists hold only its listener and a functor still hears p.
TEST(signal_threads, handles_sharing_one_free_parameter_dropped_on_two_threads) {
    constexpr int count = 400;
    constexpr int rounds = 1000;
    const parameter_t p = test_entities::make_parameter("p", 1.0);
    std::atomic<long> heard = 0;
    const scoped_connection_t listener = p.bind(ulvane::core::value_changed_event, [&heard] { ++heard; });
    std::vector<real_t> functors[2];
    auto build = [&p](std::vector<real_t>& made) {
        return [&made, &p] {
            for (int i = 0; i < count; ++i)
                made.emplace_back(std::make_unique<ulvane::core::functor::parameter_functor_h<real_t>>(p));
        };
    };
    auto copy_and_drop = [](const std::vector<real_t>& made) {
        return [&made] {
            for (int k = 0; k < 3; ++k) std::vector<real_t> copies(made);
        };
    };
    auto drop = [](std::vector<real_t>& made) { return [&made] { made.clear(); }; };
    auto copies_of_p = [&p] {
        for (int k = 0; k < 200; ++k) std::vector<parameter_t> copies(8, p);
    };
    for (int round = 0; round < rounds; ++round) {
        run_together({build(functors[0]), build(functors[1]), copies_of_p});
        run_together({copy_and_drop(functors[0]), copy_and_drop(functors[1]), [&p] {
                          p.dispatch_value_changed();
                          p.dispatch_state_changed();
                      }});
        run_together({drop(functors[0]), drop(functors[1]), copies_of_p});
    }
    EXPECT_EQ(heard.load(), rounds);
    p.dispatch_value_changed();
    EXPECT_EQ(heard.load(), rounds + 1);
}

// A subscriber's forwarders run on the thread that emits its peer, and the last handle of the
// subscriber may be dropped on another thread meanwhile: a forwarder that held a plain pointer
// went on in a freed subscriber. One thread sets and dispatches a free parameter p (limits
// [0, 10]) without pause while the others build, copy and drop the only handles of parameter
// functors, constraints and bare dispatchers subscribed to p, thousands of rounds each. The
// reactions p's events start run on the setting thread, so a handle must be done filling its
// implementation's caches before it subscribes it.
TEST(signal_threads, subscribers_dropped_on_other_threads_while_their_parameter_is_set) {
    constexpr int rounds = 2000;
    constexpr int per_round = 20;
    parameter_t p = test_entities::make_parameter("p", 5.0);
    p.getp()->set_limits(0.0, 10.0);
    auto functors = [&p] {
        for (int round = 0; round < rounds; ++round) {
            std::vector<real_t> made;
            for (int i = 0; i < per_round; ++i)
                made.emplace_back(std::make_unique<ulvane::core::functor::parameter_functor_h<real_t>>(p));
            const std::vector<real_t> copies(made.begin(), made.begin() + per_round / 5);
        }
    };
    auto constraints = [&p] {
        const parameter_t limit = test_entities::make_parameter("limit", 5.0);
        for (int round = 0; round < rounds / 4; ++round) {
            std::vector<constraint_t> made;
            for (int i = 0; i < per_round; ++i)
                made.push_back(constraint_t::make_from_handler(
                    std::make_unique<en::bool_less_operator_h<constraint_t>>(p, limit)));
            const std::vector<constraint_t> copies(made.begin(), made.begin() + per_round / 5);
        }
    };
    // Held by shared pointers only, as handles hold them, and subscribed through a handle, which
    // hands each its weak reference, or handed it directly; the last callback uses its subscriber.
    auto dispatchers = [&p] {
        auto subscribe = [&p](auto& through, counting_dispatcher* raw) {
            through.bind_to_value_changed(p);
            through.bind_to_state_changed(p);
            through.bind_to(p, ulvane::core::value_changed_event, [raw] { raw->heard.fetch_add(1); });
        };
        for (int round = 0; round < rounds; ++round) {
            std::vector<std::shared_ptr<counting_dispatcher>> made;
            for (int i = 0; i < per_round / 5; ++i) {
                auto d = std::make_shared<counting_dispatcher>();
                if (i % 2 == 0) {
                    d->track_as(d);
                    subscribe(*d, d.get());
                } else {
                    ulvane::core::event_dispatcher_t<counting_dispatcher, std::shared_ptr> handle;
                    handle.set_shared(d);
                    subscribe(handle, d.get());
                }
                made.push_back(std::move(d));
            }
        }
    };
    std::atomic<bool> building = true;
    run_together({[&] {
                      run_together({functors, functors, constraints, dispatchers});
                      building = false;
                  },
                  [&] {
                      for (int i = 0; building.load(); ++i) {
                          p.getp()->set_value(i % 11, false, false);
                          p.dispatch_state_changed();
                      }
                  }});
    real_t survivor(std::make_unique<ulvane::core::functor::parameter_functor_h<real_t>>(p));
    p.getp()->set_value(7.5, false, false);
    EXPECT_EQ(survivor.getp()->evaluate(), 7.5);
}

// A text data set watches its settings from its constructor, before any handle holds it, and the
// callback that reloads it ran on in a freed data set when its last handle was dropped on another
// thread meanwhile. One thread sets a "Coord Scale" shared by every data set without pause while
// the others build, copy and drop them; each setting reloads the live ones on the setting thread.
TEST(signal_threads, text_data_sets_dropped_on_other_threads_while_their_setting_is_set) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("signal_threads_" + std::to_string(::getpid()) + ".txt");
    std::ofstream(file) << "2 4 1\n";
    setting_t scale = setting_t::make_bound_double("Coord Scale", 1.0, 1e-12, 1e12, "", false);
    auto make = [&] {
        const auto text = [](const char* name, const std::string& value) {
            return setting_t::make_from_strings(name, value, "");
        };
        const auto index = [](const char* name, int value) {
            return setting_t::make_bound_int(name, value, -10, 10, "", false);
        };
        return ulvane::core::data_t(std::make_unique<ulvane::core::data::text_data_h<ulvane::core::data_t>>(
            text("File Path", file.string()), text("Delimiter", " "), index("Header Lines", 0),
            text("Comment Prefix", "#"), text("Coord Columns", "0"), index("Intensity Column", 1),
            index("Errors Column", 2), index("Max Rows", 0), scale));
    };
    auto builders = [&] {
        for (int round = 0; round < 300; ++round) {
            std::vector<ulvane::core::data_t> made;
            for (int i = 0; i < 5; ++i) made.push_back(make());
            const ulvane::core::data_t copy = made.front();
        }
    };
    std::atomic<bool> building = true;
    run_together({[&] {
                      run_together({builders, builders});
                      building = false;
                  },
                  [&] {
                      for (int i = 0; building.load(); ++i) scale.getp()->set_value(1.0 + i % 3, false);
                  }});
    ulvane::core::data_t survivor = make();
    scale.getp()->set_value(2.5, false);
    const auto coordinates = survivor.get_coordinates();
    EXPECT_EQ(std::vector<double>(coordinates.begin(), coordinates.end()), std::vector<double>{5.0});
    std::filesystem::remove(file);
}

// An archive of an int setting "leader" followed by `count` int settings that link to it.
std::string leader_and_followers(int count) {
    using namespace archive_bytes;
    const auto fields = [](const char* name, const bytes_t& link) {
        return cat({text(name), u32(0), text(""), bytes_t{0}, link});
    };
    bytes_t bytes = cat({u32(0), u32(0x80000001), text("setting_handler_int"), u32(0), fields("leader", u32(0))});
    for (int i = 0; i < count; ++i) {
        const bytes_t follower = cat(
            {u32(0x80000002 + static_cast<std::uint32_t>(i)), text("setting_handler_int"), fields("follower", u32(1))});
        bytes.insert(bytes.end(), follower.begin(), follower.end());
    }
    return as_string(bytes);
}

// A loaded setting follows the setting it links to on the thread that writes that one, and a
// follower whose last handle was dropped on another thread meanwhile was followed freed. Each
// round loads a leader and its followers; one thread writes the leader without pause while two
// drop the followers, one by one. Afterwards a follower still follows.
TEST(signal_threads, linked_settings_dropped_on_other_threads_while_their_leader_is_written) {
    en::register_setting_classes();
    constexpr int followers = 40;
    const std::string bytes = leader_and_followers(followers);
    const auto load = [&bytes] {
        std::vector<setting_t> loaded(followers + 1);
        archive_bytes::read(bytes, [&](ulvane::core::serialization::input_archive_t& ar) {
            for (setting_t& setting : loaded) ulvane::core::serialization::load_setting_t(ar, setting);
        });
        return loaded;
    };
    for (int round = 0; round < 200; ++round) {
        std::vector<setting_t> loaded = load();
        setting_t leader = loaded.front();
        std::vector<setting_t> odd, even;
        for (int i = 1; i <= followers; ++i) (i % 2 ? odd : even).push_back(std::move(loaded[i]));
        loaded.clear();
        const auto drop = [](std::vector<setting_t>& list) {
            while (!list.empty()) list.pop_back();
        };
        std::atomic<bool> dropping = true;
        run_together({[&] {
                          run_together({[&] { drop(odd); }, [&] { drop(even); }});
                          dropping = false;
                      },
                      [&] {
                          for (int i = 0; dropping.load(); ++i) leader.getp()->set_value(i % 7, false);
                      }});
    }
    std::vector<setting_t> survivors = load();
    survivors.front().getp()->set_value(6, false);
    EXPECT_EQ(survivors.back().get_int_value(), 6);
}

}  // namespace

// A child forked while another thread connects and drops slots without pause finds every guard
// free: connecting to signals that fall on each of them returns. The forks run in a child
// process of their own; a grandchild that finds a guard locked for good ends by its alarm.
TEST(signal_fork, a_child_forked_while_another_thread_connects_finds_every_guard_free) {
    expect_in_child_process(60, [] {
        // Far more signals than guards, so that every guard serves some of them.
        std::vector<signal_t> signals(1024);
        std::atomic<bool> stop = false;
        std::jthread churn([&] {
            for (std::size_t i = 0; !stop.load(std::memory_order_relaxed); i = (i + 1) % signals.size())
                scoped_connection_t connection = signals[i].connect([] {});
        });
        child_faults faults;
        for (int fork_count = 0; fork_count < 100; ++fork_count) {
            const pid_t child = fork();
            if (child == 0) {
                // Alarms are not inherited: a hang of the grandchild ends in its own.
                alarm(10);
                for (signal_t& signal : signals) scoped_connection_t connection = signal.connect([] {});
                std::_Exit(0);
            }
            int status = 0;
            waitpid(child, &status, 0);
            faults.expect_eq(WIFEXITED(status) && WEXITSTATUS(status) == 0, true, "grandchild exit");
        }
        stop = true;
        return faults.text();
    });
}
