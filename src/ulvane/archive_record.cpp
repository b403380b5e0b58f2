/*
 * Keeps a serialized record as runs of bytes instead of one joined string. The writer appends
 * small writes to the record's own string and notes each block with its offset in that string;
 * pieces() weaves the two back into order, and snapshot_blocks() first swaps the blocks for
 * private copies. The reader is a stream buffer over such pieces, with one piece at a time as its
 * get area. Checksums are chained from piece to piece, so the result does not depend on where the
 * record is cut.
 */
#include "ulvane/archive_record.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "ulvane/core/entities/array_storage.h"
#include "ulvane/core/functor/usable_cores.h"
#include "ulvane/core/serialization/crc32_copy.h"

namespace ulvane::python {

namespace {

namespace sz = core::serialization;

// The threads of a pass over `bytes` bytes: more for a long one, never more than the cores the
// process may run on.
unsigned threads_for(std::size_t bytes) { return sz::pass_threads(bytes, core::functor::usable_cores()); }

// Calls own(run) for each run of the record's own bytes and block(b) for each block, in order.
template <class Record, class Own, class Block>
void for_each_piece(Record& record, Own own, Block block) {
    // Own bytes before `done` have been handed out. Offsets must not decrease, or the subtraction
    // would wrap. With 10 own bytes and two blocks at offset 4, the calls are own [0, 4), block,
    // own (empty), block, own [4, 10).
    std::size_t done = 0;
    for (auto& b : record.blocks) {
        own(std::span<const char>(record.bytes).subspan(done, b.offset - done));
        block(b);
        done = b.offset;
    }
    // The tail after the last block, or the whole string when there are no blocks.
    own(std::span<const char>(record.bytes).subspan(done));
}

// Storage of `bytes` bytes of a block's copy, none of them written yet.
std::shared_ptr<char> block_storage(std::size_t bytes) {
    const core::array_storage_t storage = core::allocate_array_storage(bytes);
    // The deleter holds the storage descriptor by value, since freeing needs the descriptor and
    // not just the pointer.
    return {static_cast<char*>(storage.data), [storage](char*) { core::free_array_storage(storage); }};
}

}  // namespace

std::size_t size_of(const record_pieces_t& pieces) {
    std::size_t size = 0;
    for (const auto& piece : pieces) size += piece.size();
    return size;
}

// The spans point into this record and its blocks' storage, so the record must stay in place and
// unchanged while they are used; even a move can relocate the bytes of a short string.
record_pieces_t written_record_t::pieces() const {
    record_pieces_t pieces;
    const auto add = [&](std::span<const char> piece) {
        if (!piece.empty()) pieces.push_back(piece);
    };
    for_each_piece(*this, add, [&](const record_block_t& block) { add(block.bytes); });
    return pieces;
}

std::uint32_t written_record_t::snapshot_blocks() {
    std::uint32_t crc = 0;
    for_each_piece(
        *this, [&](std::span<const char> own) { crc = sz::crc32_of(own, crc, threads_for(own.size())); },
        [&](record_block_t& block) {
            // Allocated before the block is touched, so if this throws, the block still has its
            // former bytes and owner.
            std::shared_ptr<char> copy = block_storage(block.bytes.size());
            crc = sz::copy_with_crc32(block.bytes, copy.get(), crc, threads_for(block.bytes.size()));
            // The span is taken while `copy` still holds the pointer; the move on the next line
            // empties it and lets go of the former owner.
            block.bytes = {copy.get(), block.bytes.size()};
            block.owner = std::move(copy);
        });
    return crc;
}

// `out` must have room for size_of(pieces) bytes.
std::uint32_t copy_pieces(const record_pieces_t& pieces, char* out) {
    std::uint32_t crc = 0;
    for (const auto& piece : pieces) {
        crc = sz::copy_with_crc32(piece, out, crc, threads_for(piece.size()));
        out += piece.size();
    }
    return crc;
}

void record_writer_t::add_block(std::shared_ptr<const void> owner, const void* data, std::size_t bytes) {
    // The string's current size is the block's place in the record. This holds because no put area
    // is ever set: characters reach the string at once through xsputn or overflow, with none
    // waiting in a buffer.
    m_record.blocks.push_back({m_record.bytes.size(), std::move(owner), {static_cast<const char*>(data), bytes}});
}

// Leaves an empty record behind, so the next record's block offsets count from 0 again.
written_record_t record_writer_t::take() { return std::exchange(m_record, {}); }

std::streamsize record_writer_t::xsputn(const char* bytes, std::streamsize count) {
    m_record.bytes.append(bytes, static_cast<std::size_t>(count));
    return count;
}

record_writer_t::int_type record_writer_t::overflow(int_type c) {
    // An eof argument brings no character to store; not_eof reports success, as returning eof
    // would mean failure.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    m_record.bytes.push_back(traits_type::to_char_type(c));
    return c;
}

// Pieces of 3, 0 and 5 bytes give two pieces and starts {0, 3, 8}. Dropping empty ones keeps the
// starts strictly increasing, which go_to's search and underflow's single step rely on.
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
    // At the end the get area is null and there is no current piece to measure from.
    if (m_current == m_pieces.size()) return m_starts.back();
    return m_starts[m_current] + static_cast<std::uint64_t>(gptr() - eback());
}

