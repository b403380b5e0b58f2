/*
 * Pins the formula parser's grammar, its error texts and its limits through tables of input and
 * expected result. parse_sequence gives a flat list of symbols with counts, isotopes and charges,
 * where group counts and leading multipliers are already multiplied in, and position tells how far
 * it read. Some text that cannot continue a sequence is left unread without an error, so the tests
 * check the end position next to the entries. Positions count bytes from 0.
 */
#include "ulvane/scattering/mdb/formula_parser.h"

#include <clocale>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ulvane/core/entities/ulvane_exc.h"

namespace {

using ulvane::ulvane_exc;
using ulvane::scattering::mdb::formula_entry;
using ulvane::scattering::mdb::formula_parser;

struct entry {
    std::string symbol;
    double count;
    int isotope = 0;
    int charge = 0;
};

// Parses the whole text as the database does and checks every entry and where it stopped.
void expect_parse(const std::string& text, const std::vector<entry>& expected, std::size_t end) {
    formula_parser parser(text);
    const std::vector<formula_entry> got = parser.parse_sequence();
    EXPECT_EQ(parser.position(), end) << text;
    // Has to be ASSERT: it leaves the function on a size mismatch, before the loop could index
    // past the end of expected.
    ASSERT_EQ(got.size(), expected.size()) << text;
    for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].symbol, expected[k].symbol) << text << " entry " << k;
        EXPECT_EQ(got[k].count, expected[k].count) << text << " entry " << k;
        EXPECT_EQ(got[k].isotope, expected[k].isotope) << text << " entry " << k;
        EXPECT_EQ(got[k].charge, expected[k].charge) << text << " entry " << k;
    }
}

// Error picks the exception type the test wants; an unrelated type is not caught and fails the
// test. The marker at the end keeps a parse that succeeded from looking like an empty message.
template <class Error>
std::string message_of(const std::string& text) {
    try {
        formula_parser parser(text);
        parser.parse_sequence();
    } catch (const Error& e) {
        return e.what();
    }
    return "<no error>";
}

// Strings built by appending: g++ 12 at -O3 warns on a literal + a string temporary here (a string
// inserted at the front) of a copy out of bounds on a branch that cannot run; `"x" +
// std::to_string(i)` alone in a two-line program warns the same, a false positive of GCC 12.
std::string element_or_group_at(std::size_t position) {
    return std::string("Invalid formula format: expected element or '(' at position ").append(std::to_string(position));
}

// For example, depth 2 with inside H and after_each )2 gives ((H)2)2.
std::string nested(int depth, const std::string& inside, const std::string& after_each = ")") {
    std::string text(depth, '(');
    text += inside;
    for (int k = 0; k < depth; ++k) text += after_each;
    return text;
}

TEST(formula_parser, formulas_give_their_entries_in_text_order) {
    // Counts multiply outward: in ((H2O)2)3 hydrogen gets 2 * 2 * 3 = 12. A number directly after
    // a symbol is its count, but after a blank it multiplies what follows, so H2O2NaCl has two O
    // and one Na, while H2O 2NaCl has one O and two Na. Repeated symbols are not merged, as HOH
    // shows.
    const struct {
        std::string text;
        std::vector<entry> entries;
        std::size_t end;
    } cases[] = {
        {"H2O", {{"H", 2}, {"O", 1}}, 3},
        {"Ca(OH)2", {{"Ca", 1}, {"O", 2}, {"H", 2}}, 7},
        {"((H2O)2)3", {{"H", 12}, {"O", 6}}, 9},
        {"CuSO4+5H2O", {{"Cu", 1}, {"S", 1}, {"O", 4}, {"H", 10}, {"O", 5}}, 10},
        {"Fe[56]{3+}2O3", {{"Fe", 2, 56, 3}, {"O", 3}}, 13},
        {"O{2-}", {{"O", 1, 0, -2}}, 5},
        {"Fe{+}", {{"Fe", 1, 0, 1}}, 5},
        {"Na{0+}", {{"Na", 1, 0, 0}}, 6},
        {"U[235]{12-}0.5", {{"U", 0.5, 235, -12}}, 14},
        {"HOH", {{"H", 1}, {"O", 1}, {"H", 1}}, 3},
        {"2H2O", {{"H", 4}, {"O", 2}}, 4},
        {"H2O2NaCl", {{"H", 2}, {"O", 2}, {"Na", 1}, {"Cl", 1}}, 8},
        {"H2O 2NaCl", {{"H", 2}, {"O", 1}, {"Na", 2}, {"Cl", 2}}, 9},
        {"2 H2O", {{"H", 4}, {"O", 2}}, 5},
        {"H 2O", {{"H", 1}, {"O", 2}}, 4},
        {"2 (H2O)3", {{"H", 12}, {"O", 6}}, 8},
        {"Abcdefg3", {{"Abcdefg", 3}}, 8},
        {"H2O+", {{"H", 2}, {"O", 1}}, 4},
        {"H0", {{"H", 0}}, 2},
        {"0H2O", {{"H", 0}, {"O", 0}}, 4},
        {"\t2\n(H2O)\r+\vNa\f", {{"H", 4}, {"O", 2}, {"Na", 1}}, 14},
        {"", {}, 0},
        {"   ", {}, 3},
        // The parser stops before what cannot continue a sequence; the caller reports it.
        {"H2O)", {{"H", 2}, {"O", 1}}, 3},
        {"H2O  )", {{"H", 2}, {"O", 1}}, 5},
        {"Fe[0]", {{"Fe", 1}}, 2},
        {"Fe[x]", {{"Fe", 1}}, 2},
        {"Fe[]", {{"Fe", 1}}, 2},
        {"H\xE2\x82\x82O", {{"H", 1}}, 1},
        // Fractional counts and multipliers.
        {"(H2O)0.5", {{"H", 1}, {"O", 0.5}}, 8},
        {".5H2", {{"H", 1}}, 4},
        {"H2O.5", {{"H", 2}, {"O", 0.5}}, 5},
        {"Fe2.5O", {{"Fe", 2.5}, {"O", 1}}, 6},
        {"2.5(H2O)2", {{"H", 10}, {"O", 5}}, 9},
        {"0.25Fe4O.5", {{"Fe", 1}, {"O", 0.125}}, 10},
        {".75 (H4).5", {{"H", 1.5}}, 10},
        {"H007", {{"H", 7}}, 4},
    };
    for (const auto& c : cases) expect_parse(c.text, c.entries, c.end);
}

