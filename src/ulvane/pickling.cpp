#include "ulvane/pickling.h"

#include <structmember.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ulvane/archive_record.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/scattering/material/mdb_amorphous_material_h.h"
#include "ulvane/scattering/material/mdb_crystal_material_h.h"
#include "ulvane/scattering/mdb/database_path.h"
#include "ulvane/scattering/mdb/mdb_t.h"

namespace ulvane::python {

namespace {

namespace sz = core::serialization;

constexpr const char* common_module = "ulvane.core.common";
constexpr const char* type_key = "__ulvane_archive__";
constexpr const char* current_graph_key = "ulvane.archive_graph";

// A loaded part's record: the buffers it arrived in (its own bytes, then its blocks), held until
// the part goes, and its pieces in order.
struct loaded_record_t {
    std::vector<std::unique_ptr<Py_buffer>> buffers;
    record_pieces_t pieces;

    loaded_record_t() = default;
    loaded_record_t(const loaded_record_t&) = delete;
    loaded_record_t& operator=(const loaded_record_t&) = delete;
    ~loaded_record_t() {
        for (auto& buffer : buffers) PyBuffer_Release(buffer.get());
    }

    // The bytes of `object`'s buffer, held from now on; null with a Python error set.
    const Py_buffer* hold(PyObject* object) {
        auto buffer = std::make_unique<Py_buffer>();
        if (PyObject_GetBuffer(object, buffer.get(), PyBUF_SIMPLE) < 0) return nullptr;
        buffers.push_back(std::move(buffer));
        return buffers.back().get();
    }
};

// One archive that records go through in order: written when dumping, read when loading, both
// when copying.
class archive_graph_t {
public:
    enum class role_t { dumping, loading, copying };

    explicit archive_graph_t(role_t role) : m_role(role) {
        if (role != role_t::loading) {
            m_out.emplace(m_out_stream);
            m_out->set_block_sink(&m_writer);
        }
        if (role != role_t::dumping) m_in.emplace(m_in_stream);
    }

    role_t role() const { return m_role; }

    // The handle's record, written after those before it.
    written_record_t write(const archive_ops_t& ops, const void* handle) {
        ops.save(*m_out, handle);
        return m_writer.take();
    }

    // A new handle read from the next part's record, its pieces in order, which must hold it
    // exactly. After a failed read the archive's pointer table is incomplete: the graph reads
    // nothing more.
    void* read(const archive_ops_t& ops, record_pieces_t pieces) {
        if (m_broken) throw std::runtime_error("pickled archive: an earlier part of this pickle failed to load");
        m_broken = true;
        m_reader.reset(std::move(pieces));
        m_in_stream.clear();
        std::unique_ptr<void, void (*)(void*)> handle(ops.load(*m_in), ops.destroy);
        const auto left = m_reader.remaining();
        if (left > 0)
            throw std::runtime_error("pickled archive part " + std::to_string(m_parts) + " has " +
                                     std::to_string(left) + " bytes after its record");
        m_broken = false;
        ++m_parts;
        return handle.release();
    }
    void* read(const archive_ops_t& ops, const written_record_t& record) { return read(ops, record.pieces()); }
    void* read(const archive_ops_t& ops, const loaded_record_t& record) { return read(ops, record.pieces); }

