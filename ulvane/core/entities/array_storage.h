#pragma once

#include <cstddef>

namespace ulvane::core {

// From this size on an array's elements take a mapping of their own, started on a huge page
// boundary. Below it they come from the heap, which hands the memory of a freed array to the
// next one with its pages still in place; beyond it glibc maps every block afresh anyway (its
// largest mmap threshold), though not aligned for huge pages.
inline constexpr std::size_t array_mapping_threshold_bytes = std::size_t(32) << 20;

// Where the elements of an array that owns them live: `mapped_bytes` is the length of the
// anonymous mapping they start, or 0 when they came from the heap.
struct array_storage_t {
    void* data = nullptr;
    std::size_t mapped_bytes = 0;
};

// Storage for `bytes` of elements, aligned for any scalar, none of them written: the first write
// to each page faults it in, on the thread that writes it. Large arrays get transparent huge
// pages asked for. Throws std::bad_alloc when there is no memory for it.
array_storage_t allocate_array_storage(std::size_t bytes);
// Gives back what allocate_array_storage returned; nothing for a null pointer.
void free_array_storage(const array_storage_t& storage) noexcept;

}  // namespace ulvane::core
