#pragma once

#include <atomic>
#include <cstdint>

namespace ulvane::core::entities {

// A count of the writes that events may not carry to everything that reads the value: every silent
// write of a parameter or a setting, a new scale of a parameter, and every write of a setting (a
// member may read a setting that it does not list, as a graded material its slice count). A cache
// of values derived from parameters or settings that an event refreshes keeps, beside it, the
// count it was made at (unheard_write_watch), and is made again on its next use once the count
// has moved, so that an evaluation computes from the values its parameters hold however they were
// written.
class unheard_writes {
public:
    static void note() { s_count.fetch_add(1, std::memory_order_relaxed); }
    static std::uint64_t count() { return s_count.load(std::memory_order_relaxed); }

private:
    static std::atomic<std::uint64_t> s_count;
};

// The count a cache was last made at. A copy starts unseen: a cache of its own is made on first use.
class unheard_write_watch {
public:
    unheard_write_watch() = default;
    unheard_write_watch(const unheard_write_watch&) {}
    unheard_write_watch& operator=(const unheard_write_watch&) {
        m_seen = unseen;
        return *this;
    }

    // Whether the count moved since the last call (true at the first), taking note of it.
    bool moved() {
        const std::uint64_t now = unheard_writes::count();
        if (now == m_seen) return false;
        m_seen = now;
        return true;
    }

private:
    static constexpr std::uint64_t unseen = ~std::uint64_t{0};
    std::uint64_t m_seen = unseen;
};

}  // namespace ulvane::core::entities
