/*
 * Lists the revisions a cache depends on and stamps the write count that current() compares them
 * with. Call start first, then add the inputs; made_now alone restamps a kept list.
 */
#include "ulvane/core/entities/input_revisions.h"

#include <algorithm>
#include <utility>

#include "ulvane/core/entities/abc_parameter_i.h"
#include "ulvane/core/entities/abc_setting_i.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/setting_t.h"

namespace ulvane::core::entities {

void input_revisions::start() {
    m_revisions.clear();
    m_owners.clear();
    m_known = true;
    made_now();
}

// Both marks take one reading, so current() skips the revisions of a known list until the count
// moves.
void input_revisions::made_now() { m_made_at = m_checked_at = value_writes::count(); }

void input_revisions::forget() {
    m_revisions.clear();
    m_owners.clear();
    m_known = false;
}

void input_revisions::add(const parameter_t& parameter) {
    if (parameter.empty()) return;
    add(parameter.getp()->revision(), parameter.get_shared());
}

void input_revisions::add(const setting_t& setting) {
    if (setting.empty()) return;
    add(setting.getp()->revision(), setting.get_shared());
}

void input_revisions::add(const revision_t* revision, std::shared_ptr<const void> owner) {
    if (!revision || std::find(m_revisions.begin(), m_revisions.end(), revision) != m_revisions.end()) return;
    m_revisions.push_back(revision);
    // The shared owner keeps the raw revision pointer readable, so both vectors grow and clear
    // together.
    m_owners.push_back(std::move(owner));
}

}  // namespace ulvane::core::entities
