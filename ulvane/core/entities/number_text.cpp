#include "ulvane/core/entities/number_text.h"

#include <charconv>
#include <cstdio>

namespace ulvane::core {

std::string fixed_text(double value) {
    const int length = std::snprintf(nullptr, 0, "%f", value);
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, "%f", value);
    return text;
}

std::string shortest_text(double value) {
    // 17 significant digits, a sign, a point and an exponent of three digits fit.
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

}  // namespace ulvane::core
