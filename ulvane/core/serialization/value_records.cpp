#include "ulvane/core/serialization/value_records.h"

#include <stdexcept>
#include <type_traits>
#include <string>

#include "ulvane/core/serialization/archive.h"

namespace ulvane::core::serialization {

void save_variable_t(output_archive_t& ar, const variable_t& variable) {
    save_class_version<variable_t>(ar);
    save_string(ar, variable.name());
    save_value(ar, variable.visible());
    save_shared_value(ar, variable.cell());
}

void load_variable_t(input_archive_t& ar, variable_t& variable) {
    load_class_version<variable_t>(ar);
    std::string name;
    load_string(ar, name);
    const auto visible = load_value<bool>(ar);
    std::shared_ptr<double> cell;
    load_shared_value(ar, cell);
    variable.set_name(std::move(name));
    variable.set_visible(visible);
    variable.set_cell(std::move(cell));
}

void save_vector(output_archive_t& ar, const std::vector<variable_t>& variables) {
    save_value(ar, static_cast<std::uint64_t>(variables.size()));
    for (const auto& variable : variables) save_variable_t(ar, variable);
}

void load_vector(input_archive_t& ar, std::vector<variable_t>& variables) {
    // A variable record is at least a string length, a flag and a cell id.
    const auto count = load_count(ar, 8 + 1 + 4);
    std::vector<variable_t> loaded(count);
    for (auto& variable : loaded) load_variable_t(ar, variable);
    variables = std::move(loaded);
}

void save_vector(output_archive_t& ar, const std::vector<double>& values) {
    save_value(ar, static_cast<std::uint64_t>(values.size()));
    ar.saveBinary(values.data(), values.size() * sizeof(double));
}

void load_vector(input_archive_t& ar, std::vector<double>& values) {
    const auto count = load_count(ar, sizeof(double));
    std::vector<double> loaded(count);
    ar.loadBinary(loaded.data(), count * sizeof(double));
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

namespace {

template <class T>
void save_elements(output_archive_t& ar, const array_t<T>& array) {
    ar.saveBinary(array.data(), array.size() * sizeof(T));
}

void save_elements(output_archive_t& ar, const array_t<std::string>& array) {
    for (const auto& text : array) save_string(ar, text);
}

template <class T>
void load_elements(input_archive_t& ar, array_t<T>& array) {
    ar.loadBinary(array.data(), array.size() * sizeof(T));
    if constexpr (std::is_same_v<T, bool>) check_flag_bytes(array.data(), array.size());
}

void load_elements(input_archive_t& ar, array_t<std::string>& array) {
    for (auto& text : array) load_string(ar, text);
}

template <class T>
constexpr std::uint64_t min_element_bytes() {
    if constexpr (std::is_same_v<T, std::string>)
        return 8;
    else
        return sizeof(T);
}

}  // namespace

array_header_t load_three_words(input_archive_t& ar) {
    array_header_t header;
    load_value(ar, header.size);
    load_value(ar, header.rows);
    load_value(ar, header.cols);
    return header;
}

template <class T>
void save_array_t(output_archive_t& ar, const array_t<T>& array) {
    save_class_version<array_t<T>>(ar);
    save_value(ar, static_cast<std::uint64_t>(array.size()));
    save_value(ar, static_cast<std::uint64_t>(array.rows()));
    save_value(ar, static_cast<std::uint64_t>(array.cols()));
    if (!array.empty()) save_elements(ar, array);
}

template <class T>
void load_array_t(input_archive_t& ar, array_t<T>& array) {
    load_class_version<array_t<T>>(ar);
    const auto header = load_three_words(ar);
    std::uint64_t cells = 0;
    if (__builtin_mul_overflow(header.rows, header.cols, &cells) || cells != header.size)
        throw std::runtime_error("archive array of " + std::to_string(header.size) + " elements has shape " +
                                 std::to_string(header.rows) + " x " + std::to_string(header.cols));
    const auto remaining = ar.remaining_bytes();
    if (header.size > remaining / min_element_bytes<T>())
        throw std::runtime_error("archive array of " + std::to_string(header.size) +
                                 " elements exceeds what the remaining " + std::to_string(remaining) +
                                 " bytes can hold");
    array_t<T> loaded(header.size);
    loaded.set_shape(header.rows, header.cols);
    if (header.size > 0) load_elements(ar, loaded);
    array = std::move(loaded);
}

#define ULVANE_ARRAY_RECORD(T)                                          \
    template void save_array_t<T>(output_archive_t&, const array_t<T>&); \
    template void load_array_t<T>(input_archive_t&, array_t<T>&);
ULVANE_ARRAY_RECORD(bool)
ULVANE_ARRAY_RECORD(int)
ULVANE_ARRAY_RECORD(double)
ULVANE_ARRAY_RECORD(std::size_t)
ULVANE_ARRAY_RECORD(std::string)
#undef ULVANE_ARRAY_RECORD

}  // namespace ulvane::core::serialization
