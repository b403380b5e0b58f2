#pragma once

// Emitted integral texts run on the host: each emission becomes a C function of the kernel
// arguments var_0, var_1 and the parameter array, under a stub header that defines the rule
// tables from the quadrature core's rules, and a main prints the value of every call.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "core/functor/host_program.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/entities/ulvane_exc.h"
#include "ulvane/core/functor/gpu_codegen_context_t.h"
#include "ulvane/core/integration/gk_storage.h"

namespace agk_gpu_host {

inline std::string c_float(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9ef", value);
    return text;
}

// gkN_xgk_full (the N nodes ascending), gkN_wgk_full (their Kronrod weights) and gkN_wg_full
// (the Gauss weights at the odd indices, which are the Gauss nodes; 0 at the even ones).
template <std::size_t N>
std::string gk_tables() {
    using rule = ulvane::core::integration::gk_storage<N>;
    const std::size_t centre = (N - 1) / 2;
    std::string x, wk, wg;
    for (std::size_t j = 0; j < N; ++j) {
        const std::size_t p = j <= centre ? j : N - 1 - j;
        x += c_float((j < centre ? -1.0 : 1.0) * rule::xgk[p]) + ", ";
        wk += c_float(rule::wgk[p]) + ", ";
        wg += c_float(p % 2 == 1 ? rule::wg[(p - 1) / 2] : 0.0) + ", ";
    }
    const std::string head = "static const float gk" + std::to_string(N);
    const std::string size = "[" + std::to_string(N) + "] = {";
    return head + "_xgk_full" + size + x + "};\n" + head + "_wgk_full" + size + wk + "};\n" + head + "_wg_full" + size +
           wg + "};\n";
}

inline std::string all_tables() {
    return gk_tables<7>() + gk_tables<15>() + gk_tables<21>() + gk_tables<31>() + gk_tables<51>() + gk_tables<61>();
}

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
