/*
 * Expands a pattern in one left-to-right scan, alternating literal stretches with operands written
 * by the callback.
 */
#include "ulvane/core/entities/formula_pattern.h"

#include <ostream>

namespace ulvane::core::entities {

bool write_formula_pattern(std::ostream& out, std::string_view pattern,
                           const std::function<bool(std::size_t)>& write_operand) {
    if (pattern.empty()) return false;
    std::size_t start = 0;
    for (std::size_t mark = pattern.find('$'); mark != std::string_view::npos; mark = pattern.find('$', start)) {
        out << pattern.substr(start, mark - start);
        if (!write_operand(static_cast<std::size_t>(pattern[mark + 1] - '0'))) return false;
        // Steps past the '$' and its digit: in "($0 + $1)" mark is 1, so start becomes 3.
        start = mark + 2;
    }
    out << pattern.substr(start);
    return true;
}

}  // namespace ulvane::core::entities
