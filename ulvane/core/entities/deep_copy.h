#pragma once

namespace ulvane::core {

// Selects the deep-copying constructor of a handle.
struct deep_copy_t {
    explicit deep_copy_t() = default;
};
inline constexpr deep_copy_t deep_copy{};

}  // namespace ulvane::core