    // Parts written (dumping) or read (loading and copying).
    std::uint64_t m_parts = 0;
    // Picklers that have pickled this graph; only the first one's parts may continue it.
    unsigned m_reductions = 0;

private:
    role_t m_role;
    record_writer_t m_writer;
    std::ostream m_out_stream{&m_writer};
    record_reader_t m_reader;
    std::istream m_in_stream{&m_reader};
    std::optional<sz::output_archive_t> m_out;
    std::optional<sz::input_archive_t> m_in;
    bool m_broken = false;
};

using role_t = archive_graph_t::role_t;

struct graph_object_t {
    PyObject_HEAD archive_graph_t* graph;
    PyObject* weak_references;
};

// When dumping: the graph, the wrapper and its type's operations, the record not yet written.
// When loading: the graph, the part's position and its record.
struct part_object_t {
    PyObject_HEAD PyObject* graph;
    PyObject* wrapper;
    const archive_ops_t* ops;
    std::uint64_t index;
    loaded_record_t* bytes;
};

// A block of a written part, read only: the buffer of a pickle.PickleBuffer.
struct block_object_t {
    PyObject_HEAD record_block_t* block;
};

// What the type's dict holds under type_key: its operations and its module's loader.
struct type_archive_t {
    const archive_ops_t* ops;
    PyObject* loader;
};

// The graph and part types and their loaders, from ulvane.core.common; fetched on first use.
struct graph_imports_t {
    PyTypeObject* graph = nullptr;
    PyTypeObject* part = nullptr;
    PyTypeObject* block = nullptr;
    PyObject* graph_loader = nullptr;
    PyObject* part_loader = nullptr;
};
graph_imports_t imports;

int import_graph_types() {
    if (imports.part_loader) return 0;
    PyObject* module = PyImport_ImportModule(common_module);
    if (!module) return -1;
    graph_imports_t found;
    found.graph = reinterpret_cast<PyTypeObject*>(PyObject_GetAttrString(module, "archive_graph_obj"));
    found.part =
        found.graph ? reinterpret_cast<PyTypeObject*>(PyObject_GetAttrString(module, "archive_part_obj")) : nullptr;
    found.block =
        found.part ? reinterpret_cast<PyTypeObject*>(PyObject_GetAttrString(module, "archive_block_obj")) : nullptr;
    found.graph_loader = found.block ? PyObject_GetAttrString(module, "_graph") : nullptr;
    found.part_loader = found.graph_loader ? PyObject_GetAttrString(module, "_part") : nullptr;
    Py_DECREF(module);
    if (!found.part_loader) {
        Py_XDECREF(found.graph);
        Py_XDECREF(found.part);
        Py_XDECREF(found.block);
        Py_XDECREF(found.graph_loader);
        return -1;
    }
    imports = found;
    return 0;
}

archive_graph_t* graph_of(PyObject* graph) { return reinterpret_cast<graph_object_t*>(graph)->graph; }
part_object_t* part_of(PyObject* part) { return reinterpret_cast<part_object_t*>(part); }

PyObject* new_graph(role_t role) {
    if (import_graph_types() < 0) return nullptr;
    PyObject* graph = imports.graph->tp_alloc(imports.graph, 0);
    if (!graph) return nullptr;
    return guarded(
        [&]() -> PyObject* {
            reinterpret_cast<graph_object_t*>(graph)->graph = new archive_graph_t(role);
            return graph;
        },
        nullptr);
}

// The graph that the wrappers pickled on this thread continue while pickle holds it, or a new one.
// A weak reference in the thread's state dict: the graph lives as long as a pickler's memo holds it.
// `fresh` always makes a new one.
PyObject* current_dumping_graph(bool fresh) {
    PyObject* dict = PyThreadState_GetDict();
    if (!dict) return PyErr_Format(PyExc_RuntimeError, "no thread state dict to keep the pickled archive in");
    PyObject* reference = nullptr;
    if (!fresh && PyDict_GetItemStringRef(dict, current_graph_key, &reference) < 0) return nullptr;
    PyObject* graph = nullptr;
    if (reference && !fresh) {
        const int alive = PyWeakref_GetRef(reference, &graph);
        Py_DECREF(reference);
        if (alive < 0) return nullptr;
        if (graph && graph_of(graph)->m_reductions <= 1) return graph;
        Py_CLEAR(graph);
    }
    graph = new_graph(role_t::dumping);
    PyObject* weak = graph ? PyWeakref_NewRef(graph, nullptr) : nullptr;
    const int stored = weak ? PyDict_SetItemString(dict, current_graph_key, weak) : -1;
    Py_XDECREF(weak);
    if (stored < 0) Py_CLEAR(graph);
    return graph;
}

const type_archive_t* archive_of(PyObject* type) {
    PyObject* capsule = PyObject_GetAttrString(type, type_key);
    if (!capsule) {
        PyErr_Clear();
        PyErr_Format(PyExc_TypeError, "%R does not load from an archive", type);
        return nullptr;
    }
    auto* found = static_cast<const type_archive_t*>(PyCapsule_GetPointer(capsule, type_key));
    Py_DECREF(capsule);
    return found;
}

// A new instance of `type` (a wrapper type or a subclass) owning `handle`; the handle is
// destroyed on failure.
PyObject* new_instance(PyTypeObject* type, const archive_ops_t& ops, void* handle) {
    PyObject* empty = PyTuple_New(0);
    PyObject* self = empty ? type->tp_new(type, empty, nullptr) : nullptr;
    Py_XDECREF(empty);
    if (!self) {
        ops.destroy(handle);
        return nullptr;
    }
    reinterpret_cast<wrapper_object_t*>(self)->handle = handle;
    return self;
}

// __reduce__ of a wrapper: its module's loader, the type, the graph and the part to be written.
PyObject* reduce(PyObject* self, PyObject*) {
    const type_archive_t* archive = archive_of(reinterpret_cast<PyObject*>(Py_TYPE(self)));
    if (!archive) return nullptr;
    if (!reinterpret_cast<wrapper_object_t*>(self)->handle) return raise_no_handle(self);
    if (import_graph_types() < 0) return nullptr;
    PyObject* graph = current_dumping_graph(false);
    if (!graph) return nullptr;
    PyObject* part = imports.part->tp_alloc(imports.part, 0);
    if (!part) {
        Py_DECREF(graph);
        return nullptr;
    }
    part_of(part)->graph = graph;
    part_of(part)->wrapper = Py_NewRef(self);
    part_of(part)->ops = archive->ops;
    PyObject* result = Py_BuildValue("(O(OON))", archive->loader, Py_TYPE(self), graph, part);
    return result;
}

PyObject* copy(PyObject* self, PyObject*) {
    const type_archive_t* archive = archive_of(reinterpret_cast<PyObject*>(Py_TYPE(self)));
    if (!archive) return nullptr;
    const void* handle = reinterpret_cast<wrapper_object_t*>(self)->handle;
    if (!handle) return raise_no_handle(self);
    void* copied = guarded([&] { return archive->ops->copy(handle); }, nullptr);
    return copied ? new_instance(Py_TYPE(self), *archive->ops, copied) : nullptr;
}

// The copying graph of one deepcopy call, kept in its memo under the id of the graph type, which
// deepcopy itself never memoises (a type is its own copy).
PyObject* copying_graph(PyObject* memo) {
    if (!PyDict_Check(memo)) return PyErr_Format(PyExc_TypeError, "__deepcopy__ memo must be a dict, not %T", memo);
    PyObject* key = PyLong_FromVoidPtr(imports.graph);
    if (!key) return nullptr;
    PyObject* graph = nullptr;
    if (PyDict_GetItemRef(memo, key, &graph) == 0) {
        graph = new_graph(role_t::copying);
        if (graph && PyDict_SetItem(memo, key, graph) < 0) Py_CLEAR(graph);
    }
    Py_DECREF(key);
    if (graph && !PyObject_TypeCheck(graph, imports.graph)) {
        PyErr_SetString(PyExc_TypeError, "__deepcopy__ memo holds something else under the archive graph's key");
        Py_CLEAR(graph);
    }
    return graph;
}

PyObject* deepcopy(PyObject* self, PyObject* memo) {
    const type_archive_t* archive = archive_of(reinterpret_cast<PyObject*>(Py_TYPE(self)));
    if (!archive) return nullptr;
    const void* handle = reinterpret_cast<wrapper_object_t*>(self)->handle;
    if (!handle) return raise_no_handle(self);
    if (import_graph_types() < 0) return nullptr;
    PyObject* graph = copying_graph(memo);
    if (!graph) return nullptr;
    void* copied = guarded(
        [&] {
            archive_graph_t& g = *graph_of(graph);
            return g.read(*archive->ops, g.write(*archive->ops, handle));
        },
        nullptr);
    Py_DECREF(graph);
    return copied ? new_instance(Py_TYPE(self), *archive->ops, copied) : nullptr;
}

PyMethodDef wrapper_methods[] = {
    {"__reduce__", reduce, METH_NOARGS, "Pickles the handle through the library's archive."},
    {"__copy__", copy, METH_NOARGS, "A wrapper of a handle that shares this one's implementation."},
    {"__deepcopy__", deepcopy, METH_O, "A wrapper of an object graph of its own, copied through the archive."},
    {nullptr, nullptr, 0, nullptr}};

// _from_archive(type, graph, part): the wrapper that a pickled part loads into.
PyObject* from_archive(PyObject*, PyObject* const* args, Py_ssize_t count) {
    if (count != 3) return PyErr_Format(PyExc_TypeError, "_from_archive() takes 3 arguments (%zd given)", count);
    if (import_graph_types() < 0) return nullptr;
    PyObject *type = args[0], *graph = args[1], *part = args[2];
    if (!PyType_Check(type)) return PyErr_Format(PyExc_TypeError, "_from_archive() expects a type, not %T", type);
    if (!PyObject_TypeCheck(graph, imports.graph) || !PyObject_TypeCheck(part, imports.part) || !part_of(part)->bytes)
        return PyErr_Format(PyExc_TypeError, "_from_archive() expects an archive graph and a loaded part, not %T, %T",
                            graph, part);
    const type_archive_t* archive = archive_of(type);
    if (!archive) return nullptr;
    archive_graph_t& g = *graph_of(part_of(part)->graph);
    if (g.role() != role_t::loading)
        return PyErr_Format(PyExc_ValueError, "pickled archive part of a graph not loading");
    if (part_of(part)->index != g.m_parts)
        return PyErr_Format(PyExc_ValueError, "pickled archive part %llu out of order: part %llu is next",
                            static_cast<unsigned long long>(part_of(part)->index),
                            static_cast<unsigned long long>(g.m_parts));
    void* handle = guarded([&] { return g.read(*archive->ops, *part_of(part)->bytes); }, nullptr);
    return handle ? new_instance(reinterpret_cast<PyTypeObject*>(type), *archive->ops, handle) : nullptr;
}

PyMethodDef loader_definition = {"_from_archive", reinterpret_cast<PyCFunction>(reinterpret_cast<void*>(from_archive)),
                                 METH_FASTCALL, "_from_archive(type, graph, part)\n\nLoads a pickled wrapper."};

void free_type_archive(PyObject* capsule) {
    auto* archive = static_cast<type_archive_t*>(PyCapsule_GetPointer(capsule, type_key));
    Py_XDECREF(archive->loader);
    delete archive;
}

// The module's loader, made on its first wrapper type.
PyObject* module_loader(PyObject* module) {
    PyObject* loader = nullptr;
    if (PyObject_GetOptionalAttrString(module, loader_definition.ml_name, &loader) != 0) return loader;
    PyObject* name = PyModule_GetNameObject(module);
    loader = name ? PyCFunction_NewEx(&loader_definition, nullptr, name) : nullptr;
    Py_XDECREF(name);
    if (!loader || PyModule_AddObjectRef(module, loader_definition.ml_name, loader) < 0) Py_CLEAR(loader);
    return loader;
}

// --- The graph and part types, created in ulvane.core.common.

void graph_dealloc(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    PyObject_ClearWeakRefs(self);
    delete graph_of(self);
    type->tp_free(self);
    Py_DECREF(type);
}

PyObject* graph_reduce(PyObject* self, PyObject*) {
    ++graph_of(self)->m_reductions;
    return Py_BuildValue("(O())", imports.graph_loader);
}

void part_dealloc(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    Py_XDECREF(part_of(self)->graph);
    Py_XDECREF(part_of(self)->wrapper);
    delete part_of(self)->bytes;
    type->tp_free(self);
    Py_DECREF(type);
}

void block_dealloc(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    delete reinterpret_cast<block_object_t*>(self)->block;
    type->tp_free(self);
    Py_DECREF(type);
}

int block_getbuffer(PyObject* self, Py_buffer* view, int flags) {
    const std::span<const char> bytes = reinterpret_cast<block_object_t*>(self)->block->bytes;
    return PyBuffer_FillInfo(view, self, const_cast<char*>(bytes.data()), static_cast<Py_ssize_t>(bytes.size()), 1,
                             flags);
}

// The bytes of the pieces, one after another.
PyObject* bytes_of(const record_pieces_t& pieces) {
    Py_ssize_t size = 0;
    for (const auto& piece : pieces) size += static_cast<Py_ssize_t>(piece.size());
    PyObject* bytes = PyBytes_FromStringAndSize(nullptr, size);
    if (!bytes) return nullptr;
    char* out = PyBytes_AS_STRING(bytes);
    for (const auto& piece : pieces) out = std::copy(piece.begin(), piece.end(), out);
    return bytes;
}

// ((offset, PickleBuffer), ...) of the blocks, which keep their owners.
PyObject* picklebuffers_of(std::vector<record_block_t> blocks) {
    PyObject* tuple = PyTuple_New(static_cast<Py_ssize_t>(blocks.size()));
    for (Py_ssize_t i = 0; tuple && i < PyTuple_GET_SIZE(tuple); ++i) {
        const auto offset = static_cast<Py_ssize_t>(blocks[i].offset);
        PyObject* block = imports.block->tp_alloc(imports.block, 0);
        if (block) reinterpret_cast<block_object_t*>(block)->block = new record_block_t(std::move(blocks[i]));
        PyObject* buffer = block ? PyPickleBuffer_FromObject(block) : nullptr;
        Py_XDECREF(block);
        PyObject* pair = buffer ? Py_BuildValue("(nN)", offset, buffer) : nullptr;
        if (!pair) Py_CLEAR(tuple);
        if (tuple) PyTuple_SET_ITEM(tuple, i, pair);
    }
    return tuple;
}

// The arguments of _part for a written record: its bytes with the blocks in their places, and
// their CRC-32. From protocol 5 on, the blocks go apart as pickle.PickleBuffer objects, which a
// buffer_callback can take out of band, the bytes holding the record's own.
PyObject* part_arguments(PyObject* graph, unsigned long long index, written_record_t record, bool apart) {
    std::uint32_t crc = 0;
    if (!crc32_of(record.pieces(), crc)) return nullptr;
    apart = apart && !record.blocks.empty();
    PyObject* bytes = bytes_of(apart ? record_pieces_t{std::span<const char>(record.bytes)} : record.pieces());
    if (!bytes) return nullptr;
    if (!apart) return Py_BuildValue("(OKNk)", graph, index, bytes, static_cast<unsigned long>(crc));
    PyObject* blocks = picklebuffers_of(std::move(record.blocks));
    if (!blocks) {
        Py_DECREF(bytes);
        return nullptr;
    }
    return Py_BuildValue("(OKNkN)", graph, index, bytes, static_cast<unsigned long>(crc), blocks);
}

// The part's record goes into the graph now that pickle has met it; into a new graph, which this
// pickle then carries, when another pickler may also have met the graph.
PyObject* part_reduce(PyObject* self, PyObject* protocol_object) {
    const long protocol = PyLong_AsLong(protocol_object);
    if (protocol == -1 && PyErr_Occurred()) return nullptr;
    part_object_t* part = part_of(self);
    if (!part->wrapper) return PyErr_Format(PyExc_TypeError, "a loaded archive part does not pickle again");
    PyObject* graph = Py_NewRef(part->graph);
    if (graph_of(graph)->m_reductions != 1) {
        Py_DECREF(graph);
        if (!(graph = current_dumping_graph(true))) return nullptr;
    }
    const void* handle = reinterpret_cast<wrapper_object_t*>(part->wrapper)->handle;
    PyObject* result = guarded(
        [&]() -> PyObject* {
            archive_graph_t& g = *graph_of(graph);
            written_record_t record = g.write(*part->ops, handle);
            const unsigned long long index = g.m_parts++;
            PyObject* arguments = part_arguments(graph, index, std::move(record), protocol >= 5);
            return arguments ? Py_BuildValue("(ON)", imports.part_loader, arguments) : nullptr;
        },
        nullptr);
    Py_DECREF(graph);
    return result;
}

PyMemberDef graph_members[] = {
    {"__weaklistoffset__", Py_T_PYSSIZET, offsetof(graph_object_t, weak_references), Py_READONLY, nullptr},
    {nullptr, 0, 0, 0, nullptr}};
PyMethodDef graph_methods[] = {{"__reduce__", graph_reduce, METH_NOARGS, nullptr}, {nullptr, nullptr, 0, nullptr}};
PyMethodDef part_methods[] = {{"__reduce_ex__", part_reduce, METH_O, nullptr}, {nullptr, nullptr, 0, nullptr}};

PyObject* load_graph(PyObject*, PyObject*) { return new_graph(role_t::loading); }

// The pieces of a loaded part's record: its bytes with each (offset, buffer) of `blocks` before
// the bytes from offset on, the offsets in order; false with a Python error set.
bool hold_pieces(unsigned long long index, PyObject* data, PyObject* blocks, loaded_record_t& record) {
    const Py_buffer* own = record.hold(data);
    if (!own) return false;
    const std::span<const char> bytes(static_cast<const char*>(own->buf), static_cast<std::size_t>(own->len));
    std::size_t done = 0;
    for (Py_ssize_t i = 0; blocks && i < PyTuple_GET_SIZE(blocks); ++i) {
        PyObject* pair = PyTuple_GET_ITEM(blocks, i);
        Py_ssize_t offset = -1;
        PyObject* buffer = nullptr;
        if (!PyTuple_Check(pair) || !PyArg_ParseTuple(pair, "nO", &offset, &buffer)) {
            PyErr_Format(PyExc_TypeError,
                         "pickled archive part %llu: block %zd is not an (offset, buffer) pair, but %R", index, i,
                         pair);
            return false;
        }
        if (offset < static_cast<Py_ssize_t>(done) || offset > own->len) {
            PyErr_Format(PyExc_ValueError,
                         "pickled archive part %llu: block %zd at offset %zd, not from %zu to the part's %zd bytes",
                         index, i, offset, done, own->len);
            return false;
        }
        const Py_buffer* block = record.hold(buffer);
        if (!block) return false;
        record.pieces.push_back(bytes.subspan(done, static_cast<std::size_t>(offset) - done));
        record.pieces.emplace_back(static_cast<const char*>(block->buf), static_cast<std::size_t>(block->len));
        done = static_cast<std::size_t>(offset);
    }
    record.pieces.push_back(bytes.subspan(done));
    return true;
}

// _part(graph, index, bytes, crc[, blocks]): a part checked against its CRC-32, read by the
// wrapper's loader. The bytes and the blocks' buffers may be any contiguous buffers; they are read
// where they are.
PyObject* load_part(PyObject*, PyObject* args) {
    PyObject* graph = nullptr;
    unsigned long long index = 0;
    PyObject* data = nullptr;
    unsigned long crc = 0;
    PyObject* blocks = nullptr;
    if (!PyArg_ParseTuple(args, "O!KOk|O!:_part", imports.graph, &graph, &index, &data, &crc, &PyTuple_Type, &blocks))
        return nullptr;
    if (graph_of(graph)->role() != role_t::loading)
        return PyErr_Format(PyExc_ValueError, "pickled archive part of a graph not loading");
    return guarded(
        [&]() -> PyObject* {
            auto record = std::make_unique<loaded_record_t>();
            std::uint32_t actual = 0;
            if (!hold_pieces(index, data, blocks, *record) || !crc32_of(record->pieces, actual)) return nullptr;
            if (actual != crc) {
                Py_ssize_t size = 0;
                for (const auto& piece : record->pieces) size += static_cast<Py_ssize_t>(piece.size());
                return PyErr_Format(PyExc_ValueError,
                                    "pickled archive part %llu damaged: CRC-32 0x%08lx of its %zd bytes, 0x%08lx "
                                    "recorded",
                                    index, static_cast<unsigned long>(actual), size, crc);
            }
            PyObject* part = imports.part->tp_alloc(imports.part, 0);
            if (!part) return nullptr;
            part_of(part)->graph = Py_NewRef(graph);
            part_of(part)->index = index;
            part_of(part)->bytes = record.release();
            return part;
        },
        nullptr);
}

PyMethodDef graph_loaders[] = {
    {"_graph", load_graph, METH_NOARGS, "_graph()\n\nA new archive graph for a pickle being loaded."},
    {"_part", load_part, METH_VARARGS, "_part(graph, index, bytes, crc[, blocks])\n\nA pickled archive part."},
    {nullptr, nullptr, 0, nullptr}};

PyTypeObject* add_type(PyObject* module, const char* name, int size, std::vector<PyType_Slot> slots) {
    slots.push_back({0, nullptr});
    PyType_Spec spec{name, size, 0, Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION, slots.data()};
    auto* type = reinterpret_cast<PyTypeObject*>(PyType_FromModuleAndSpec(module, &spec, nullptr));
    if (type && PyModule_AddType(module, type) < 0) Py_CLEAR(type);
    return type;
}

// The bytes of a file the library wrote.
std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file && !file.eof()) throw std::runtime_error("cannot read back the database file " + path.string());
    return bytes;
}

