/*
 * Fixes the text that what() returns for a bare message and for one with a source location, and
 * checks that copies, the throwing helpers and the empty-implementation error yield that text and
 * the right type.
 */
#include "ulvane/core/entities/ulvane_exc.h"

#include <gtest/gtest.h>

namespace {

using ulvane::ulvane_exc;

TEST(ulvane_exc, plain_form_reports_the_message) { EXPECT_STREQ(ulvane_exc("oops").what(), "oops"); }

TEST(ulvane_exc, located_form_formats_file_line_function_message) {
    EXPECT_STREQ(ulvane_exc("oops", "a/b.h", "get", 42).what(), "a/b.h:42: get: oops");
    // An empty message still gets the full prefix, so the text ends in a colon and a space.
    EXPECT_STREQ(ulvane_exc("", "a/b.h", "get", 42).what(), "a/b.h:42: get: ");
}

TEST(ulvane_exc, located_form_keeps_the_plain_message_in_its_base) {
    const ulvane_exc error("oops", "a/b.h", "get", 42);
    // The qualified call skips the override of what() and reads the base's own text.
    EXPECT_STREQ(error.std::runtime_error::what(), "oops");
}

TEST(ulvane_exc, copy_reports_the_same_text) {
    const ulvane_exc error("oops", "f.cpp", "run", 7);
    const ulvane_exc copy(error);
    EXPECT_STREQ(copy.what(), "f.cpp:7: run: oops");
}

TEST(ulvane_exc, throw_unless) {
    EXPECT_NO_THROW(ulvane::throw_ulvane_exc_unless(true, "never"));
    try {
        ulvane::throw_ulvane_exc_unless(false, "broken");
        FAIL();
    } catch (const ulvane_exc& error) {
        EXPECT_STREQ(error.what(), "broken");
    }
    EXPECT_THROW(ulvane::throw_ulvane_exc("x"), ulvane_exc);
}

TEST(ulvane_exc, empty_implementation_error_is_a_ulvane_exc_naming_the_operation) {
    try {
        ulvane::core::throw_object_impl_exc("h.h", "get_hash_int", 159);
        FAIL();
    } catch (const std::exception& error) {
        EXPECT_NE(dynamic_cast<const ulvane_exc*>(&error), nullptr);
        // A handler written for object_impl_exc would not catch this error.
        EXPECT_EQ(dynamic_cast<const ulvane::core::object_impl_exc*>(&error), nullptr);
        EXPECT_STREQ(error.what(), "h.h:159: get_hash_int: attempt to call method of class with empty implementation");
    }
}

}  // namespace
