/*
 * Writes doubles as their in-memory bytes and reads them back in the same order.
 */
#include "ulvane/core/serialization/value_records.h"

#include "ulvane/core/serialization/archive.h"

namespace ulvane::core::serialization {

void save_vector(output_archive_t& ar, const std::vector<double>& values) {
    save_value(ar, static_cast<std::uint64_t>(values.size()));
    // Three values take 8 bytes of count and 24 of data, 32 in all.
    ar.saveBinary(values.data(), values.size() * sizeof(double));
}

void load_vector(input_archive_t& ar, std::vector<double>& values) {
    // Filled first and moved over at the end, so a throw while reading leaves the caller's values
    // as they were.
    std::vector<double> loaded;
    load_raw_sequence(ar, load_count(ar, sizeof(double)), loaded);
    values = std::move(loaded);
}

void save_complex(output_archive_t& ar, const std::complex<double>& value) {
    save_value(ar, value.real());
    save_value(ar, value.imag());
}

void load_complex(input_archive_t& ar, std::complex<double>& value) {
    const auto re = load_value<double>(ar);
    const auto im = load_value<double>(ar);
    value = {re, im};
}

}  // namespace ulvane::core::serialization
