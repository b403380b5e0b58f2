#include "ulvane/archive_record.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "ulvane/sibling_abi.h"

namespace ulvane::python {

namespace {

// zlib.crc32, imported on first use.
PyObject* zlib_crc32 = nullptr;

}  // namespace

std::size_t size_of(const record_pieces_t& pieces) {
    std::size_t size = 0;
    for (const auto& piece : pieces) size += piece.size();
    return size;
}

record_pieces_t written_record_t::pieces() const {
    record_pieces_t pieces;
    std::size_t done = 0;
    const auto add = [&](std::span<const char> piece) {
        if (!piece.empty()) pieces.push_back(piece);
    };
    for (const auto& block : blocks) {
        add(std::span<const char>(bytes).subspan(done, block.offset - done));
        add(block.bytes);
        done = block.offset;
    }
    add(std::span<const char>(bytes).subspan(done));
    return pieces;
}

void record_writer_t::add_block(std::shared_ptr<const void> owner, const void* data, std::size_t bytes) {
    m_record.blocks.push_back({m_record.bytes.size(), std::move(owner), {static_cast<const char*>(data), bytes}});
}

written_record_t record_writer_t::take() { return std::exchange(m_record, {}); }

std::streamsize record_writer_t::xsputn(const char* bytes, std::streamsize count) {
    m_record.bytes.append(bytes, static_cast<std::size_t>(count));
    return count;
}

record_writer_t::int_type record_writer_t::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    m_record.bytes.push_back(traits_type::to_char_type(c));
    return c;
}

void record_reader_t::reset(record_pieces_t pieces) {
    m_pieces.clear();
    m_starts.assign(1, 0);
    for (const auto& piece : pieces) {
        if (piece.empty()) continue;
        m_pieces.push_back(piece);
        m_starts.push_back(m_starts.back() + piece.size());
    }
    go_to(0);
}

std::uint64_t record_reader_t::remaining() const { return m_starts.back() - position(); }

std::uint64_t record_reader_t::position() const {
    if (m_current == m_pieces.size()) return m_starts.back();
    return m_starts[m_current] + static_cast<std::uint64_t>(gptr() - eback());
}

void record_reader_t::go_to(std::uint64_t position) {
    if (position >= m_starts.back()) {
        m_current = m_pieces.size();
        setg(nullptr, nullptr, nullptr);
        return;
    }
    m_current =
        static_cast<std::size_t>(std::upper_bound(m_starts.begin(), m_starts.end(), position) - m_starts.begin() - 1);
    // The get area is only read from.
    char* first = const_cast<char*>(m_pieces[m_current].data());
    setg(first, first + (position - m_starts[m_current]), first + m_pieces[m_current].size());
}

record_reader_t::int_type record_reader_t::underflow() {
    if (gptr() == egptr() && m_current < m_pieces.size()) go_to(m_starts[m_current + 1]);
    return gptr() == egptr() ? traits_type::eof() : traits_type::to_int_type(*gptr());
}

std::streamsize record_reader_t::xsgetn(char* out, std::streamsize count) {
    std::streamsize done = 0;
    while (done < count && !traits_type::eq_int_type(underflow(), traits_type::eof())) {
        const auto run = std::min<std::streamsize>(count - done, egptr() - gptr());
        std::memcpy(out + done, gptr(), static_cast<std::size_t>(run));
        // Not gbump, whose int may not hold a piece's length.
        setg(eback(), gptr() + run, egptr());
        done += run;
    }
    return done;
}

std::streamsize record_reader_t::showmanyc() {
    const std::uint64_t left = remaining();
    return left == 0 ? -1 : static_cast<std::streamsize>(left);
}

record_reader_t::pos_type record_reader_t::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                   std::ios_base::openmode which) {
    const pos_type refused(off_type(-1));
    if (!(which & std::ios_base::in)) return refused;
    const auto total = static_cast<off_type>(m_starts.back());
    const off_type base = direction == std::ios_base::beg   ? 0
                          : direction == std::ios_base::cur ? static_cast<off_type>(position())
                                                            : total;
    if (offset < -base || offset > total - base) return refused;
    go_to(static_cast<std::uint64_t>(base + offset));
    return pos_type(base + offset);
}

record_reader_t::pos_type record_reader_t::seekpos(pos_type position, std::ios_base::openmode which) {
    return seekoff(off_type(position), std::ios_base::beg, which);
}

bool crc32_of(const record_pieces_t& pieces, std::uint32_t& crc) {
    if (!zlib_crc32) {
        PyObject* zlib = PyImport_ImportModule("zlib");
        zlib_crc32 = zlib ? PyObject_GetAttrString(zlib, "crc32") : nullptr;
        Py_XDECREF(zlib);
        if (!zlib_crc32) return false;
    }
    unsigned long running = 0;
    for (const auto& piece : pieces) {
        // zlib.crc32 reads a memoryview's buffer in place, without the GIL when it is long.
        PyObject* view =
            PyMemoryView_FromMemory(const_cast<char*>(piece.data()), static_cast<Py_ssize_t>(piece.size()), PyBUF_READ);
        PyObject* start = view ? PyLong_FromUnsignedLong(running) : nullptr;
        PyObject* next = start ? PyObject_CallFunctionObjArgs(zlib_crc32, view, start, nullptr) : nullptr;
        Py_XDECREF(view);
        Py_XDECREF(start);
        if (!next) return false;
        running = PyLong_AsUnsignedLong(next);
        Py_DECREF(next);
        if (running == static_cast<unsigned long>(-1) && PyErr_Occurred()) return false;
    }
    crc = static_cast<std::uint32_t>(running);
    return true;
}

}  // namespace ulvane::python