TEST(formula_parser, format_errors_name_the_position) {
    // A position names the place where an element or group should have begun, after any blanks, so
    // ( ) gives 2. If a number is followed by nothing it could multiply, the position is the
    // number's start: 3 for H2 3 x.
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {"H2O 2", element_or_group_at(4)},
        {"h2o", element_or_group_at(0)},
        {"+H2O", element_or_group_at(0)},
        {"()", element_or_group_at(1)},
        {"( )", element_or_group_at(2)},
        {"H2.", element_or_group_at(2)},
        {"H2O+)", element_or_group_at(4)},
        {"H2O + +Na", element_or_group_at(6)},
        {"H2 3 x", element_or_group_at(3)},
        {"2", element_or_group_at(0)},
        {"(H2O)  .", element_or_group_at(7)},
        {"\xC3\xA9", element_or_group_at(0)},
        {"(H2O", "Invalid formula format: missing closing ')'"},
        {"(H2O x)", "Invalid formula format: missing closing ')'"},
        {"((H)", "Invalid formula format: missing closing ')'"},
        {"Fe[56", "Invalid formula format: missing closing ']' for isotope"},
        {"Fe[56}", "Invalid formula format: missing closing ']' for isotope"},
        {"Fe{3}", "Invalid formula format: expected '+' or '-' in ion specification"},
        {"Fe{", "Invalid formula format: expected '+' or '-' in ion specification"},
        {"Fe{3+", "Invalid formula format: missing closing '}' for ion"},
        {"Fe{-]", "Invalid formula format: missing closing '}' for ion"},
    };
    for (const auto& c : cases) EXPECT_EQ(message_of<ulvane_exc>(c.text), c.message) << c.text;
}

TEST(formula_parser, parse_symbol_refuses_a_non_capital) {
    formula_parser parser("H2o");
    EXPECT_EQ(parser.parse_symbol(), "H");
    EXPECT_EQ(parser.parse_number(), 2.0);
    try {
        parser.parse_symbol();
        FAIL() << "no error";
    } catch (const ulvane_exc& e) {
        EXPECT_STREQ(e.what(), "Invalid formula format: expected element symbol at position 2");
    }
}

TEST(formula_parser, parse_number_reads_only_unsigned_decimals) {
    // -1 means that no number starts here, and then nothing is consumed. A dot counts only if a
    // digit follows, so 12. stops at 2 and 1.2.3 at 3; an exponent is not read, so 1e5 gives 1.
    const struct {
        std::string text;
        double value;
        std::size_t end;
    } cases[] = {
        {"", -1, 0},    {".", -1, 0},       {".x", -1, 0},    {"x1", -1, 0},     {"-1", -1, 0}, {"12", 12, 2},
        {"12.", 12, 2}, {"12.5x", 12.5, 4}, {".25", 0.25, 3}, {"1.2.3", 1.2, 3}, {"1e5", 1, 1}, {"0", 0, 1},
    };
    for (const auto& c : cases) {
        formula_parser parser(c.text);
        EXPECT_EQ(parser.parse_number(), c.value) << c.text;
        EXPECT_EQ(parser.position(), c.end) << c.text;
    }
}

