#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ulvane::scattering::mdb {

// One element occurrence of a formula. Occurrences are never merged: HOH gives H, O, H.
struct formula_entry {
    std::string symbol;        // an upper-case letter and any lower-case letters after it
    std::int32_t isotope = 0;  // mass number, 0 when none is written
    std::int32_t charge = 0;   // ion charge, 0 when none is written
    double count = 0.0;        // atoms, every multiplier that applies included
};

// Recursive-descent parser of chemical formulas such as Ca(OH)2, CuSO4+5H2O or
// Fe[56]{3+}2O3. Every step starts at position() and moves it past what it consumed.
// Symbols are checked only for their form, not against an element table. Format errors
// are ulvane_exc; a number beyond the range of its type raises std::out_of_range with the
// text of std::stod or std::stoi. After an error the parser's state is meaningless.
class formula_parser {
public:
    // Formulas are outside input and every group is one level of recursion.
    static constexpr int max_group_depth = 256;

    explicit formula_parser(std::string text);

    const std::string& text() const { return m_text; }
    // Zero-based byte offset into text().
    std::size_t position() const { return m_position; }

    // The terms from position() on. Stops at the end or, without consuming it, at the first
    // character that cannot continue the sequence; the caller decides what may follow.
    std::vector<formula_entry> parse_sequence();
    // A group or an element run with an optional leading multiplier; nothing at the end.
    std::vector<formula_entry> parse_term();
    // Elements for as long as an upper-case letter stands at position().
    std::vector<formula_entry> parse_element_run();
    std::string parse_symbol();
    // "[mass]" with a mass number not starting with 0, else 0 with nothing consumed.
    int parse_isotope();
    // "{n+}" or "{n-}" (n defaults to 1), else 0 with nothing consumed.
    int parse_ion();
    // digits [. digits] or . digits, without sign or exponent; -1 when none stands here.
    double parse_number();
    void skip_whitespace();

private:
    double parse_multiplier();
    std::vector<formula_entry> parse_group(double multiplier, std::size_t multiplier_position);
    bool at_end() const { return m_position >= m_text.size(); }
    // The character `ahead` places after position(), '\0' past the end.
    char peek(std::size_t ahead = 0) const;
    void skip_digits();

    std::string m_text;
    std::size_t m_position = 0;
    int m_depth = 0;
};

}  // namespace ulvane::scattering::mdb
