#pragma once

#include <cstddef>

namespace ulvane::core::functor {

// The number of cores this process may run on: the CPUs of its affinity mask, which taskset, a
// cpuset (a container's, a batch job's) or a pinned worker narrows below the machine's count; 1
// when the system does not tell. Read on the first call, by the thread that makes it, and kept
// for the whole run: what "Number of Threads" 0 means.
std::size_t usable_cores();

}  // namespace ulvane::core::functor
