// The reader of text data files over arbitrary text. The first five bytes pick the delimiter,
// the header lines, the row limit and the intensity and error columns; the column list runs to
// the first line feed, the rest is the file. Whatever reads must have consistent shapes, read the
// same when fed in small pieces, and read back the same numbers when written out as plain text.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "core/data/text_data_cases.h"
#include "fuzz/fuzz_support.h"
#include "ulvane/core/data/text_data_reader.h"

namespace {

namespace da = ulvane::core::data;

constexpr const char* delimiters[] = {" ", "", ",", "\t", ";", "::", "\r", "1"};
constexpr std::size_t header_size = 5;

bool same_number(double a, double b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0; }

bool same_array(const ulvane::core::array_t<double>& a, const ulvane::core::array_t<double>& b) {
    if (a.size() != b.size() || a.rows() != b.rows() || a.cols() != b.cols()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same_number(a[i], b[i])) return false;
    return true;
}

bool same_columns(const da::text_columns_t& a, const da::text_columns_t& b) {
    return a.domain_size == b.domain_size && same_array(a.coordinates, b.coordinates) &&
           same_array(a.values, b.values) && same_array(a.errors, b.errors);
}

// The columns written back exactly (hexadecimal) as one row per point: the coordinates, the value,
// then the error.
std::string written(const da::text_columns_t& columns) {
    std::string text;
    char number[40];
    const std::size_t d = columns.domain_size;
    for (std::size_t r = 0; r < columns.values.size(); ++r) {
        for (std::size_t c = 0; c < d; ++c) {
            std::snprintf(number, sizeof number, "%a ", columns.coordinates[r * d + c]);
            text += number;
        }
        std::snprintf(number, sizeof number, "%a", columns.values[r]);
        text += number;
        if (!columns.errors.empty()) {
            std::snprintf(number, sizeof number, " %a", columns.errors[r]);
            text += number;
        }
        text += '\n';
    }
    return text;
}

void check_shapes(const da::text_columns_t& columns, const da::text_format_t& format) {
    const std::size_t n = columns.values.size(), d = format.coord_columns.size();
    if (n == 0 || columns.domain_size != d || columns.coordinates.size() != n * d ||
        (format.errors_column >= 0 ? columns.errors.size() != n : !columns.errors.empty()))
        ulvane_fuzz::fault("shapes do not fit", std::to_string(n) + " rows");
    if (format.max_rows > 0 && n > static_cast<std::size_t>(format.max_rows))
        ulvane_fuzz::fault("more rows than allowed", std::to_string(n));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < header_size) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    da::text_format_t format;
    format.delimiter = delimiters[data[0] % std::size(delimiters)];
    format.header_lines = static_cast<int>(data[1] % 8) - 2;
    format.max_rows = static_cast<int>(data[2] % 8) - 2;
    format.intensity_column = static_cast<int>(data[3] % 6) - 1;
    format.errors_column = static_cast<int>(data[4] % 6) - 2;
    format.comment_prefix = "#";
    const std::string_view rest = input.substr(header_size);
    const std::size_t end_of_list = std::min(rest.find('\n'), rest.size());
    format.coord_columns = da::parse_column_indices(rest.substr(0, end_of_list));
    if (format.coord_columns.empty()) return 0;
    const std::string_view file = rest.substr(std::min(end_of_list + 1, rest.size()));

    da::text_columns_t columns;
    try {
        columns = da::read_text_data(file, format, "/fuzz/data.txt");
    } catch (const std::exception&) {
        return 0;
    }
    check_shapes(columns, format);

    const auto pieces = da::read_text_stream(format, "/fuzz/data.txt", text_data_cases::in_pieces(file, 7));
    if (!same_columns(pieces, columns)) ulvane_fuzz::fault("pieces read otherwise", std::string(file));

    da::text_format_t plain;
    const int d = static_cast<int>(format.coord_columns.size());
    for (int c = 0; c < d; ++c) plain.coord_columns.push_back(c);
    plain.intensity_column = d;
    plain.errors_column = columns.errors.empty() ? -1 : d + 1;
    try {
        if (!same_columns(da::read_text_data(written(columns), plain, "/fuzz/written.txt"), columns))
            ulvane_fuzz::fault("written numbers read back otherwise", written(columns));
    } catch (const std::exception& error) {
        ulvane_fuzz::fault("written numbers do not read back", error.what());
    }
    return 0;
}
