#include "ulvane/core/entities/array_storage.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>

namespace ulvane::core {

namespace {

// The size of a transparent huge page on x86-64; the mappings start on such a boundary so that
// every whole 2 MiB of them can be one page.
constexpr std::size_t huge_page_bytes = std::size_t(2) << 20;

std::size_t page_bytes() {
    static const std::size_t bytes = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    return bytes;
}

// A mapping of `bytes` (whole pages) that starts on a huge page boundary: a longer one, cut down
// at both ends.
void* map_aligned(std::size_t bytes) {
    const std::size_t slack = huge_page_bytes - page_bytes();
    void* raw = mmap(nullptr, bytes + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + huge_page_bytes - 1) & ~(std::uintptr_t(huge_page_bytes) - 1);
    const std::size_t head = aligned - start;
    if (head > 0) munmap(raw, head);
    if (slack > head) munmap(reinterpret_cast<void*>(aligned + bytes), slack - head);
    return reinterpret_cast<void*>(aligned);
}

}  // namespace

array_storage_t allocate_array_storage(std::size_t bytes) {
    if (bytes < array_mapping_threshold_bytes) return {::operator new(bytes), 0};
    const std::size_t page = page_bytes();
    if (bytes > SIZE_MAX - 2 * huge_page_bytes) throw std::bad_alloc();
    const std::size_t mapped = (bytes + page - 1) / page * page;
    void* data = map_aligned(mapped);
#ifdef MADV_HUGEPAGE
    // Only a request: a system without transparent huge pages keeps the small ones.
    madvise(data, mapped, MADV_HUGEPAGE);
#endif
    return {data, mapped};
}

void free_array_storage(const array_storage_t& storage) noexcept {
    if (!storage.data) return;
    if (storage.mapped_bytes > 0)
        munmap(storage.data, storage.mapped_bytes);
    else
        ::operator delete(storage.data);
}

}  // namespace ulvane::core
