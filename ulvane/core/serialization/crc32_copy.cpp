#include "ulvane/core/serialization/crc32_copy.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace ulvane::core::serialization {

namespace {

// A copy goes in chunks that stay in the core's cache until their CRC is taken.
constexpr std::size_t chunk_bytes = std::size_t(256) << 10;

std::uint32_t crc32_run(std::uint32_t crc, const char* bytes, std::size_t count) {
    return count == 0 ? crc : static_cast<std::uint32_t>(libdeflate_crc32(crc, bytes, count));
}

// Runs pass(offset, count, crc) over `threads` consecutive shares of `bytes` bytes, the first on
// this thread continuing `crc`, the others on threads of their own from 0 (on this one too when
// no thread can be started), and gives their CRC-32s combined in order.
template <class Pass>
std::uint32_t spread(std::size_t bytes, std::uint32_t crc, unsigned threads, Pass pass) {
    threads = static_cast<unsigned>(std::clamp<std::size_t>(threads, 1, std::max<std::size_t>(bytes, 1)));
    if (threads == 1) return pass(0, bytes, crc);
    const std::size_t share = (bytes + threads - 1) / threads;
    const auto offset = [&](unsigned i) { return std::min(bytes, i * share); };
    const auto length = [&](unsigned i) { return offset(i + 1) - offset(i); };
    std::vector<std::uint32_t> crcs(threads);
    {
        std::vector<std::jthread> workers;
        workers.reserve(threads - 1);
        for (unsigned i = 1; i < threads; ++i) {
            const auto run = [&, i] { crcs[i] = pass(offset(i), length(i), 0); };
            try {
                workers.emplace_back(run);
            } catch (const std::system_error&) {
                run();
            }
        }
        crcs[0] = pass(0, length(0), crc);
    }
    for (unsigned i = 1; i < threads; ++i)
        crcs[0] = static_cast<std::uint32_t>(crc32_combine(crcs[0], crcs[i], static_cast<z_off_t>(length(i))));
    return crcs[0];
}

// Copies `count` bytes and, when `checked`, takes their CRC-32 from the copy, a chunk at a time.
std::uint32_t copy_run(const char* from, char* to, std::size_t count, std::uint32_t crc, bool checked) {
    if (!checked) {
        if (count > 0) std::memcpy(to, from, count);
        return crc;
    }
    for (std::size_t done = 0; done < count; done += chunk_bytes) {
        const std::size_t n = std::min(chunk_bytes, count - done);
        std::memcpy(to + done, from + done, n);
        crc = crc32_run(crc, to + done, n);
    }
    return crc;
}

std::uint32_t copy_spread(std::span<const char> from, char* to, std::uint32_t crc, unsigned threads, bool checked) {
    return spread(from.size(), crc, threads, [&](std::size_t offset, std::size_t count, std::uint32_t start) {
        return copy_run(from.data() + offset, to + offset, count, start, checked);
    });
}

}  // namespace

unsigned pass_threads(std::size_t bytes, std::size_t cores) {
    const std::size_t wanted = bytes / pass_share_bytes;
    if (wanted <= 1) return 1;
    return static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>({wanted, max_pass_threads, cores})));
}

std::uint32_t crc32_of(std::span<const char> bytes, std::uint32_t crc, unsigned threads) {
    return spread(bytes.size(), crc, threads, [&](std::size_t offset, std::size_t count, std::uint32_t start) {
        return crc32_run(start, bytes.data() + offset, count);
    });
}

std::uint32_t copy_with_crc32(std::span<const char> from, char* to, std::uint32_t crc, unsigned threads) {
    return copy_spread(from, to, crc, threads, true);
}

void copy_bytes(std::span<const char> from, char* to, unsigned threads) { copy_spread(from, to, 0, threads, false); }

}  // namespace ulvane::core::serialization
