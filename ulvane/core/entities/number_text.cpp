#include "ulvane/core/entities/number_text.h"

#include <cstdio>

namespace ulvane::core {

std::string fixed_text(double value) {
    const int length = std::snprintf(nullptr, 0, "%f", value);
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, "%f", value);
    return text;
}

}  // namespace ulvane::core
