#pragma once

#include <stdexcept>
#include <string>

namespace ulvane {

// Base of every error the system raises on its own account. The plain form reports the
// message as given; the located form reports "<file>:<line>: <function>: <message>".
class ulvane_exc : public std::runtime_error {
public:
    explicit ulvane_exc(const std::string& message);
    ulvane_exc(const std::string& message, const char* file, const char* function, int line);
    ulvane_exc(const ulvane_exc&) = default;
    ulvane_exc& operator=(const ulvane_exc&) = default;
    ~ulvane_exc() override;

    const char* what() const noexcept override;

private:
    std::string m_text;
};

[[noreturn]] void throw_ulvane_exc(const std::string& message);
void throw_ulvane_exc_unless(bool condition, const std::string& message);

}  // namespace ulvane

namespace ulvane::core {

// Raised (as its ulvane_exc part) by handle operations that find no implementation.
class object_impl_exc : public ulvane_exc {
public:
    object_impl_exc(const char* file, const char* function, int line);
};

// Throws a copy of the ulvane_exc part of object_impl_exc(file, function, line).
[[noreturn]] void throw_object_impl_exc(const char* file, const char* function, int line);

}  // namespace ulvane::core
