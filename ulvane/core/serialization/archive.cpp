/*
 * Keeps the tables and checks behind the binary archives, where saving and loading must mirror
 * each other call by call. A class version or a shared object is written in full once, and later
 * uses rely on what the archive remembers: versions by type hash, pointers by id, with the top bit
 * marking a first occurrence. While loading, counts, flag bytes, pointer types and nesting depth
 * are checked before anything is built on them, and a mismatch throws.
 */
#include "ulvane/core/serialization/archive.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

namespace ulvane::core::serialization {

std::uint32_t output_archive_t::class_version(std::size_t hash, std::uint32_t registered_default) {
    const std::uint32_t version = registered_version(hash, registered_default);
    if (m_versioned.insert(hash).second) save_value(*this, version);
    return version;
}

std::uint32_t output_archive_t::register_elements(std::shared_ptr<const void> elements, std::uint64_t size,
                                                  std::uint64_t rows, std::uint64_t cols) {
    // Six elements at one address saved as 2 x 3 and as 3 x 2 make two keys, hence two ids.
    const elements_key_t key{reinterpret_cast<std::uintptr_t>(elements.get()), size, rows, cols};
    if (const auto found = m_elements.find(key); found != m_elements.end()) return found->second.first;
    // The next id of cereal's count, through an address of its own that cereal keeps alive.
    const std::uint32_t id = registerSharedPointer(std::make_shared<const char>());
    // The id is stored without its top bit, so a first call may answer 0x80000005 and each repeat
    // 5.
    m_elements.emplace(key, std::pair{id & ~first_occurrence_bit, std::move(elements)});
    return id;
}

input_archive_t::input_archive_t(std::istream& stream) : cereal::BinaryInputArchive(stream), m_stream(stream) {}

// The hash itself is not in the archive, so first calls must come in the order in which the writer
// made them.
std::uint32_t input_archive_t::class_version(std::size_t hash) {
    auto it = m_versions.find(hash);
    if (it != m_versions.end()) return it->second;
    const auto version = load_value<std::uint32_t>(*this);
    m_versions.emplace(hash, version);
    return version;
}

void input_archive_t::record_pointer(std::uint32_t id, std::shared_ptr<void> pointer, const std::type_info& type) {
    // Cereal drops the top bit of the id too, so both tables share one key.
    registerSharedPointer(id, std::move(pointer));
    m_pointer_types.insert_or_assign(id & ~first_occurrence_bit, &type);
}

std::shared_ptr<void> input_archive_t::recorded_pointer(std::uint32_t id, const std::type_info& type) {
    auto pointer = getSharedPointer(id);  // cereal's error for an id never recorded
    // Cereal answers id 0 with a null pointer, which has no type to check.
    if (!pointer) return pointer;
    const auto recorded = m_pointer_types.find(id);
    const std::type_info* loaded_as = recorded == m_pointer_types.end() ? nullptr : recorded->second;
    // The match is exact, as callers cast from void without a check: a base or derived type is
    // refused as well.
    if (!loaded_as || *loaded_as != type)
        throw std::runtime_error("archive pointer id " + std::to_string(id) + " was loaded as " +
                                 (loaded_as ? readable_type_name(*loaded_as) : std::string("an unknown type")) +
                                 ", not as " + readable_type_name(type));
    return pointer;
}

void input_archive_t::begin_fields(const void* object) {
    // Checked before the insert, because a guard whose constructor throws never runs its
    // destructor to remove the object.
    if (m_reading.size() >= max_record_nesting)
        throw std::runtime_error("serializing failed: records nested " + std::to_string(m_reading.size() + 1) +
                                 " deep, beyond the limit of " + std::to_string(max_record_nesting));
    m_reading.insert(object);
}

std::uint64_t input_archive_t::remaining_bytes() {
    const auto here = m_stream.tellg();
    if (here < 0) return std::numeric_limits<std::uint64_t>::max();
    m_stream.seekg(0, std::ios::end);
    const auto end = m_stream.tellg();
    m_stream.seekg(here);
    // A failed seek or tellg gives -1, which also lands here as an unknown length.
    if (end < here) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(end - here);
}

std::uint64_t load_count(input_archive_t& ar, std::uint64_t min_element_bytes) {
    const auto count = load_value<std::uint64_t>(ar);
    const auto remaining = ar.remaining_bytes();
    // Dividing avoids the overflow of count x size: with 20 bytes left and 8 per element, 2 pass
    // and 3 are refused.
    if (min_element_bytes > 0 && count > remaining / min_element_bytes)
        throw std::runtime_error("archive count " + std::to_string(count) + " exceeds what the remaining " +
                                 std::to_string(remaining) + " bytes can hold");
    return count;
}

std::uint64_t elements_ahead(input_archive_t& ar, std::uint64_t count, std::uint64_t element_bytes) {
    // For 8-byte elements the share is 8192: a count of 10000 gives 8192 on a pipe but 10000 on a
    // seekable file.
    const std::uint64_t share =
        std::max<std::uint64_t>(read_ahead_bytes / std::max<std::uint64_t>(element_bytes, 1), 1);
    if (count <= share) return count;
    return ar.remaining_bytes() == std::numeric_limits<std::uint64_t>::max() ? share : count;
}

void check_flag_bytes(const void* bytes, std::size_t count) {
    const auto* flags = static_cast<const unsigned char*>(bytes);
    for (std::size_t i = 0; i < count; ++i)
        if (flags[i] > 1)
            throw std::runtime_error("archive flag byte " + std::to_string(flags[i]) + " is neither 0 nor 1");
}

void save_string(output_archive_t& ar, const std::string& text) {
    save_value(ar, static_cast<std::uint64_t>(text.size()));
    ar.saveBinary(text.data(), text.size());
}

// The text is replaced only once all bytes are read, so a throw leaves it as it was.
void load_string(input_archive_t& ar, std::string& text) {
    std::string read;
    load_raw_sequence(ar, load_count(ar, 1), read);
    text = std::move(read);
}

std::uint32_t registered_version(std::size_t hash, std::uint32_t fallback) {
    return cereal::detail::StaticObject<cereal::detail::Versions>::getInstance().find(hash, fallback);
}

// The first version stored for a hash stays: registering 3 after 2 still leaves 2.
void register_class_version(std::size_t hash, std::uint32_t version) { registered_version(hash, version); }

void save_shared_value(output_archive_t& ar, const std::shared_ptr<double>& cell) {
    const std::uint32_t id = ar.registerSharedPointer(cell);
    save_value(ar, id);
    // Variables sharing a cell write its value once; the later ones write just the 4-byte id.
    if (id & first_occurrence_bit) save_value(ar, *cell);
}

void load_shared_value(input_archive_t& ar, std::shared_ptr<double>& cell) {
    const auto id = load_value<std::uint32_t>(ar);
    if (!(id & first_occurrence_bit)) {
        // A variable always has a cell: id 0 only comes from a damaged archive.
        if (id == 0) throw std::runtime_error("archive value cell id 0: a variable without a value cell");
        cell = std::static_pointer_cast<double>(ar.recorded_pointer(id, typeid(double)));
        return;
    }
    // The cell is recorded and handed over only after its value has been read.
    auto fresh = std::make_shared<double>(0.0);
    load_value(ar, *fresh);
    ar.record_pointer(id, fresh, typeid(double));
    cell = std::move(fresh);
}

std::string readable_type_name(const std::type_info& type) {
    int status = 0;
    // The demangled name is allocated with malloc, hence std::free; on failure the raw name
    // serves.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(type.name());
}

}  // namespace ulvane::core::serialization
