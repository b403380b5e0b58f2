#pragma once

// Helpers of the archive tests: writing and reading through the system's archives, and building
// the expected bytes of a record.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <istream>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "ulvane/core/serialization/archive.h"

namespace archive_bytes {

using bytes_t = std::vector<unsigned char>;

// The bytes that `body` writes into a fresh output archive.
template <class F>
std::string write(F&& body) {
    std::ostringstream stream;
    {
        ulvane::core::serialization::output_archive_t ar(stream);
        body(ar);
    }
    return stream.str();
}

// Runs `body` on a fresh input archive over the stream buffer.
template <class F>
void read_from(std::streambuf& buffer, F&& body) {
    std::istream stream(&buffer);
    ulvane::core::serialization::input_archive_t ar(stream);
    body(ar);
}

// Runs `body` on a fresh input archive over `bytes`.
template <class F>
void read(const std::string& bytes, F&& body) {
    std::stringbuf buffer(bytes, std::ios::in);
    read_from(buffer, body);
}

// The bytes as a pipe or a socket serves them: the buffer cannot seek, so it tells no position or
// length. It keeps the most bytes asked of it in one read, and the bytes it has served.
class pipe_buf_t : public std::streambuf {
public:
    explicit pipe_buf_t(const std::string& bytes) : m_bytes(bytes) {}
    std::size_t largest_read() const { return m_largest_read; }
    std::size_t served() const { return m_next; }

protected:
    int_type underflow() override {
        return m_next < m_bytes.size() ? traits_type::to_int_type(m_bytes[m_next]) : traits_type::eof();
    }
    int_type uflow() override {
        const int_type next = underflow();
        if (next != traits_type::eof()) ++m_next;
        return next;
    }
    std::streamsize xsgetn(char* out, std::streamsize count) override {
        m_largest_read = std::max(m_largest_read, static_cast<std::size_t>(count));
        const std::size_t served = std::min(static_cast<std::size_t>(count), m_bytes.size() - m_next);
        std::copy_n(m_bytes.data() + m_next, served, out);
        m_next += served;
        return static_cast<std::streamsize>(served);
    }

private:
    const std::string& m_bytes;
    std::size_t m_next = 0;
    std::size_t m_largest_read = 0;
};

inline std::string hex(const std::string& s) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) out += {digits[c >> 4], digits[c & 15], ' '};
    if (!out.empty()) out.pop_back();
    return out;
}

inline bytes_t bytes(const std::string& s) { return bytes_t(s.begin(), s.end()); }
inline std::string as_string(const bytes_t& b) { return std::string(b.begin(), b.end()); }

// Little-endian words, u64-prefixed strings, and their concatenation.
inline bytes_t u32(std::uint32_t v) {
    return {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v >> 16),
            static_cast<unsigned char>(v >> 24)};
}
inline bytes_t u64(std::uint64_t v) {
    bytes_t out;
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    return out;
}
inline bytes_t f64(double v) {
    bytes_t out(sizeof v);
    std::memcpy(out.data(), &v, sizeof v);
    return out;
}
inline bytes_t text(const std::string& s) {
    bytes_t out = u64(s.size());
    out.insert(out.end(), s.begin(), s.end());
    return out;
}
inline bytes_t cat(std::initializer_list<bytes_t> parts) {
    bytes_t out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// `bytes` with the value record that follows the first record of the setting named `name` changed
// from `from` to `to` (u32 for an int, f64 for a double, text for a string), as a hostile or
// damaged archive holds it.
inline std::string with_setting_value(const std::string& bytes, const std::string& name, const bytes_t& from,
                                      const bytes_t& to) {
    const std::string before = as_string(cat({text(name), from}));
    const std::size_t at = bytes.find(before);
    if (at == std::string::npos) throw std::invalid_argument("no setting " + name + " holding that value");
    return bytes.substr(0, at) + as_string(cat({text(name), to})) + bytes.substr(at + before.size());
}

}  // namespace archive_bytes
