#pragma once

// Runs a piece of a test on a thread with a stack of a chosen size: a small one to show that a
// walk does not recurse over a deep structure, a large one for walks that do recurse as deep as
// an expression of 10^4 nodes, whose frames an instrumented build makes about four times larger.
#include <pthread.h>

#include <cstddef>
#include <functional>

#include <gtest/gtest.h>

namespace thread_stack {

inline void on_stack_of(std::size_t bytes, const std::function<void()>& job) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
    pthread_t thread;
    auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&job)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// Room for the walks of an expression 10^4 nodes deep in every build.
inline constexpr std::size_t deep_walk_stack = std::size_t{64} << 20;

}  // namespace thread_stack
