/*
 * Converts formula text into element entries for a material record. formula_elements has the
 * parser read the whole text, refuses leftovers and blank input, and passes each parsed occurrence
 * to to_element, which splits its count into whole repeats and an occupation of at most 1. The
 * first error ends the conversion, so no partial list is returned.
 */
#include "ulvane/scattering/mdb/formula_record.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "ulvane/core/entities/number_text.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/scattering/mdb/formula_parser.h"

namespace ulvane::scattering::mdb {

namespace {

[[noreturn]] void throw_format_error(const std::string& what) { throw_ulvane_exc("Invalid formula format: " + what); }

// A byte as a message shows it: printable ASCII as itself, any other as '\xhh', so that a NUL
// cannot end the message early and a stray byte cannot break its encoding.
std::string shown_character(char c) {
    // Unsigned, so that bytes above 127 give valid indices: 0xc3 becomes '\xc3' through digits[12]
    // and digits[3].
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) return std::string(1, c);
    constexpr const char* digits = "0123456789abcdef";
    return {'\\', 'x', digits[byte >> 4], digits[byte & 0xf]};
}

element_t to_element(const formula_entry& entry) {
    const double count = entry.count;
    if (!(count > 0.0)) throw_format_error("count of '" + entry.symbol + "' is " + core::fixed_text(count));
    // A count too small for float, such as 1e-50, becomes 0 in the cast and is then refused by the
    // element_t constructor.
    if (count < 1.0) return element_t(entry.symbol, entry.charge, entry.isotope, static_cast<float>(count), 1);
    const double repeats = std::ceil(count);
    // Checked before the cast, because converting a double beyond the range of int32_t is
    // undefined behaviour.
    if (repeats > std::numeric_limits<std::int32_t>::max())
        throw_format_error("count of '" + entry.symbol + "' (" + core::fixed_text(count) + ") exceeds " +
                           std::to_string(std::numeric_limits<std::int32_t>::max()));
    // A count of 2.5 gives 3 repeats with occupation 2.5 / 3, about 0.833; a count of 4 gives 4
    // repeats with occupation 1.
    return element_t(entry.symbol, entry.charge, entry.isotope, static_cast<float>(count / repeats),
                     static_cast<std::int32_t>(repeats));
}

}  // namespace

std::vector<element_t> formula_elements(const std::string& formula) {
    formula_parser parser(formula);
    const std::vector<formula_entry> entries = parser.parse_sequence();
    parser.skip_whitespace();
    // The parser works on a copy of the same text, so its position is a valid index into formula.
    // "H2O)" stops at position 3 and reports ')'.
    if (parser.position() < formula.size())
        throw_format_error("unexpected character '" + shown_character(formula[parser.position()]) + "' at position " +
                           std::to_string(parser.position()));
    if (entries.empty()) throw_format_error("no elements found in '" + formula + "'");
    std::vector<element_t> elements;
    elements.reserve(entries.size());
    for (const formula_entry& entry : entries) elements.push_back(to_element(entry));
    return elements;
}

}  // namespace ulvane::scattering::mdb
