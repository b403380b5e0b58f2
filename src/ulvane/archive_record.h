#pragma once

#include <cstddef>
#include <cstdint>
#include <ios>
#include <memory>
#include <span>
#include <streambuf>
#include <string>
#include <vector>

#include "ulvane/core/serialization/archive.h"

// The bytes of the records that pickles and deep copies write and read: written without copying
// the long runs of raw bytes that the archive's block sink takes, read from the buffers they
// arrive in, and checked by their CRC-32.
namespace ulvane::python {

// A record's bytes in order, as runs held elsewhere.
using record_pieces_t = std::vector<std::span<const char>>;

// The count of their bytes.
std::size_t size_of(const record_pieces_t& pieces);

// A run of a written record's bytes left in its owner's storage.
struct record_block_t {
    // The record's own bytes before which it goes.
    std::size_t offset;
    std::shared_ptr<const void> owner;
    std::span<const char> bytes;
};

// A record as an output archive wrote it: its own bytes, with the blocks going between them.
struct written_record_t {
    std::string bytes;
    std::vector<record_block_t> blocks;

    record_pieces_t pieces() const;
    // Gives each block a copy of its bytes, which it owns alone, and the CRC-32 of the pieces in
    // order taken over the copies: the record then holds exactly the bytes that the CRC covers,
    // whoever writes the blocks' former owners meanwhile.
    std::uint32_t snapshot_blocks();
};

// Copies the pieces one after another to `out` and gives the CRC-32 of the copy.
std::uint32_t copy_pieces(const record_pieces_t& pieces, char* out);

// The stream buffer of an output archive that writes records one after another, and the sink of
// the archive's blocks.
class record_writer_t final : public std::streambuf, public core::serialization::abc_block_sink_i {
public:
    void add_block(std::shared_ptr<const void> owner, const void* data, std::size_t bytes) override;
    // What was written since the last take.
    written_record_t take();

protected:
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    int_type overflow(int_type c) override;

private:
    written_record_t m_record;
};

// The stream buffer of an input archive that reads records one after another, each from its
// pieces; it seeks, so that the archive can tell how many bytes are left.
class record_reader_t final : public std::streambuf {
public:
    // Reads `pieces` from their first byte on; they stay alive until the next reset.
    void reset(record_pieces_t pieces);
    std::uint64_t remaining() const;

protected:
    int_type underflow() override;
    std::streamsize xsgetn(char* out, std::streamsize count) override;
    std::streamsize showmanyc() override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

private:
    std::uint64_t position() const;
    // Makes the piece that holds byte `position` the get area, from that byte on (none at the end).
    void go_to(std::uint64_t position);

    record_pieces_t m_pieces;
    // The first byte of each piece, then the total.
    std::vector<std::uint64_t> m_starts{0};
    std::size_t m_current = 0;
};

// The CRC-32 of the pieces in order, as zlib.crc32 computes it.
std::uint32_t crc32_of(const record_pieces_t& pieces);

}  // namespace ulvane::python
