#pragma once

// Emitted integral texts run on the host: each emission becomes a C function of the kernel
// arguments var_0, var_1 and the parameter array, under a stub header that defines the rule
// tables from the quadrature core's rules, and a main prints the value of every call.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/functor/gpu_rule_tables.h"
#include "core/functor/host_program.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/functor/gpu_codegen_context_t.h"

namespace agk_gpu_host {

using gpu_rule_tables::all_tables;
using gpu_rule_tables::c_float;

class host_kernels {
public:
    // A kernel of the context's statements returning `result`; its index.
    int add(const ulvane::core::functor::gpu_codegen_context_t& context, const std::string& result) {
        const int index = m_count++;
        m_kernels << "static float kernel_" << index << "(float var_0, float var_1, const float* params) {\n"
                  << "    (void)var_0; (void)var_1; (void)params;\n"
                  << context.body() << "        return " << result << ";\n}\n";
        return index;
    }
    // A call with the variables' values and the values of the context's parameters as they are now.
    void call(int kernel, const ulvane::core::functor::gpu_codegen_context_t& context, double v0 = 0.0,
              double v1 = 0.0) {
        m_calls << "    {\n        static const float p[] = {0.0f";
        for (const ulvane::core::parameter_t& p : context.parameters())
            m_calls << ", " << c_float(p.getp()->get_value());
        m_calls << "};\n        printf(\"%.9e\\n\", (double)kernel_" << kernel << "(" << c_float(v0) << ", "
                << c_float(v1) << ", p + 1));\n    }\n";
        ++m_call_count;
    }

    // The value of each call; empty when the program did not build or run (the messages in `log`).
    std::vector<double> run(std::string& log) const {
        const auto run = host_program::build_and_run(
            {{"kernel_stub.h", "#include <math.h>\n#include <stdio.h>\n" + all_tables()},
             {"kernels.c", "#include \"kernel_stub.h\"\n" + m_kernels.str() + "int main(void) {\n" + m_calls.str() +
                               "    return 0;\n}\n"}},
            "kernels.c", "-x c -std=gnu11 -O1");
        std::vector<double> out;
        if (!run.ran) {
            log = run.output + "\n" + m_kernels.str();
            return out;
        }
        std::istringstream results(run.output);
        double value = 0.0;
        while (results >> value) out.push_back(value);
        if (out.size() != m_call_count) log = run.output;
        return out;
    }

    std::size_t calls() const { return m_call_count; }

private:
    int m_count = 0;
    std::size_t m_call_count = 0;
    std::ostringstream m_kernels, m_calls;
};

// The tests that build host programs; skipped without a compiler.
class host_run_test : public ::testing::Test {
protected:
    void SetUp() override {
        if (!host_program::compiler_available()) GTEST_SKIP() << "no host compiler";
    }
};

// The functor refuses GPU emission with `message` and writes nothing.
template <class F>
void expect_gpu_refusal(const F& f, const std::string& message) {
    ulvane::core::functor::gpu_codegen_context_t context;
    std::ostringstream out;
    try {
        f.getp()->emit_gpu_code(out, context);
        ADD_FAILURE() << "emitted";
    } catch (const ulvane::ulvane_exc& error) {
        EXPECT_TRUE(std::string(error.what()).ends_with(message)) << error.what();
    }
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(context.body(), "");
}

}  // namespace agk_gpu_host