// A new private directory for database files.
std::filesystem::path make_temporary_directory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ulvane-database-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a directory for database files: " + pattern);
    return pattern;
}

// The database member of a database material of base class M, if `entity` is one.
template <class M>
const scattering::mdb::abc_mdbi_h* database_member(const scattering::material::abc_material_i* implementation) {
    const auto* material = dynamic_cast<const M*>(implementation);
    const scattering::mdb::abc_mdbi_h* database = nullptr;
    if (material)
        M::members::for_each([&](auto m) {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(material->*decltype(m)::pointer)>,
                                         scattering::mdb_t>)
                database = (material->*decltype(m)::pointer).get_shared().get();
        });
    return database;
}

// The names under which a database's record stores its files: its material path, then its
// elements file name.
std::pair<std::string, std::string> stored_names(const scattering::mdb::abc_mdbi_h& database) {
    std::ostringstream written;
    {
        sz::output_archive_t names(written);
        database.save(names, 0);
    }
    std::istringstream read(written.str());
    sz::input_archive_t names(read);
    std::pair<std::string, std::string> stored;
    sz::load_string(names, stored.first);
    sz::load_string(names, stored.second);
    return stored;
}

}  // namespace

void add_database_of(const scattering::material_t* material,
                     std::vector<const scattering::mdb::abc_mdbi_h*>& databases) {
    using scattering::material_t;
    if (!material) return;
    const scattering::material::abc_material_i* entity = material->get_shared().get();
    namespace m = scattering::material;
    const scattering::mdb::abc_mdbi_h* found = nullptr;
    for (const auto* candidate :
         {database_member<m::abc_mdb_amorphous_material_h<material_t, core::parameter_t>>(entity),
          database_member<m::abc_mdb_amorphous_material_h<material_t, core::functor_t<double>>>(entity),
          database_member<m::abc_mdb_crystal_material_h<material_t, core::parameter_t>>(entity),
          database_member<m::abc_mdb_crystal_material_h<material_t, core::functor_t<double>>>(entity)})
        found = found ? found : candidate;
    if (found && std::find(databases.begin(), databases.end(), found) == databases.end()) databases.push_back(found);
}

