#pragma once

#include <exception>
#include <string>

// The message of the exception that `operation` throws (of type E: by default an ulvane_exc or
// any other standard exception), or "<no exception>" when it returns. An exception of another
// type passes on, so that a test naming E fails on it.
template <class E = std::exception, class F>
std::string error_of(F&& operation) {
    try {
        operation();
    } catch (const E& error) {
        return error.what();
    }
    return "<no exception>";
}

// Whether `operation` fails as a call through a handle without implementation.
template <class F>
bool fails_on_empty_handle(F&& operation) {
    return error_of(operation).ends_with(": attempt to call method of class with empty implementation");
}
