#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ulvane/core/entities/array_t.h"

// Reading a measurement from the text of a data file: header lines, comment lines, a delimiter,
// and the columns of the coordinates, values and errors. Numbers are read as in the "C" locale,
// whatever the process locale. Failures are std::runtime_error with the loader's messages.
namespace ulvane::core::data {

struct text_format_t {
    // Empty or one blank: any run of white space separates; anything else is an exact separator.
    std::string delimiter;
    int header_lines = 0;
    std::string comment_prefix;
    std::vector<int> coord_columns;
    int intensity_column = 0;
    // Negative: no error column.
    int errors_column = -1;
    // 0 or negative: every row.
    int max_rows = 0;
};

// The comma-separated column indices: items trimmed of blanks and tabs, each read as the leading
// base-10 integer; empty items, items without one and integers beyond 32 bits are passed over.
std::vector<int> parse_column_indices(std::string_view text);

// The selected columns of the rows read.
struct text_columns_t {
    array_t<double> coordinates;
    array_t<double> values;
    array_t<double> errors;
    std::uint64_t domain_size = 0;
};

// Takes the file's contents in pieces of any size, cuts them into lines (LF or CR LF ends) and
// keeps the data rows. `path` is the absolute path shown in messages.
class text_row_reader_t {
public:
    text_row_reader_t(const text_format_t& format, std::string path);

    // False once `max_rows` rows are read: the rest of the file is not needed.
    bool feed(std::string_view piece);
    // Ends the text (a last line without line end) and selects the columns.
    text_columns_t finish();

private:
    bool take_line(std::string_view line);
    void split(std::string_view line);
    double convert(std::string_view token, std::size_t column) const;
    void check_columns(std::size_t count) const;
    [[noreturn]] void fail_column(const char* which, int index, std::size_t count) const;

    const text_format_t& m_format;
    std::string m_path;
    std::string m_partial_line;
    std::uint64_t m_line = 0;
    bool m_done = false;
    std::vector<std::string_view> m_tokens;
    std::vector<double> m_numbers;
    // The rows read, the width of row 0, and the first row of another width with its width.
    std::size_t m_rows = 0;
    std::size_t m_width = 0;
    std::size_t m_odd_row = 0;
    std::size_t m_odd_width = 0;
};

// The whole text at once: the reading the fuzz targets and the tests drive.
text_columns_t read_text_data(std::string_view text, const text_format_t& format, const std::string& path);

}  // namespace ulvane::core::data