void save_database_files(sz::output_archive_t& ar, const std::vector<const scattering::mdb::abc_mdbi_h*>& databases) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto* database : databases) {
        const auto [material_path, elements_file] = stored_names(*database);
        const std::filesystem::path scratch = make_temporary_directory();
        const auto add = [&](const std::string& name,
                             void (scattering::mdb::abc_mdbi_h::*write)(const std::string&) const) {
            const std::filesystem::path path = scratch / "file";
            (database->*write)(path.string());
            files.emplace_back(name, file_bytes(path));
        };
        try {
            if (!elements_file.empty()) add(elements_file, &scattering::mdb::abc_mdbi_h::save_elements_database);
            if (!material_path.empty() && !std::filesystem::path(material_path).is_absolute())
                add(material_path, &scattering::mdb::abc_mdbi_h::save_material_database);
        } catch (...) {
            std::filesystem::remove_all(scratch);
            throw;
        }
        std::filesystem::remove_all(scratch);
    }
    sz::save_value(ar, static_cast<std::uint32_t>(files.size()));
    for (const auto& [name, bytes] : files) {
        sz::save_string(ar, name);
        sz::save_string(ar, bytes);
    }
}

database_files_t::database_files_t(sz::input_archive_t& ar) : m_ar(ar) {
    const auto count = sz::load_value<std::uint32_t>(ar);
    if (count == 0) return;
    m_directory = make_temporary_directory();
    try {
        for (std::uint32_t i = 0; i < count; ++i) {
            std::string name, bytes;
            sz::load_string(ar, name);
            sz::load_string(ar, bytes);
            // Refuses a name that is absolute or leaves the directory.
            const std::filesystem::path path = scattering::mdb::path_inside(m_directory.string(), name);
            std::filesystem::create_directories(path.parent_path());
            std::ofstream file(path, std::ios::binary);
            file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            if (!file) throw std::runtime_error("cannot write the database file " + path.string());
        }
    } catch (...) {
        std::filesystem::remove_all(m_directory);
        throw;
    }
    m_ar.set_directory(m_directory.string());
}

