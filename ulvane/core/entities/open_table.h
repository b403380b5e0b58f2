#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace ulvane::core::entities {

// A hash table that keeps its entries in one array and finds them by linear probing from the
// slot of their 64-bit key; several entries may share a key. It serves the dispatcher's records,
// of which a model with many members holds hundreds of thousands: a look-up costs one or two
// cache lines and an insertion no allocation of its own, where a node-based table costs a
// chain of misses and a node per entry.
//
// E is default-constructible as a vacant slot, movable, and offers `bool vacant() const`;
// KeyOf{}(e) is the key of an occupied entry e. Entries move when the table grows or an entry
// is erased, so positions are valid only until the next insertion or erasure.
template <class E, class KeyOf>
class open_table {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    std::size_t size() const { return m_size; }
    std::size_t capacity() const { return m_slots.size(); }
    E& at(std::size_t position) { return m_slots[position]; }
    const E& at(std::size_t position) const { return m_slots[position]; }

    // The position of the first entry under `key`, or npos.
    std::size_t find(std::uint64_t key) const {
        return find(key, [](const E&) { return true; });
    }

    // The position of the first entry under `key` for which match(entry) holds, or npos.
    template <class Match>
    std::size_t find(std::uint64_t key, Match match) const {
        if (m_slots.empty()) return npos;
        for (std::size_t i = home(key);; i = next(i)) {
            const E& entry = m_slots[i];
            if (entry.vacant()) return npos;
            if (KeyOf{}(entry) == key && match(entry)) return i;
        }
    }

    void insert(E entry) {
        // At most three quarters full: a search for an absent key still ends within a few slots,
        // and a table of a million records takes half the memory that a half-full one would.
        if (4 * (m_size + 1) > 3 * m_slots.size()) grow();
        place(std::move(entry));
        ++m_size;
    }

    // Erases the entry at `position`; the entries of its probe run move back over the gap, so
    // that no search stops short of them.
    void erase_at(std::size_t position) {
        // Released on return, once the table is whole again (releasing a record disconnects it); an
        // entry with nothing to release leaves this unused.
        [[maybe_unused]] E removed = std::move(m_slots[position]);
        m_slots[position] = E();
        std::size_t gap = position;
        for (std::size_t i = next(gap); !m_slots[i].vacant(); i = next(i)) {
            // The entry at i may fill the gap unless its home lies cyclically in (gap, i].
            const std::size_t h = home(KeyOf{}(m_slots[i]));
            const bool stays = gap < i ? (gap < h && h <= i) : (gap < h || h <= i);
            if (stays) continue;
            m_slots[gap] = std::move(m_slots[i]);
            m_slots[i] = E();
            gap = i;
        }
        --m_size;
    }

    void clear() {
        m_slots.clear();
        m_size = 0;
    }

    // Calls f on every entry, in slot order.
    template <class F>
    void for_each(F f) const {
        for (const E& entry : m_slots)
            if (!entry.vacant()) f(entry);
    }

private:
    // Fibonacci hashing: the top bits of the product spread keys that differ only in their low
    // bits, such as the addresses of objects allocated one after another.
    std::size_t home(std::uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> m_shift);
    }
    std::size_t next(std::size_t i) const { return (i + 1) & (m_slots.size() - 1); }

    void place(E entry) {
        std::size_t i = home(KeyOf{}(entry));
        while (!m_slots[i].vacant()) i = next(i);
        m_slots[i] = std::move(entry);
    }

    void grow() {
        std::vector<E> old(m_slots.empty() ? 4 : 2 * m_slots.size());
        old.swap(m_slots);
        m_shift = 64;
        for (std::size_t n = m_slots.size(); n > 1; n /= 2) --m_shift;
        for (E& entry : old)
            if (!entry.vacant()) place(std::move(entry));
    }

    std::vector<E> m_slots;
    std::size_t m_size = 0;
    int m_shift = 64;
};

}  // namespace ulvane::core::entities
