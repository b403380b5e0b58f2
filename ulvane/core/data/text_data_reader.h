#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ulvane/core/entities/array_t.h"

// Reading a measurement from the text of a data file: header lines, comment lines, a delimiter,
// and the columns of the coordinates, values and errors. Numbers are read as in the "C" locale,
// whatever the process locale. Failures are std::runtime_error with the loader's messages.
namespace ulvane::core::data {

// How many coordinates a list of coordinate columns may make of each number read: a list that
// names columns again (as archives of the previous release hold) makes more than one, a hostile
// one must not make what the file does not hold.
inline constexpr std::size_t coordinates_per_number = 4;

struct text_format_t {
    // Empty or one blank: any run of white space separates; anything else is an exact separator.
    std::string delimiter;
    int header_lines = 0;
    std::string comment_prefix;
    // In point order, a column named again read again; at most coordinates_per_number coordinates
    // are made for each number read.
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

// Cuts text into lines (LF, CR LF or a lone CR ends a line) and keeps the selected columns of the
// data rows, converting every number in place. `path` is the absolute path shown in messages.
class text_row_reader_t {
public:
    text_row_reader_t(const text_format_t& format, std::string path);

    // Takes the complete lines at the front of `text` and answers how many bytes they took; the
    // caller hands the rest in again with the text that follows. With `at_end` the rest is the
    // last line and everything is taken.
    std::size_t feed(std::string_view text, bool at_end);
    // True once `max_rows` rows are read: the rest of the file is not needed.
    bool done() const { return m_done; }
    // Checks the rows read and hands over their columns.
    text_columns_t finish();

private:
    bool take_line(std::string_view line);
    double convert(std::string_view token, std::size_t column) const;
    void check_columns(std::size_t count) const;
    void check_coordinate_room(std::size_t count) const;
    [[noreturn]] void fail_column(const char* which, int index, std::size_t count) const;
    std::size_t slot_of(int column) const;

    const text_format_t& m_format;
    std::string m_path;
    std::uint64_t m_line = 0;
    bool m_done = false;
    // How much of the incomplete line last handed back holds no line end.
    std::size_t m_searched = 0;
    // The distinct columns a row must provide, ascending, and the numbers of the current row at
    // them; each selected column's place among them.
    std::vector<std::size_t> m_wanted;
    std::vector<double> m_row;
    std::vector<std::size_t> m_coord_slots;
    std::size_t m_intensity_slot = 0;
    std::size_t m_errors_slot = 0;
    std::vector<double> m_coordinates;
    std::vector<double> m_values;
    std::vector<double> m_errors;
    // The numbers on the rows read.
    std::size_t m_numbers = 0;
    // The rows read, the width of row 0, and the first row of another width with its width.
    std::size_t m_rows = 0;
    std::size_t m_width = 0;
    std::size_t m_odd_row = 0;
    std::size_t m_odd_width = 0;
};

// Reads the text that `read_more(into, room)` hands out, at most `room` bytes at a time and none
// at the end. Lines are read where they lie in one buffer, which grows only for a line longer than
// it.
text_columns_t read_text_stream(const text_format_t& format, const std::string& path,
                                const std::function<std::size_t(char* into, std::size_t room)>& read_more);

// The whole text at once: the reading the fuzz targets and the tests drive.
text_columns_t read_text_data(std::string_view text, const text_format_t& format, const std::string& path);

}  // namespace ulvane::core::data
