/*
 * Holds the process-wide counter, zero before any dynamic initialiser can note a write.
 */
#include "ulvane/core/entities/unheard_writes.h"

namespace ulvane::core::entities {

std::atomic<std::uint64_t> unheard_writes::s_count{0};

}  // namespace ulvane::core::entities
