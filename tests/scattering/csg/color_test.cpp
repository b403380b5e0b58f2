/*
 * Feeds hexadecimal texts to the colour parser and pins both the channels it returns and the exact
 * exceptions it throws.
 */
#include "ulvane/scattering/csg/color_t.h"

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace {

using ulvane::scattering::csg::parse_color;

TEST(parse_color, reads_the_low_24_bits_as_red_green_blue) {
    // "ffffff00" loses its top byte, "00ff00zz" ends at the first z, and "-1" wraps round to all
    // bits set, which gives white.
    const struct {
        const char* text;
        float r, g, b;
    } cases[] = {{"", 1, 0, 0},          {"#00FF00", 0, 1, 0},  {"ff", 0, 0, 1}, {"ffffff00", 1, 1, 0},
                 {" 0x0000fF", 0, 0, 1}, {"00ff00zz", 0, 1, 0}, {"-1", 1, 1, 1}, {"#ffffffff", 1, 1, 1}};
    for (const auto& c : cases) {
        const auto color = parse_color(c.text);
        EXPECT_EQ(color.r, c.r) << c.text;
        EXPECT_EQ(color.g, c.g) << c.text;
        EXPECT_EQ(color.b, c.b) << c.text;
    }
}

TEST(parse_color, channels_are_divided_by_255) {
    const auto color = parse_color("336699");
    // 0x33 is 51, so red is 51 / 255 = 0.2, narrowed to float before the exact comparison.
    EXPECT_EQ(color.r, static_cast<float>(0x33 / 255.0));
    EXPECT_EQ(color.g, static_cast<float>(0x66 / 255.0));
    EXPECT_EQ(color.b, static_cast<float>(0x99 / 255.0));
}

TEST(parse_color, refuses_texts_without_leading_digits) {
    for (const char* text : {"#", "zz", "#xyz", " "}) {
        try {
            parse_color(text);
            FAIL() << text;
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "invalid stoul argument") << text;
        }
    }
}

TEST(parse_color, refuses_values_beyond_32_bits) {
    // The first text is 2^32, which a 64-bit unsigned long still holds, so std::stoul alone would
    // accept it there. "-1" parses but "-100000000" does not, so the magnitude decides, not the
    // sign.
    for (const char* text : {"100000000", "-100000000", "ffffffffffffffffff"}) {
        try {
            parse_color(text);
            FAIL() << text;
        } catch (const std::out_of_range& error) {
            EXPECT_STREQ(error.what(), "stoul argument out of range") << text;
        }
    }
}

}  // namespace
