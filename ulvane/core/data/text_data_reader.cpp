#include "ulvane/core/data/text_data_reader.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <locale.h>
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
    : m_format(format), m_path(std::move(path)) {}

bool text_row_reader_t::feed(std::string_view piece) {
    std::size_t start = 0;
    while (!m_done) {
        const std::size_t end = piece.find('\n', start);
        if (end == std::string_view::npos) {
            m_partial_line.append(piece.substr(start));
            break;
        }
        std::string_view line = piece.substr(start, end - start);
        if (!m_partial_line.empty()) {
            m_partial_line.append(line);
            line = m_partial_line;
        }
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        m_done = !take_line(line);
        m_partial_line.clear();
        start = end + 1;
    }
    return !m_done;
}

bool text_row_reader_t::take_line(std::string_view line) {
    ++m_line;
    if (m_format.header_lines > 0 && m_line <= static_cast<std::uint64_t>(m_format.header_lines)) return true;
    if (line.empty()) return true;
    if (!m_format.comment_prefix.empty() && line.starts_with(m_format.comment_prefix)) return true;
    split(line);
    if (m_tokens.empty()) return true;
    for (std::size_t column = 0; column < m_tokens.size(); ++column)
        m_numbers.push_back(convert(m_tokens[column], column));
    check_columns(m_tokens.size());
    if (m_rows == 0)
        m_width = m_tokens.size();
    else if (m_odd_row == 0 && m_tokens.size() != m_width)
        m_odd_row = m_rows, m_odd_width = m_tokens.size();
    ++m_rows;
    return m_format.max_rows <= 0 || m_rows < static_cast<std::size_t>(m_format.max_rows);
}

void text_row_reader_t::split(std::string_view line) {
    m_tokens.clear();
    const std::string& delimiter = m_format.delimiter;
    if (delimiter.empty() || delimiter == " ") {
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && is_white_space(line[i])) ++i;
            const std::size_t first = i;
            while (i < line.size() && !is_white_space(line[i])) ++i;
            if (i > first) m_tokens.push_back(line.substr(first, i - first));
        }
        return;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t end = line.find(delimiter, start);
        const std::string_view token = line.substr(start, end == std::string_view::npos ? end : end - start);
        if (!token.empty()) m_tokens.push_back(token);
        if (end == std::string_view::npos) break;
        start = end + delimiter.size();
    }
}

double text_row_reader_t::convert(std::string_view token, std::size_t column) const {
    // Copied so that the conversion sees the token's end; a NUL inside ends it, as it ends a C string.
    const std::string text(token);
    char* end = nullptr;
    errno = 0;
    const double value = strtod_l(text.c_str(), &end, c_locale());
    const char* reason = nullptr;
    if (end == text.c_str())
        reason = "invalid stod argument";
    else if (errno == ERANGE)
        reason = "stod argument out of range";
    if (reason)
        throw_ulvane_exc("Parse error at line " + std::to_string(m_line) + ", column " + std::to_string(column) +
                         ": " + reason);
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
}

text_columns_t text_row_reader_t::finish() {
    if (!m_done && !m_partial_line.empty()) {
        const std::string last = std::exchange(m_partial_line, std::string());
        take_line(last);
    }
    if (m_rows == 0) throw_ulvane_exc("No data found in file: " + m_path);
    if (m_odd_row != 0)
        throw_ulvane_exc("Inconsistent number of columns: row 0 has " + std::to_string(m_width) + " columns, but row " +
                         std::to_string(m_odd_row) + " has " + std::to_string(m_odd_width));

    const std::size_t n = m_rows, width = m_width, d = m_format.coord_columns.size();
    text_columns_t columns;
    columns.coordinates = array_t<double>(n * d);
    columns.values = array_t<double>(n);
    const bool has_errors = m_format.errors_column >= 0;
    if (has_errors)
        columns.errors = array_t<double>(n);
    else
        columns.errors.set_shape(0, 0);
    for (std::size_t r = 0; r < n; ++r) {
        const double* row = m_numbers.data() + r * width;
        for (std::size_t c = 0; c < d; ++c) columns.coordinates[r * d + c] = row[m_format.coord_columns[c]];
        columns.values[r] = row[m_format.intensity_column];
        if (has_errors) columns.errors[r] = row[m_format.errors_column];
    }
    columns.domain_size = d;
    return columns;
}

text_columns_t read_text_data(std::string_view text, const text_format_t& format, const std::string& path) {
    text_row_reader_t reader(format, path);
    reader.feed(text);
    return reader.finish();
}

}  // namespace ulvane::core::data
