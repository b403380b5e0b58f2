#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ulvane/core/entities/entities_fwd.h"
#include "ulvane/core/entities/value_writes.h"

namespace ulvane::core::entities {

// What a cache was made from: the inputs it reads (free parameters, settings) and the count at
// which it was made. `current` is the one staleness test: true while the count has not moved since
// it last answered, otherwise true only when no input was written after the cache was made. A write
// of anything else costs the cache one look at the revisions of its inputs, never a rebuild. The
// inputs are held, so that their revisions stay readable while the list is kept. A copy knows no
// inputs: a cache of its own is made at its first use.
class input_revisions {
public:
    input_revisions() = default;
    input_revisions(const input_revisions&) {}
    input_revisions& operator=(const input_revisions&) {
        forget();
        return *this;
    }

    // A new list, empty, for a cache about to be made; `made_now` is implied.
    void start();
    // Adds the free parameters and settings among those visited (each once); anything else has no
    // value of its own and is passed over.
    void add(const parameter_t& parameter);
    void add(const setting_t& setting);
    // The cache is about to be made again from the inputs listed: later writes make it stale.
    void made_now();
    // No list: `current` answers false until `start`.
    void forget();
    bool known() const { return m_known; }

    bool current();

private:
    void add(const revision_t* revision, std::shared_ptr<const void> owner);

    std::vector<const revision_t*> m_revisions;
    std::vector<std::shared_ptr<const void>> m_owners;
    std::uint64_t m_made_at = 0;
    std::uint64_t m_checked_at = 0;
    bool m_known = false;
};

inline bool input_revisions::current() {
    if (!m_known) return false;
    const std::uint64_t now = value_writes::count();
    if (now == m_checked_at) return true;
    for (const revision_t* revision : m_revisions)
        if (revision->get() > m_made_at) return false;
    m_checked_at = now;
    return true;
}

}  // namespace ulvane::core::entities
