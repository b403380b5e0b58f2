// The CRC-32 of runs of bytes and the copies that take it: zlib's CRC-32 (its published check
// value, and a bit-by-bit computation of the reflected polynomial), whatever the run's length,
// the CRC it continues and the threads it is spread over, and copies equal to their source.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "ulvane/core/serialization/crc32_copy.h"

namespace {

namespace se = ulvane::core::serialization;

// The CRC-32 bit by bit: reflected polynomial 0xEDB88320, all ones in and out.
std::uint32_t bitwise_crc32(std::span<const char> bytes, std::uint32_t crc = 0) {
    crc = ~crc;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string patterned(std::size_t n) {
    std::string bytes(n, '\0');
    std::uint32_t state = 12345;
    for (auto& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    return bytes;
}

TEST(Crc32Copy, TheCheckValueOfZlibsCrc32) {
    const std::string nine = "123456789";
    EXPECT_EQ(se::crc32_of(nine), 0xCBF43926u);
    EXPECT_EQ(se::crc32_of(std::span<const char>()), 0u);
    std::string copy(nine.size(), '\0');
    EXPECT_EQ(se::copy_with_crc32(nine, copy.data()), 0xCBF43926u);
    EXPECT_EQ(copy, nine);
    // Continued from the CRC of its first four bytes.
    EXPECT_EQ(se::crc32_of(std::string_view(nine).substr(4), se::crc32_of(nine.substr(0, 4))), 0xCBF43926u);
}

// Lengths about the copy's chunk of 256 KiB and shares of one byte or less; thread counts that
// split them unevenly, and more threads than bytes.
TEST(Crc32Copy, EverySplitGivesTheCrcOfTheWholeRunAndAnExactCopy) {
    constexpr std::size_t chunk = std::size_t(256) << 10;
    const std::string source = patterned(3 * chunk + 5);
    const std::vector<std::size_t> lengths{0, 1, 7, chunk - 1, chunk, chunk + 1, 3 * chunk + 5};
    const std::vector<unsigned> threads{1, 2, 3, 7, 16};
    for (const std::size_t n : lengths) {
        const std::span<const char> run(source.data(), n);
        const std::uint32_t start = 0x2A6B1C0Du;
        const std::uint32_t want = bitwise_crc32(run, start);
        for (const unsigned t : threads) {
            SCOPED_TRACE("length " + std::to_string(n) + ", threads " + std::to_string(t));
            EXPECT_EQ(se::crc32_of(run, start, t), want);
            std::string copy(n, '\0');
            EXPECT_EQ(se::copy_with_crc32(run, copy.data(), start, t), want);
            EXPECT_EQ(copy, std::string(run.begin(), run.end()));
            std::string plain(n, '\0');
            se::copy_bytes(run, plain.data(), t);
            EXPECT_EQ(plain, copy);
        }
    }
}

TEST(Crc32Copy, ShortPassesStayOnTheCallingThread) {
    const std::size_t share = se::pass_share_bytes;
    for (const std::size_t bytes : {std::size_t(0), share, 2 * share - 1}) EXPECT_EQ(se::pass_threads(bytes, 16), 1u);
    EXPECT_EQ(se::pass_threads(1000 * share, 16), se::max_pass_threads);
    EXPECT_EQ(se::pass_threads(1000 * share, 2), 2u);
    EXPECT_EQ(se::pass_threads(1000 * share, 0), 1u);
    EXPECT_EQ(se::pass_threads(3 * share, 16), 3u);
}

}  // namespace
