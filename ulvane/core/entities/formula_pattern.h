#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string_view>

namespace ulvane::core::entities {

// Writes a formula text from a pattern: its literal text as it stands, and at each "$i" (i a
// digit) operand i through `write_operand`, which answers whether the operand wrote a complete
// text. Stops with false at the first operand that did not (the text written so far stays in the
// stream); an empty pattern writes nothing and answers false.
bool write_formula_pattern(std::ostream& out, std::string_view pattern,
                           const std::function<bool(std::size_t)>& write_operand);

}  // namespace ulvane::core::entities
