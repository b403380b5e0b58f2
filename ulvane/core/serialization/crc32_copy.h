#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// Long runs of bytes checked and copied at the speed of memory: the CRC-32 of zlib.crc32 (the
// one that archives carry), alone or taken in the same pass as a copy, and plain copies; a long
// run is spread over the threads given, each taking one share.
namespace ulvane::core::serialization {

// The threads to spread a pass over `bytes` bytes over: one a pass_share_bytes, at most
// max_pass_threads and `cores` (those the process may run on); a short pass stays on the calling
// thread alone.
inline constexpr std::size_t pass_share_bytes = std::size_t(8) << 20;
inline constexpr unsigned max_pass_threads = 8;
unsigned pass_threads(std::size_t bytes, std::size_t cores);

// The CRC-32 of `bytes` continuing `crc`, the CRC-32 of the bytes before them.
std::uint32_t crc32_of(std::span<const char> bytes, std::uint32_t crc = 0, unsigned threads = 1);

// Copies `from` to `to` (as long, not overlapping) and gives the CRC-32 of the copy, continuing
// `crc`: each chunk is checked as soon as it is written, while in cache, so that the CRC covers
// exactly what `to` holds even while another thread writes `from`.
std::uint32_t copy_with_crc32(std::span<const char> from, char* to, std::uint32_t crc = 0, unsigned threads = 1);

// Copies `from` to `to` (as long, not overlapping).
void copy_bytes(std::span<const char> from, char* to, unsigned threads = 1);

}  // namespace ulvane::core::serialization
