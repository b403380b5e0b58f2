#pragma once

// The archive round trip of the tests and the fuzz targets: the record of one value alone in a
// fresh archive, and a record read back into a new value, each through the save_record /
// load_record overload of the value's type (the one a member list uses).
#include <string>
#include <utility>

#include "support/archive_bytes.h"
#include "ulvane/core/serialization/member_records.h"

namespace archive_bytes {

template <class T>
std::string saved(const T& value) {
    return write([&](ulvane::core::serialization::output_archive_t& ar) { save_record(ar, value); });
}

// `directory` is the archive's own directory, against which a record resolves relative file
// names (a database's files).
template <class T>
T loaded(const std::string& bytes, std::string directory = "") {
    T back;
    read(bytes, [&](ulvane::core::serialization::input_archive_t& ar) {
        ar.set_directory(std::move(directory));
        load_record(ar, back);
    });
    return back;
}

// The value as its record loads back.
template <class T>
T round_trip(const T& value) {
    return loaded<T>(saved(value));
}

}  // namespace archive_bytes
