#include "ulvane/core/data/text_data_reader.h"

#include <locale.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "ulvane/core/entities/ulvane_exc.h"

namespace ulvane::core::data {

namespace {

bool is_white_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The "C" locale, made once: number text never depends on the locale the process runs in.
locale_t c_locale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

// The leading base-10 integer of an item, after white space, as a 32-bit int.
std::optional<int> leading_int(std::string_view item) {
    std::size_t i = 0;
    while (i < item.size() && is_white_space(item[i])) ++i;
    const bool negative = i < item.size() && item[i] == '-';
    if (i < item.size() && (item[i] == '+' || item[i] == '-')) ++i;
    const std::size_t digits = i;
    while (i < item.size() && item[i] >= '0' && item[i] <= '9') ++i;
    if (i == digits) return std::nullopt;
    std::string text = negative ? "-" : "";
    text.append(item.substr(digits, i - digits));
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string_view trim_blanks_and_tabs(std::string_view item) {
    const auto first = item.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return item.substr(first, item.find_last_not_of(" \t") - first + 1);
}

// Calls `take` on every non-empty token of the line, in order: the maximal runs of non-white
// characters for an empty or one-blank delimiter, else the pieces between occurrences of it.
template <class Take>
void for_each_token(std::string_view line, const std::string& delimiter, Take&& take) {
    if (delimiter.empty() || delimiter == " ") {
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && is_white_space(line[i])) ++i;
            const std::size_t first = i;
            while (i < line.size() && !is_white_space(line[i])) ++i;
            if (i > first) take(line.substr(first, i - first));
        }
        return;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t end = line.find(delimiter, start);
        const std::string_view token = line.substr(start, end == std::string_view::npos ? end : end - start);
        if (!token.empty()) take(token);
        if (end == std::string_view::npos) break;
        start = end + delimiter.size();
    }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal number read in place, as strtod would read it: after white space and a sign, digits
// or a point. Anything else (words, hexadecimal, a value beyond the range of double) is left to
// strtod.
std::optional<double> plain_decimal(std::string_view token) {
    const char* p = token.data();
    const char* const end = p + token.size();
    while (p < end && is_white_space(*p)) ++p;
    // from_chars takes a minus sign but not a plus.
    const char* number = p;
    if (p < end && *p == '+')
        number = ++p;
    else if (p < end && *p == '-')
        ++p;
    if (p == end || !(is_digit(*p) || *p == '.')) return std::nullopt;
    if (*p == '0' && p + 1 < end && (p[1] == 'x' || p[1] == 'X')) return std::nullopt;
    double value = 0.0;
    if (std::from_chars(number, end, value).ec != std::errc()) return std::nullopt;
    return value;
}

// The numbers gathered, copied into an array; their gathering storage is released at once.
array_t<double> handed_over(std::vector<double>& numbers) {
    array_t<double> array = array_t<double>::make_from_vector(numbers);
    std::vector<double>().swap(numbers);
    return array;
}

}  // namespace

std::vector<int> parse_column_indices(std::string_view text) {
    std::vector<int> columns;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t comma = text.find(',', start);
        const std::string_view item =
            trim_blanks_and_tabs(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (!item.empty())
            if (const auto column = leading_int(item)) columns.push_back(*column);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return columns;
}

text_row_reader_t::text_row_reader_t(const text_format_t& format, std::string path)
    : m_format(format), m_path(std::move(path)) {
    for (const int column : m_format.coord_columns)
        if (column >= 0) m_wanted.push_back(static_cast<std::size_t>(column));
    if (m_format.intensity_column >= 0) m_wanted.push_back(static_cast<std::size_t>(m_format.intensity_column));
    if (m_format.errors_column >= 0) m_wanted.push_back(static_cast<std::size_t>(m_format.errors_column));
    std::sort(m_wanted.begin(), m_wanted.end());
    m_wanted.erase(std::unique(m_wanted.begin(), m_wanted.end()), m_wanted.end());
    m_row.resize(m_wanted.size());
    for (const int column : m_format.coord_columns) m_coord_slots.push_back(slot_of(column));
    m_intensity_slot = slot_of(m_format.intensity_column);
    m_errors_slot = slot_of(m_format.errors_column);
}

// The place of a column among the wanted ones; a negative column has none, and its row fails
// the column check before any slot is read.
std::size_t text_row_reader_t::slot_of(int column) const {
    if (column < 0) return m_wanted.size();
    return static_cast<std::size_t>(
        std::lower_bound(m_wanted.begin(), m_wanted.end(), static_cast<std::size_t>(column)) - m_wanted.begin());
}

std::size_t text_row_reader_t::feed(std::string_view text, bool at_end) {
    std::size_t start = 0;
    while (!m_done && start < text.size()) {
        // The start of a line handed in again was searched before.
        std::size_t end = start + std::exchange(m_searched, 0);
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
        // Without what follows, a last CR may still be the start of a CR LF.
        if (!at_end && (end == text.size() || (text[end] == '\r' && end + 1 == text.size()))) {
            m_searched = end - start;
            return start;
        }
        m_done = !take_line(text.substr(start, end - start));
        start = end + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);
    }
    return m_done ? text.size() : std::min(start, text.size());
}

bool text_row_reader_t::take_line(std::string_view line) {
    ++m_line;
    if (m_format.header_lines > 0 && m_line <= static_cast<std::uint64_t>(m_format.header_lines)) return true;
    if (line.empty()) return true;
    if (!m_format.comment_prefix.empty() && line.starts_with(m_format.comment_prefix)) return true;
    std::size_t count = 0, next = 0;
    for_each_token(line, m_format.delimiter, [&](std::string_view token) {
        const double value = convert(token, count);
        if (next < m_wanted.size() && m_wanted[next] == count) m_row[next++] = value;
        ++count;
    });
    if (count == 0) return true;
    check_columns(count);
    if (m_rows == 0)
        m_width = count;
    else if (m_odd_row == 0 && count != m_width)
        m_odd_row = m_rows, m_odd_width = count;
    for (const std::size_t slot : m_coord_slots) m_coordinates.push_back(m_row[slot]);
    m_values.push_back(m_row[m_intensity_slot]);
    if (m_format.errors_column >= 0) m_errors.push_back(m_row[m_errors_slot]);
    m_numbers += count;
    ++m_rows;
    return m_format.max_rows <= 0 || m_rows < static_cast<std::size_t>(m_format.max_rows);
}

double text_row_reader_t::convert(std::string_view token, std::size_t column) const {
    if (const std::optional<double> value = plain_decimal(token)) return *value;
    // Copied so that the conversion sees the token's end; a NUL inside ends it, as it ends a C string.
    const std::string text(token);
    char* end = nullptr;
    errno = 0;
    const double value = strtod_l(text.c_str(), &end, c_locale());
    const char* reason = nullptr;
    if (end == text.c_str())
        reason = "invalid stod argument";
    else if (errno == ERANGE && std::isinf(value))
        // strtod flags subnormal and underflowing values as well; those are the nearest doubles.
        reason = "stod argument out of range";
    if (reason)
        throw_ulvane_exc("Parse error at line " + std::to_string(m_line) + ", column " + std::to_string(column) + ": " +
                         reason);
    return value;
}

void text_row_reader_t::fail_column(const char* which, int index, std::size_t count) const {
    throw_ulvane_exc(std::string(which) + " column index " + std::to_string(index) + " out of range at line " +
                     std::to_string(m_line) + " (row has " + std::to_string(count) + " columns).");
}

void text_row_reader_t::check_columns(std::size_t count) const {
    const auto outside = [count](int index) { return index < 0 || static_cast<std::size_t>(index) >= count; };
    for (const int column : m_format.coord_columns)
        if (outside(column)) fail_column("Coord", column, count);
    if (outside(m_format.intensity_column)) fail_column("Intensity", m_format.intensity_column, count);
    if (m_format.errors_column >= 0 && outside(m_format.errors_column))
        fail_column("Errors", m_format.errors_column, count);
    check_coordinate_room(count);
}

// A column named again is read into every point again, so a list of many repeats would make many
// coordinates of each number. They are held to a fixed multiple of the numbers read, this row's
// included, as an archive's counts are held to the bytes that carry them.
void text_row_reader_t::check_coordinate_room(std::size_t count) const {
    const std::size_t listed = m_format.coord_columns.size();
    const std::size_t numbers = m_numbers + count;
    if (m_coordinates.size() + listed <= coordinates_per_number * numbers) return;
    throw_ulvane_exc("Coord Columns lists " + std::to_string(listed) + " column indices, more than " +
                     std::to_string(coordinates_per_number) + " coordinates for each of the " +
                     std::to_string(numbers) + " numbers read up to line " + std::to_string(m_line) + ".");
}

text_columns_t text_row_reader_t::finish() {
    if (m_rows == 0) throw_ulvane_exc("No data found in file: " + m_path);
    if (m_odd_row != 0)
        throw_ulvane_exc("Inconsistent number of columns: row 0 has " + std::to_string(m_width) + " columns, but row " +
                         std::to_string(m_odd_row) + " has " + std::to_string(m_odd_width));
    text_columns_t columns;
    columns.coordinates = handed_over(m_coordinates);
    columns.values = handed_over(m_values);
    if (m_format.errors_column >= 0)
        columns.errors = handed_over(m_errors);
    else
        columns.errors.set_shape(0, 0);
    columns.domain_size = m_format.coord_columns.size();
    return columns;
}

text_columns_t read_text_stream(const text_format_t& format, const std::string& path,
                                const std::function<std::size_t(char* into, std::size_t room)>& read_more) {
    text_row_reader_t reader(format, path);
    std::size_t capacity = 1 << 16, size = 0;
    auto buffer = std::make_unique_for_overwrite<char[]>(capacity);
    while (!reader.done()) {
        if (size == capacity) {
            // A line longer than the buffer; doubling copies each byte about once.
            auto larger = std::make_unique_for_overwrite<char[]>(2 * capacity);
            std::memcpy(larger.get(), buffer.get(), size);
            buffer = std::move(larger);
            capacity *= 2;
        }
        const std::size_t count = read_more(buffer.get() + size, capacity - size);
        size += count;
        const std::size_t taken = reader.feed(std::string_view(buffer.get(), size), count == 0);
        if (count == 0) break;
        std::memmove(buffer.get(), buffer.get() + taken, size - taken);
        size -= taken;
    }
    return reader.finish();
}

text_columns_t read_text_data(std::string_view text, const text_format_t& format, const std::string& path) {
    text_row_reader_t reader(format, path);
    reader.feed(text, true);
    return reader.finish();
}

}  // namespace ulvane::core::data
