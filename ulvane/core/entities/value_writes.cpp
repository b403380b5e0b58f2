#include "ulvane/core/entities/value_writes.h"

namespace ulvane::core::entities {

std::atomic<std::uint64_t> value_writes::s_count{0};
std::atomic<std::uint64_t> value_writes::s_setting_count{0};

}  // namespace ulvane::core::entities