database_files_t::~database_files_t() {
    if (m_directory.empty()) return;
    m_ar.set_directory({});
    std::error_code ignored;
    std::filesystem::remove_all(m_directory, ignored);
}

int add_pickling(PyObject* module, PyTypeObject* type, const archive_ops_t& ops) {
    PyObject* loader = module_loader(module);
    if (!loader) return -1;
    auto* archive = new type_archive_t{&ops, loader};
    PyObject* capsule = PyCapsule_New(archive, type_key, free_type_archive);
    if (!capsule) {
        Py_DECREF(loader);
        delete archive;
        return -1;
    }
    PyObject* dict = PyType_GetDict(type);
    int status = dict ? PyDict_SetItemString(dict, type_key, capsule) : -1;
    Py_DECREF(capsule);
    for (PyMethodDef* def = wrapper_methods; status == 0 && def->ml_name; ++def) {
        PyObject* method = PyDescr_NewMethod(type, def);
        status = method ? PyDict_SetItemString(dict, def->ml_name, method) : -1;
        Py_XDECREF(method);
    }
    Py_XDECREF(dict);
    if (status == 0) PyType_Modified(type);
    return status;
}

int init_archive_graph(PyObject* module) {
    imports.graph = add_type(module, "ulvane.core.common.archive_graph_obj", sizeof(graph_object_t),
                             {{Py_tp_doc, const_cast<char*>("The archive that the wrappers of one pickle share.")},
                              {Py_tp_dealloc, reinterpret_cast<void*>(graph_dealloc)},
                              {Py_tp_members, graph_members},
                              {Py_tp_methods, graph_methods}});
    if (!imports.graph) return -1;
    imports.part = add_type(module, "ulvane.core.common.archive_part_obj", sizeof(part_object_t),
                            {{Py_tp_doc, const_cast<char*>("One wrapper's record in a pickled archive.")},
                             {Py_tp_dealloc, reinterpret_cast<void*>(part_dealloc)},
                             {Py_tp_methods, part_methods}});
    if (!imports.part) return -1;
    imports.block = add_type(module, "ulvane.core.common.archive_block_obj", sizeof(block_object_t),
                             {{Py_tp_doc, const_cast<char*>("A run of an archive part's bytes, read only.")},
                              {Py_tp_dealloc, reinterpret_cast<void*>(block_dealloc)},
                              {Py_bf_getbuffer, reinterpret_cast<void*>(block_getbuffer)}});
    if (!imports.block || PyModule_AddFunctions(module, graph_loaders) < 0) return -1;
    imports.graph_loader = PyObject_GetAttrString(module, "_graph");
    imports.part_loader = imports.graph_loader ? PyObject_GetAttrString(module, "_part") : nullptr;
    return imports.part_loader ? 0 : -1;
}

}  // namespace ulvane::python
