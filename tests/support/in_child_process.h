#pragma once

// A scenario that may hang or crash (threads waiting on each other), run where neither stops the
// test run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

// What a scenario found wrong, one line per fault, for its report.
class child_faults {
public:
    template <class A, class B>
    void expect_eq(const A& got, const B& want, const std::string& what) {
        if (!(got == want))
            m_text +=
                what + ": got " + ::testing::PrintToString(got) + ", want " + ::testing::PrintToString(want) + "\n";
    }
    const std::string& text() const { return m_text; }

private:
    std::string m_text;
};

// Runs `scenario` in a child process, the test executable started anew for it (gtest's
// "threadsafe" death-test style, which suits the sanitizers), that SIGALRM ends after `seconds`:
// a hang or a crash fails the calling test. The scenario answers what went wrong, empty when
// nothing did; the child's report shows in the failure.
inline void expect_in_child_process(unsigned seconds, const std::function<std::string()>& scenario) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(seconds);
            const std::string failure = scenario();
            std::fputs(failure.c_str(), stderr);
            std::fflush(stderr);
            std::_Exit(failure.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