void record_reader_t::go_to(std::uint64_t position) {
    if (position >= m_starts.back()) {
        m_current = m_pieces.size();
        setg(nullptr, nullptr, nullptr);
        return;
    }
    // The last start not above `position`: with starts {0, 3, 8}, position 2 gives piece 0 and
    // position 3 gives piece 1.
    m_current =
        static_cast<std::size_t>(std::upper_bound(m_starts.begin(), m_starts.end(), position) - m_starts.begin() - 1);
    // The get area is only read from.
    char* first = const_cast<char*>(m_pieces[m_current].data());
    // The area begins at the piece's first byte, not at `position`, because position() measures
    // from eback().
    setg(first, first + (position - m_starts[m_current]), first + m_pieces[m_current].size());
}

record_reader_t::int_type record_reader_t::underflow() {
    // The start after the current piece is either the next piece or the total, in which case go_to
    // clears the get area and the line below reports eof.
    if (gptr() == egptr() && m_current < m_pieces.size()) go_to(m_starts[m_current + 1]);
    return gptr() == egptr() ? traits_type::eof() : traits_type::to_int_type(*gptr());
}

std::streamsize record_reader_t::xsgetn(char* out, std::streamsize count) {
    std::streamsize done = 0;
    // Calling underflow here also brings in the next piece once the current one is used up, so a
    // read may span several pieces.
    while (done < count && !traits_type::eq_int_type(underflow(), traits_type::eof())) {
        const auto run = std::min<std::streamsize>(count - done, egptr() - gptr());
        sz::copy_bytes({gptr(), static_cast<std::size_t>(run)}, out + done, threads_for(static_cast<std::size_t>(run)));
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
    // Compared this way because base + offset could overflow. With 8 bytes and the position at 3,
    // a relative offset may run from -3 to 5; landing exactly on the end is allowed.
    if (offset < -base || offset > total - base) return refused;
    go_to(static_cast<std::uint64_t>(base + offset));
    return pos_type(base + offset);
}

record_reader_t::pos_type record_reader_t::seekpos(pos_type position, std::ios_base::openmode which) {
    // A failed position of -1 is refused there as lying before the beginning.
    return seekoff(off_type(position), std::ios_base::beg, which);
}

std::uint32_t crc32_of(const record_pieces_t& pieces) {
    std::uint32_t crc = 0;
    for (const auto& piece : pieces) crc = sz::crc32_of(piece, crc, threads_for(piece.size()));
    return crc;
}

}  // namespace ulvane::python
