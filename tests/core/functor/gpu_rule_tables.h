#pragma once

// The rule tables that a kernel assembler declares for the GPU text, as host source built from the
// quadrature core's rules, and floats written as C literals.
#include <cstddef>
#include <cstdio>
#include <string>

#include "ulvane/core/integration/gk_storage.h"

namespace gpu_rule_tables {

inline std::string c_float(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9ef", value);
    return text;
}

// prefix_xgk_full, prefix_wgk_full and prefix_wg_full of the N-point rule: the nodes ascending,
// the Gauss weights at the odd indices; each array declared as `storage` (its qualifiers and type).
template <std::size_t N>
std::string gk_tables(const std::string& storage = "static const float") {
    using rule = ulvane::core::integration::gk_storage<N>;
    const std::size_t centre = (N - 1) / 2;
    std::string x, wk, wg;
    for (std::size_t j = 0; j < N; ++j) {
        const std::size_t p = j <= centre ? j : N - 1 - j;
        const double sign = j < centre ? -1.0 : 1.0;
        x += c_float(sign * rule::xgk[p]) + ", ";
        wk += c_float(rule::wgk[p]) + ", ";
        wg += c_float(p % 2 == 1 ? rule::wg[(p - 1) / 2] : 0.0) + ", ";
    }
    const std::string prefix = "gk" + std::to_string(N);
    const std::string size = "[" + std::to_string(N) + "] = {";
    return storage + " " + prefix + "_xgk_full" + size + x + "};\n" + storage + " " + prefix + "_wgk_full" + size + wk +
           "};\n" + storage + " " + prefix + "_wg_full" + size + wg + "};\n";
}

// The tables of every rule size.
inline std::string all_tables(const std::string& storage = "static const float") {
    return gk_tables<7>(storage) + gk_tables<15>(storage) + gk_tables<21>(storage) + gk_tables<31>(storage) +
           gk_tables<51>(storage) + gk_tables<61>(storage);
}

}  // namespace gpu_rule_tables
