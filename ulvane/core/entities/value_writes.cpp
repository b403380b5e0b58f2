/*
 * Defines both counters, zero before dynamic initialisation; the first revision is 1.
 */
#include "ulvane/core/entities/value_writes.h"

namespace ulvane::core::entities {

value_writes::count_t value_writes::s_count;
value_writes::count_t value_writes::s_setting_count;

}  // namespace ulvane::core::entities
