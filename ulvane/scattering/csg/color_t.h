#pragma once

#include <string>

namespace ulvane::scattering::csg {

// Display colour of a polygon, each channel in [0, 1].
struct color_t {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

// Reads a hexadecimal colour text such as "FF0000" or "#00ff00" as 0xRRGGBB; only the low
// 24 bits of the value count and an empty text is red. Throws std::invalid_argument
// "invalid stoul argument" when no hexadecimal digit leads the text and
// std::out_of_range "stoul argument out of range" when the value exceeds 32 bits.
color_t parse_color(std::string text);

}  // namespace ulvane::scattering::csg
