#pragma once

// The archive round trip of the tests and the fuzz targets: the record of one value alone in a
// fresh archive, and a record read back into a new value, each through the save_record /
// load_record overload of the value's type (the one a member list uses).
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>

#include "support/archive_bytes.h"
#include "ulvane/core/serialization/member_records.h"

namespace archive_bytes {

template <class T>
std::string saved(const T& value) {
    return write([&](ulvane::core::serialization::output_archive_t& ar) { save_record(ar, value); });
}

// The value whose record the stream buffer serves. `directory` is the archive's own directory,
// against which a record resolves relative file names (a database's files).
template <class T>
T loaded_from(std::streambuf& buffer, std::string directory = "") {
    T back;
    read_from(buffer, [&](ulvane::core::serialization::input_archive_t& ar) {
        ar.set_directory(std::move(directory));
        load_record(ar, back);
    });
    return back;
}

template <class T>
T loaded(const std::string& bytes, std::string directory = "") {
    std::stringbuf buffer(bytes, std::ios::in);
    return loaded_from<T>(buffer, std::move(directory));
}

// The value as read through a stream that cannot seek.
template <class T>
T loaded_through_pipe(const std::string& bytes) {
    pipe_buf_t pipe(bytes);
    return loaded_from<T>(pipe);
}

// The value as its record loads back.
template <class T>
T round_trip(const T& value) {
    return loaded<T>(saved(value));
}

}  // namespace archive_bytes
