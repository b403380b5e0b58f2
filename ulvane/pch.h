// Precompiled for the library, its tests and benchmarks: the standard headers every
// file uses and the heavy third-party headers that only a few files include.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <cereal/archives/binary.hpp>
#include <cereal/types/string.hpp>
