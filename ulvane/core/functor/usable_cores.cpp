#include "ulvane/core/functor/usable_cores.h"

#include <sched.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace ulvane::core::functor {

namespace {

// Beyond any kernel's CPU limit: the doubling below stops there.
constexpr std::size_t max_cpus = std::size_t{1} << 16;

void free_cpu_set(cpu_set_t* set) { CPU_FREE(set); }

// The CPUs of the calling thread's affinity mask, 0 when it cannot be read. The kernel refuses a
// set shorter than its own CPU count (EINVAL), which may exceed the C library's default set, so
// the set doubles until it fits.
std::size_t cores_in_affinity_mask() {
    for (std::size_t cpus = CPU_SETSIZE; cpus <= max_cpus; cpus *= 2) {
        const std::unique_ptr<cpu_set_t, void (*)(cpu_set_t*)> set(CPU_ALLOC(cpus), free_cpu_set);
        if (!set) return 0;
        const std::size_t size = CPU_ALLOC_SIZE(cpus);
        if (sched_getaffinity(0, size, set.get()) == 0) return static_cast<std::size_t>(CPU_COUNT_S(size, set.get()));
        if (errno != EINVAL) return 0;
    }
    return 0;
}

}  // namespace

std::size_t usable_cores() {
    static const std::size_t cores = std::max<std::size_t>(1, cores_in_affinity_mask());
    return cores;
}

}  // namespace ulvane::core::functor
