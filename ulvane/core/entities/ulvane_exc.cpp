/*
 * Keeps two texts per error: the runtime_error base holds the bare message, while m_text holds
 * what what() returns, with the location in front when one is given.
 */
#include "ulvane/core/entities/ulvane_exc.h"

#include <sstream>

namespace ulvane {

namespace {

// For "a.cpp", "f", 12 and "bad" this gives "a.cpp:12: f: bad".
std::string located_text(const std::string& message, const char* file, const char* function, int line) {
    std::ostringstream text;
    text << file << ":" << line << ": " << function << ": " << message;
    return text.str();
}

}  // namespace

ulvane_exc::ulvane_exc(const std::string& message) : std::runtime_error(message), m_text(message) {}

ulvane_exc::ulvane_exc(const std::string& message, const char* file, const char* function, int line)
    : std::runtime_error(message), m_text(located_text(message, file, function, line)) {}

ulvane_exc::~ulvane_exc() = default;

const char* ulvane_exc::what() const noexcept { return m_text.c_str(); }

void throw_ulvane_exc(const std::string& message) { throw ulvane_exc(message); }

void throw_ulvane_exc_unless(bool condition, const std::string& message) {
    if (!condition) throw ulvane_exc(message);
}

}  // namespace ulvane

namespace ulvane::core {

object_impl_exc::object_impl_exc(const char* file, const char* function, int line)
    : ulvane_exc("attempt to call method of class with empty implementation", file, function, line) {}

void throw_object_impl_exc(const char* file, const char* function, int line) {
    // The copy slices to the base, so a handler for object_impl_exc does not catch it; the located
    // text survives in m_text.
    throw ulvane_exc(object_impl_exc(file, function, line));
}

}  // namespace ulvane::core
