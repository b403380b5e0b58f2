/*
 * Turns a formula into a flat list of element counts in one pass from left to right.
 * parse_sequence joins terms, parse_term chooses between a group and a run of elements, and
 * parse_group calls parse_sequence again for what is inside the brackets. They all advance the
 * shared m_position. Multipliers are applied as each run or group returns, so nested factors
 * multiply on the way out: Ca(OH)2 gives Ca 1, O 2 and H 2.
 */
#include "ulvane/scattering/mdb/formula_parser.h"

#include <charconv>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "ulvane/core/entities/ulvane_exc.h"

namespace ulvane::scattering::mdb {

namespace {

// Cannot be mistaken for a parsed value: parse_number accepts no sign, so what it reads is never
// negative.
constexpr double no_number = -1.0;

// Character classes of the ASCII "C" locale whatever the process locale; bytes above 127
// belong to none of them.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

[[noreturn]] void throw_format_error(const std::string& what) { throw_ulvane_exc("Invalid formula format: " + what); }

std::string at_position(std::size_t position) { return " at position " + std::to_string(position); }

// from_chars rather than std::stod: strtod follows LC_NUMERIC, under which "0.5" can read
// as 0. Range failures keep the standard conversions' texts.
double to_double(const char* first, const char* last) {
    double value = 0.0;
    if (std::from_chars(first, last, value, std::chars_format::fixed).ec == std::errc::result_out_of_range)
        throw std::out_of_range("stod argument out of range");
    return value;
}

// Callers pass one or more digits and nothing else, so a value out of range is the only failure
// left to test for.
int to_int(const char* first, const char* last) {
    int value = 0;
    if (std::from_chars(first, last, value).ec == std::errc::result_out_of_range)
        throw std::out_of_range("stoi argument out of range");
    return value;
}

// A zero count stays zero, so a factor that overflowed cannot make it NaN; a count pushed
// past the largest double is refused rather than kept as infinity.
void scale_counts(std::vector<formula_entry>& entries, double factor, std::size_t factor_position) {
    // Counts are finite before this step, since to_double refuses overflow and earlier scaling
    // refuses infinity. A factor of 1 therefore needs neither the multiplication nor the check.
    if (factor == 1.0) return;
    for (formula_entry& entry : entries) {
        if (entry.count == 0.0) continue;
        entry.count *= factor;
        if (std::isinf(entry.count))
            throw_format_error("count of '" + entry.symbol + "' exceeds the range of double after the multiplier" +
                               at_position(factor_position));
    }
}

void append(std::vector<formula_entry>& entries, std::vector<formula_entry>&& more) {
    entries.insert(entries.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

}  // namespace

formula_parser::formula_parser(std::string text) : m_text(std::move(text)) {}

// The '\0' past the end matches no character class or bracket, so scanning loops stop there
// without a bounds test. A NUL inside the text looks the same, which is why the end itself is
// tested with at_end.
char formula_parser::peek(std::size_t ahead) const {
    return m_position + ahead < m_text.size() ? m_text[m_position + ahead] : '\0';
}

void formula_parser::skip_digits() {
    while (is_digit(peek())) ++m_position;
}

void formula_parser::skip_whitespace() {
    while (is_space(peek())) ++m_position;
}

double formula_parser::parse_number() {
    const std::size_t start = m_position;
    skip_digits();
    // A "." belongs to the number only with a digit after it: in "H2." the count is 2.
    if (peek() == '.' && is_digit(peek(1))) {
        ++m_position;
        skip_digits();
    }
    if (m_position == start) return no_number;
    return to_double(m_text.data() + start, m_text.data() + m_position);
}

// Case alone separates symbols: CO is read as C and then O, Co as one symbol.
std::string formula_parser::parse_symbol() {
    if (!is_upper(peek())) throw_format_error("expected element symbol" + at_position(m_position));
    const std::size_t start = m_position++;
    while (is_lower(peek())) ++m_position;
    return m_text.substr(start, m_position - start);
}

int formula_parser::parse_isotope() {
    // Text such as [0] is left unconsumed and ends both the run and the sequence, so the caller
    // sees the '[' as the character that stopped the parse.
    if (peek() != '[' || !is_digit(peek(1)) || peek(1) == '0') return 0;
    const std::size_t start = ++m_position;
    skip_digits();
    const std::size_t end = m_position;
    if (peek() != ']') throw_format_error("missing closing ']' for isotope");
    ++m_position;
    return to_int(m_text.data() + start, m_text.data() + end);
}

// After the '{' there is no way back: whatever does not fit is an error. {+} gives 1, {2-} gives
// -2, and {+2} is refused because '}' must follow the sign.
int formula_parser::parse_ion() {
    if (peek() != '{') return 0;
    const std::size_t start = ++m_position;
    skip_digits();
    const std::size_t end = m_position;
    const char sign = peek();
    if (sign != '+' && sign != '-') throw_format_error("expected '+' or '-' in ion specification");
    ++m_position;
    if (peek() != '}') throw_format_error("missing closing '}' for ion");
    ++m_position;
    const int magnitude = end == start ? 1 : to_int(m_text.data() + start, m_text.data() + end);
    return sign == '+' ? magnitude : -magnitude;
}

std::vector<formula_entry> formula_parser::parse_element_run() {
    std::vector<formula_entry> run;
    while (is_upper(peek())) {
        formula_entry entry;
        // The order is fixed as symbol, isotope, charge, count. Fe[56]{3+}2 gives isotope 56,
        // charge 3 and count 2, while an isotope written after the charge ends the run.
        entry.symbol = parse_symbol();
        entry.isotope = parse_isotope();
        entry.charge = parse_ion();
        const double count = parse_number();
        entry.count = count == no_number ? 1.0 : count;
        run.push_back(std::move(entry));
    }
    return run;
}

// A number is a multiplier only when a group or an element follows it, white space allowed
// between; otherwise the position goes back to the number and the multiplier is 1.
double formula_parser::parse_multiplier() {
    const std::size_t start = m_position;
    const double value = parse_number();
    if (value == no_number) return 1.0;
    skip_whitespace();
    if (peek() == '(' || is_upper(peek())) return value;
    // Going back makes the error of parse_term point at the number: "H2O 5" is refused at position
    // 4, where the 5 stands.
    m_position = start;
    return 1.0;
}

// Expects '(' at the current position. 256 open groups are allowed and one more is refused, before
// the recursion goes deeper.
std::vector<formula_entry> formula_parser::parse_group(double multiplier, std::size_t multiplier_position) {
    if (m_depth == max_group_depth)
        throw_format_error("groups nested deeper than " + std::to_string(max_group_depth) + " levels" +
                           at_position(m_position));
    ++m_position;
    ++m_depth;
    std::vector<formula_entry> inner = parse_sequence();
    --m_depth;
    skip_whitespace();
    if (peek() != ')') throw_format_error("missing closing ')'");
    ++m_position;
    const std::size_t count_position = m_position;
    // The count after the bracket and the multiplier before it are combined into one factor:
    // 2(OH)3 scales O and H by 6. An overflow is reported at the count if there is one, else at
    // the multiplier.
    const double count = parse_number();
    if (count == no_number)
        scale_counts(inner, multiplier, multiplier_position);
    else
        scale_counts(inner, count * multiplier, count_position);
    return inner;
}

std::vector<formula_entry> formula_parser::parse_term() {
    skip_whitespace();
    const std::size_t start = m_position;
    const double multiplier = parse_multiplier();
    if (peek() == '(') return parse_group(multiplier, start);
    if (is_upper(peek())) {
        std::vector<formula_entry> run = parse_element_run();
        // The multiplier reaches only to the end of this run, and white space ends a run: "5H2 O"
        // gives H 10 and O 1.
        scale_counts(run, multiplier, start);
        return run;
    }
    if (!at_end()) throw_format_error("expected element or '('" + at_position(m_position));
    return {};
}

std::vector<formula_entry> formula_parser::parse_sequence() {
    // The first term is parsed unconditionally, so blank text gives an empty list, while "()" is
    // refused because ')' cannot start a term.
    std::vector<formula_entry> entries = parse_term();
    for (;;) {
        skip_whitespace();
        if (at_end()) break;
        const char next = peek();
        if (next == '+') {
            ++m_position;
            skip_whitespace();
        } else if (!is_upper(next) && next != '(' && next != '.' && !is_digit(next)) {
            // The stopping character stays unconsumed: parse_group expects to find its ')' there,
            // and the outermost caller reports anything left over.
            break;
        }
        append(entries, parse_term());
    }
    return entries;
}

}  // namespace ulvane::scattering::mdb
