#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <cereal/archives/binary.hpp>

#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/core/serialization/class_versions.h"

static_assert(std::endian::native == std::endian::little, "archives are written as in-memory little-endian bytes");

namespace ulvane::core::serialization {

// Runs of raw bytes at least this long go to an output archive's block sink, when it has one;
// shorter ones cost less to copy than a buffer of their own.
inline constexpr std::size_t min_block_bytes = std::size_t{1} << 16;

// Where an output archive puts long runs of raw bytes instead of its stream, without copying
// them: a pickle hands them to pickle as buffers of their own. Each run keeps its place among the
// bytes of the stream.
class abc_block_sink_i {
public:
    virtual ~abc_block_sink_i() = default;
    // The archive's next `bytes` bytes, at `data`, which stay there as long as `owner` lives.
    virtual void add_block(std::shared_ptr<const void> owner, const void* data, std::size_t bytes) = 0;
};

// Binary output archive: cereal's byte stream and pointer table, plus the per-archive set of
// classes whose version has been written (one table for static and run-time type hashes).
class output_archive_t : public cereal::BinaryOutputArchive {
public:
    explicit output_archive_t(std::ostream& stream) : cereal::BinaryOutputArchive(stream) {}

    // The sink of save_block's long runs (none: they go into the stream); it outlives the archive.
    void set_block_sink(abc_block_sink_i* sink) { m_blocks = sink; }

    // Writes `bytes` raw bytes at `data`: to the block sink when there is one and they are at
    // least min_block_bytes long, with the owner that `make_owner()` returns, else into the stream.
    template <class MakeOwner>
    void save_block(const void* data, std::size_t bytes, MakeOwner make_owner) {
        if (m_blocks && bytes >= min_block_bytes)
            m_blocks->add_block(make_owner(), data, bytes);
        else
            saveBinary(data, bytes);
    }

    // Writes the class version of the class with this hash at its first occurrence;
    // returns the version either way.
    std::uint32_t class_version(std::size_t type_hash, std::uint32_t registered_default);

    // The pointer id of an array's elements (`elements` pointing at the first): as cereal's, with
    // the top bit the first time, but given to the elements' address, count and shape together,
    // so that arrays sharing storage with another size or shape are told apart. The elements stay
    // alive as long as the archive, so that no later array takes their address.
    std::uint32_t register_elements(std::shared_ptr<const void> elements, std::uint64_t size, std::uint64_t rows,
                                    std::uint64_t cols);

private:
    struct elements_key_t {
        std::uintptr_t address;
        std::uint64_t size, rows, cols;
        auto operator<=>(const elements_key_t&) const = default;
    };

    abc_block_sink_i* m_blocks = nullptr;
    std::unordered_set<std::size_t> m_versioned;
    std::map<elements_key_t, std::pair<std::uint32_t, std::shared_ptr<const void>>> m_elements;
};

// Binary input archive with the system's two pieces of context: the directory of the file
// being read, and an optional Python object that every loaded handle attaches.
class input_archive_t : public cereal::BinaryInputArchive {
public:
    explicit input_archive_t(std::istream& stream);

    std::uint32_t class_version(std::size_t type_hash);

    const std::string& directory() const { return m_directory; }
    void set_directory(std::string directory) { m_directory = std::move(directory); }
    PyObject* py_object() const { return m_py_object; }
    void set_py_object(PyObject* object) { m_py_object = object; }

    // Pointer table with the pointee's type recorded, so that an id is never handed out as a
    // pointer of another type than the one it was loaded as.
    void record_pointer(std::uint32_t id, std::shared_ptr<void> pointer, const std::type_info& type);
    std::shared_ptr<void> recorded_pointer(std::uint32_t id, const std::type_info& type);

    // Bytes left in the stream, or SIZE_MAX when the stream cannot tell.
    std::uint64_t remaining_bytes();

    // Objects whose own fields are being read; an entity that refers back to one of them would
    // close a cycle of owners, which no entity graph has and which would never be freed. They are
    // as many as the records nested around the one being read: beyond max_record_nesting the
    // read is refused.
    void begin_fields(const void* object);
    void end_fields(const void* object) { m_reading.erase(object); }
    bool fields_being_read(const void* object) const { return m_reading.contains(object); }

    // Marks an object's fields as being read for the guard's lifetime, also when the read throws.
    class fields_guard {
    public:
        fields_guard(input_archive_t& ar, const void* object) : m_ar(ar), m_object(object) { ar.begin_fields(object); }
        ~fields_guard() { m_ar.end_fields(m_object); }
        fields_guard(const fields_guard&) = delete;
        fields_guard& operator=(const fields_guard&) = delete;

