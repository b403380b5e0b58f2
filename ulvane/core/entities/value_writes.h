#pragma once

#include <atomic>
#include <cstdint>

namespace ulvane::core::entities {

// The count of every write of a value that a cache may be made from, silent or announced: a free
// parameter's value or scale, any setting. Each write takes the count after it as its revision, so
// a revision is later than every one handed out before it. An unmoved count is the cheap "nothing
// changed anywhere" test in front of a cache's own one (input_revisions); setting writes are also
// counted apart, for the caches that read settings no visit lists (a graded material's slice count).
class value_writes {
public:
    // The revision of a write of a parameter.
    static std::uint64_t note() { return s_count.value.fetch_add(1, std::memory_order_relaxed) + 1; }
    // The revision of a write of a setting.
    static std::uint64_t note_setting() {
        s_setting_count.value.fetch_add(1, std::memory_order_relaxed);
        return note();
    }
    static std::uint64_t count() { return s_count.value.load(std::memory_order_relaxed); }
    static std::uint64_t setting_count() { return s_setting_count.value.load(std::memory_order_relaxed); }

private:
    // Each fills a cache line of its own: every write moves the first, which the evaluating
    // threads read at each point, and a setting write the second, which they read at each
    // evaluation; neither slows the reads of anything else.
    struct alignas(64) count_t {
        std::atomic<std::uint64_t> value{0};
    };
    static count_t s_count;
    static count_t s_setting_count;
};

// The revision of one value: the count at its last write, or at its making (a copy is a new value).
// Read by every thread that evaluates a copy sharing the value, written by the one that writes it.
class revision_t {
public:
    revision_t() : m_at(value_writes::note()) {}
    revision_t(const revision_t&) : revision_t() {}
    revision_t& operator=(const revision_t&) = delete;

    void note_write() { m_at.store(value_writes::note(), std::memory_order_relaxed); }
    void note_setting_write() { m_at.store(value_writes::note_setting(), std::memory_order_relaxed); }
    std::uint64_t get() const { return m_at.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint64_t> m_at;
};

// The setting count a cache last saw. A copy starts unseen.
class setting_writes_watch {
public:
    setting_writes_watch() = default;
    setting_writes_watch(const setting_writes_watch&) {}
    setting_writes_watch& operator=(const setting_writes_watch&) {
        m_seen = unseen;
        return *this;
    }

    // Whether a setting was written since the last call (true at the first), taking note of it.
    bool moved() {
        const std::uint64_t now = value_writes::setting_count();
        if (now == m_seen) return false;
        m_seen = now;
        return true;
    }
    void forget() { m_seen = unseen; }

private:
    static constexpr std::uint64_t unseen = ~std::uint64_t{0};
    std::uint64_t m_seen = unseen;
};

}  // namespace ulvane::core::entities