TEST(formula_parser, numbers_beyond_their_type_raise_the_standard_range_errors) {
    const std::string huge(400, '9');
    // This is 1e-401, below the smallest positive double of about 4.9e-324; such underflow is
    // expected to raise the same exception as overflow.
    const std::string tiny = "0." + std::string(400, '0') + "1";
    for (const std::string& text : {"H" + huge, "(H)" + huge, huge + "H", "H" + tiny})
        EXPECT_EQ(message_of<std::out_of_range>(text), "stod argument out of range") << text.substr(0, 8);
    for (const std::string text : {"Fe[2147483648]", "Fe{2147483648+}", "Fe[99999999999999999999]"})
        EXPECT_EQ(message_of<std::out_of_range>(text), "stoi argument out of range") << text;
    expect_parse("Fe[2147483647]{2147483647-}", {{"Fe", 1, 2147483647, -2147483647}}, 27);
}

TEST(formula_parser, group_nesting_is_bounded) {
    const int limit = formula_parser::max_group_depth;
    expect_parse(nested(limit, "H"), {{"H", 1}}, 2 * limit + 1);
    // Each nested group doubles the count, giving 2 to the power of limit, which a double holds
    // exactly. A level adds two brackets and a digit, hence 3 * limit + 1 characters.
    expect_parse(nested(limit, "H", ")2"), {{"H", std::ldexp(1.0, limit)}}, 3 * limit + 1);
    const std::string too_deep = "Invalid formula format: groups nested deeper than 256 levels at position 256";
    // The brackets at positions 0 to 255 open the 256 allowed groups, so the one at 256 is
    // refused; behind H2O+ below, the same bracket stands at 260. The texts spell the number out
    // and must follow a change of max_group_depth.
    EXPECT_EQ(message_of<ulvane_exc>(nested(limit + 1, "H")), too_deep);
    // Deep enough to exhaust the stack of a parser that recursed without bound.
    EXPECT_EQ(message_of<ulvane_exc>(std::string(200000, '(') + "H"), too_deep);
    EXPECT_EQ(message_of<ulvane_exc>("H2O+" + nested(limit + 1, "H")),
              "Invalid formula format: groups nested deeper than 256 levels at position 260");
}

TEST(formula_parser, nesting_depth_is_counted_per_branch) {
    const std::string deep = nested(formula_parser::max_group_depth, "H");
    // Three groups of full depth in a row pass only if closing a group gives its level back.
    expect_parse(deep + deep + "+" + deep, {{"H", 1}, {"H", 1}, {"H", 1}}, 3 * deep.size() + 1);
}

TEST(formula_parser, counts_pushed_past_the_largest_double_are_refused) {
    const std::string big = std::string("1").append(200, '0');  // 1e200, 201 characters
    const std::string at =
        "Invalid formula format: count of 'H' exceeds the range of double after the multiplier at position ";
    // 1e200 * 1e200 is beyond the largest double, about 1.8e308. In the first text the outer
    // multiplier starts at 4 + 201 + 1 = 206; in the second, the position is that of the leading
    // one, 0.
    EXPECT_EQ(message_of<ulvane_exc>("((H)" + big + ")" + big), at + "206");
    EXPECT_EQ(message_of<ulvane_exc>(big + "H" + big), at + "0");
    EXPECT_EQ(message_of<ulvane_exc>(big + "(H)" + big), at + "204");
    expect_parse("(H)" + big, {{"H", 1e200}}, 204);
    // 0 times a factor that overflowed is still no atoms, not NaN.
    expect_parse(big + "(H0)" + big, {{"H", 0}}, 406);
    EXPECT_EQ(message_of<ulvane_exc>(big + "(H0O)" + big),
              "Invalid formula format: count of 'O' exceeds the range of double after the multiplier at position 206");
}

TEST(formula_parser, decimal_counts_ignore_the_process_numeric_locale) {
    // Copied into a string because later setlocale calls may overwrite the storage the returned
    // pointer refers to.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    bool comma = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8", "ru_RU.UTF-8"}) {
        if (std::setlocale(LC_NUMERIC, name) && std::string(std::localeconv()->decimal_point) == ",") {
            comma = true;
            break;
        }
    }
    if (!comma) {
        // GTEST_SKIP returns from the test, so the process-wide locale has to be restored before
        // it.
        std::setlocale(LC_NUMERIC, previous.c_str());
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    }
    // Under a decimal comma the C conversion functions stop at the dot, and 0.5 would be read as
    // 0.
    expect_parse("H0.5O.25", {{"H", 0.5}, {"O", 0.25}}, 8);
    std::setlocale(LC_NUMERIC, previous.c_str());
}

}  // namespace
