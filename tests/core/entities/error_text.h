#pragma once

#include <string>

#include "ulvane/core/entities/ulvane_exc.h"

// The text of the ulvane_exc that an operation raises, or "<no exception>".
template <class F>
std::string error_of(F&& operation) {
    try {
        operation();
    } catch (const ulvane::ulvane_exc& error) {
        return error.what();
    }
    return "<no exception>";
}
