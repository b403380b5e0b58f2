#pragma once

#include <cstddef>

namespace ulvane::core {

// Where the elements of an array that owns them live: `mapped_bytes` is the length of the
// anonymous mapping they start, or 0 when they came from the heap.
struct array_storage_t {
    void* data = nullptr;
    std::size_t mapped_bytes = 0;
};

// Storage for `bytes` of elements, aligned for any scalar, none of them written: the first write
// to each page faults it in, on the thread that writes it. Small arrays come from the heap, large
// ones from their own page-aligned mapping with transparent huge pages asked for. Throws
// std::bad_alloc when there is no memory for it.
array_storage_t allocate_array_storage(std::size_t bytes);
// Gives back what allocate_array_storage returned; nothing for a null pointer.
void free_array_storage(const array_storage_t& storage) noexcept;

}  // namespace ulvane::core
