#include "ulvane/scattering/csg/color_t.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace ulvane::scattering::csg {

namespace {

// The standard string-to-unsigned conversion for a 32-bit unsigned value: white space,
// a sign and a 0x prefix are accepted, and a negative text wraps modulo 2^32.
std::uint32_t hex_to_u32(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(begin, &end, 16);
    if (end == begin) throw std::invalid_argument("invalid stoul argument");
    const char* first = begin;
    while (std::isspace(static_cast<unsigned char>(*first))) ++first;
    const bool negative = *first == '-';
    const unsigned long long magnitude = negative ? 0 - value : value;
    if (errno == ERANGE || magnitude > UINT32_MAX) throw std::out_of_range("stoul argument out of range");
    return negative ? static_cast<std::uint32_t>(0 - magnitude) : static_cast<std::uint32_t>(magnitude);
}

float channel(std::uint32_t value, int shift) { return static_cast<float>(((value >> shift) & 0xFFu) / 255.0); }

}  // namespace

color_t parse_color(std::string text) {
    if (text.empty()) text = "FF0000";
    if (text.front() == '#') text.erase(0, 1);
    const std::uint32_t value = hex_to_u32(text);
    return {channel(value, 16), channel(value, 8), channel(value, 0)};
}

}  // namespace ulvane::scattering::csg