    private:
        input_archive_t& m_ar;
        const void* m_object;
    };

private:
    std::istream& m_stream;
    std::unordered_map<std::size_t, std::uint32_t> m_versions;
    std::unordered_map<std::uint32_t, const std::type_info*> m_pointer_types;
    std::unordered_set<const void*> m_reading;
    std::string m_directory;
    PyObject* m_py_object = nullptr;
};

inline constexpr std::uint32_t first_occurrence_bit = 0x80000000u;

// The deepest nesting of records that an archive may hold. Each nested record is read by a nested
// call, and the walks over what it makes (visits, copies, saves) recurse as deep: at a few hundred
// bytes of stack a level, this many levels take about half of the usual 8 MiB stack, and an
// expression of 10^4 nodes still loads.
inline constexpr std::size_t max_record_nesting = 12000;

// Raw values: their in-memory little-endian bytes.
template <class T>
void save_value(output_archive_t& ar, const T& value) {
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
    ar.saveBinary(&value, sizeof(T));
}

// Refuses flag bytes other than 0 and 1: no bool may hold another value.
void check_flag_bytes(const void* bytes, std::size_t count);

template <class T>
void load_value(input_archive_t& ar, T& value) {
    static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
    if constexpr (std::is_same_v<T, bool>) {
        unsigned char byte = 0;
        ar.loadBinary(&byte, 1);
        check_flag_bytes(&byte, 1);
        value = byte != 0;
    } else {
        ar.loadBinary(&value, sizeof(T));
    }
}

template <class T>
T load_value(input_archive_t& ar) {
    T value{};
    load_value(ar, value);
    return value;
}

// A u64 count read from an archive, refused when the stream cannot hold that many elements
// of at least min_element_bytes each (a crafted count must not make us allocate). A stream that
// cannot tell its length (a pipe, a socket) cannot vouch for a count: the loads below then make
// the elements as their bytes arrive.
std::uint64_t load_count(input_archive_t& ar, std::uint64_t min_element_bytes);

// The memory that a load makes ready for elements of a count whose bytes have not arrived yet.
inline constexpr std::uint64_t read_ahead_bytes = std::uint64_t{1} << 16;

// How many elements of a count from load_count, each taking element_bytes of memory, may be made
// before their bytes arrive: all of them when they take at most read_ahead_bytes or the stream's
// length vouched for them, else read_ahead_bytes' worth (at least one).
std::uint64_t elements_ahead(input_archive_t& ar, std::uint64_t count, std::uint64_t element_bytes);

// Reads `count` elements of T into the storage that make(count) returns, load_run(first, n)
// reading n elements into first: every list of an archive loads so. The storage is made at once
// when elements_ahead allows all of them: a seekable stream allocates what its remaining length
// vouches for, count x sizeof(T) for a count of at most the remaining bytes over the fewest bytes
// of an element's record, which is up to 4 times the remaining bytes for an array of strings (a
// 32-byte string per 8-byte length). Else the storage is made once half of them have arrived:
// until then they are kept in runs, each at most as long as all before it, so that the memory made
// ready ahead of the bytes stays within read_ahead_bytes or what has arrived, and half the
// elements at most are moved once more.
template <class T, class Make, class LoadRun>
void load_in_runs(input_archive_t& ar, std::uint64_t count, Make make, LoadRun load_run) {
    std::vector<std::pair<std::unique_ptr<T[]>, std::uint64_t>> runs;
    std::uint64_t arrived = 0;
    const std::uint64_t half = count - count / 2;
    for (std::uint64_t run = elements_ahead(ar, count, sizeof(T)); run < count;
         run = std::min(arrived, half - arrived)) {
        const auto& [values, length] = runs.emplace_back(std::make_unique_for_overwrite<T[]>(run), run);
        load_run(values.get(), length);
        arrived += length;
        if (arrived >= half) break;
    }
    T* out = make(count);
    for (const auto& [values, length] : runs) out = std::move(values.get(), values.get() + length, out);
    load_run(out, count - arrived);
}

// Raw values of T, their bytes read straight into the storage.
template <class T, class Make>
void load_raw_elements(input_archive_t& ar, std::uint64_t count, Make make) {
    static_assert(std::is_arithmetic_v<T>);
    load_in_runs<T>(ar, count, make, [&ar](T* first, std::uint64_t n) { ar.loadBinary(first, n * sizeof(T)); });
}

// The same into a std::vector or std::string of arithmetic values, which it sizes.
template <class Contiguous>
void load_raw_sequence(input_archive_t& ar, std::uint64_t count, Contiguous& values) {
    load_raw_elements<typename Contiguous::value_type>(ar, count, [&](std::uint64_t n) {
        values.resize(n);
        return values.data();
    });
}

// Reads `count` records with load_item(ar, element) into a new vector.
template <class T, class LoadItem>
std::vector<T> load_each(input_archive_t& ar, std::uint64_t count, LoadItem load_item) {
    std::vector<T> loaded;
    load_in_runs<T>(
        ar, count,
        [&](std::uint64_t n) {
            loaded.resize(n);
            return loaded.data();
        },
        [&](T* first, std::uint64_t n) {
            for (std::uint64_t i = 0; i < n; ++i) load_item(ar, first[i]);
        });
    return loaded;
}

void save_string(output_archive_t& ar, const std::string& text);
void load_string(input_archive_t& ar, std::string& text);

// Version registered for a class (the Versions map, default taken and stored when absent).
std::uint32_t registered_version(std::size_t type_hash, std::uint32_t fallback);
void register_class_version(std::size_t type_hash, std::uint32_t version);

template <class T>
std::size_t type_hash() {
    return std::type_index(typeid(T)).hash_code();
}

// Class-version record of a statically known type: written (read) at its first occurrence only.
template <class T>
std::uint32_t save_class_version(output_archive_t& ar) {
    return ar.class_version(type_hash<T>(), class_version_of<T>::value);
}

template <class T>
std::uint32_t load_class_version(input_archive_t& ar) {
    return ar.class_version(type_hash<T>());
}

// A shared double cell (a variable's value): pointer id, then the value at first occurrence.
void save_shared_value(output_archive_t& ar, const std::shared_ptr<double>& cell);
void load_shared_value(input_archive_t& ar, std::shared_ptr<double>& cell);

// Readable platform name of a type, for messages.
std::string readable_type_name(const std::type_info& type);

}  // namespace ulvane::core::serialization
