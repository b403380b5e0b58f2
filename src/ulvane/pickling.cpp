#include "ulvane/pickling.h"

#include <cxxabi.h>
#include <structmember.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <istream>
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
#include "ulvane/core/serialization/crc32_copy.h"
#include "ulvane/scattering/material/mdb_amorphous_material_h.h"
#include "ulvane/scattering/material/mdb_crystal_material_h.h"
#include "ulvane/scattering/mdb/mdb_t.h"

namespace ulvane::python {

namespace {

namespace sz = core::serialization;

constexpr const char* common_module = "ulvane.core.common";
constexpr const char* dumping_graphs_key = "ulvane.archive_graphs";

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

    // The handle's record, written after those before it. After a failed write the archive's
    // tables of pointers and class versions name records that no part holds: the graph writes
    // nothing more.
    written_record_t write(const archive_ops_t& ops, const void* handle) {
        if (m_write_failed)
            throw std::runtime_error(
                "pickled archive: an earlier record of this pickle or deepcopy failed to be written");
        m_write_failed = true;
        ops.save(*m_out, handle);
        m_write_failed = false;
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
    // Picklers that have pickled this graph, and the strangers: those after the first that may
    // still hold it in their memo. Only the first one's parts continue the graph, met in its memo
    // while there are no strangers.
    unsigned m_reductions = 0;
    unsigned m_strangers = 0;
    // Strangers that a graph of their own stands for (graph_object_t::stranger_of): such a
    // stranger holds this graph as long as its own lives.
    unsigned m_represented = 0;

private:
    role_t m_role;
    record_writer_t m_writer;
    std::ostream m_out_stream{&m_writer};
    record_reader_t m_reader;
    std::istream m_in_stream{&m_reader};
    std::optional<sz::output_archive_t> m_out;
    std::optional<sz::input_archive_t> m_in;
    bool m_broken = false;
    bool m_write_failed = false;
};

using role_t = archive_graph_t::role_t;

struct graph_object_t {
    PyObject_HEAD archive_graph_t* graph;
    PyObject* weak_references;
    // The graph that this one was made for a stranger of, which it stands for.
    PyObject* stranger_of;
};

// When dumping: the graph, its count of reductions when the wrapper was reduced, the wrapper and
// its type's operations, the record not yet written. When loading: the graph, the part's
// position and its record.
struct part_object_t {
    PyObject_HEAD PyObject* graph;
    PyObject* wrapper;
    const archive_ops_t* ops;
    std::uint64_t index;
    loaded_record_t* bytes;
    unsigned reductions_at_reduce;
};

// A block of a written part, read only: the buffer of a pickle.PickleBuffer.
struct block_object_t {
    PyObject_HEAD record_block_t* block;
};

// A wrapper type given to add_pickling: its operations and its module's loader. Only these types
// and their subclasses pickle and load here; an attribute, which any class can copy, would not do.
struct type_archive_t {
    PyTypeObject* type;
    const archive_ops_t* ops;
    PyObject* loader;
};
// Those of this extension module, which links its own copy of this file; a deque, so that an
// entry stays put while a call uses it.
std::deque<type_archive_t> wrapper_types;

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

// The dumping graphs of this thread, innermost last: weak references in a list in the thread's
// state dict. A graph lives as long as a pickler's memo (or a part) holds it.
PyObject* dumping_graphs() {
    PyObject* dict = PyThreadState_GetDict();
    if (!dict) return PyErr_Format(PyExc_RuntimeError, "no thread state dict to keep the pickled archive in");
    PyObject* graphs = nullptr;
    if (PyDict_GetItemStringRef(dict, dumping_graphs_key, &graphs) != 0) return graphs;
    graphs = PyList_New(0);
    if (graphs && PyDict_SetItemString(dict, dumping_graphs_key, graphs) < 0) Py_CLEAR(graphs);
    return graphs;
}

// A new dumping graph, innermost of this thread's from now on.
PyObject* push_dumping_graph() {
    PyObject* graphs = dumping_graphs();
    PyObject* graph = graphs ? new_graph(role_t::dumping) : nullptr;
    PyObject* weak = graph ? PyWeakref_NewRef(graph, nullptr) : nullptr;
    if (!weak || PyList_Append(graphs, weak) < 0) Py_CLEAR(graph);
    Py_XDECREF(weak);
    Py_XDECREF(graphs);
    return graph;
}

// The graph that a wrapper pickled on this thread continues: the innermost one still alive, or a
// new one.
PyObject* current_dumping_graph() {
    PyObject* graphs = dumping_graphs();
    if (!graphs) return nullptr;
    PyObject* graph = nullptr;
    for (Py_ssize_t last = PyList_GET_SIZE(graphs) - 1; !graph && last >= 0; --last)
        if (PyWeakref_GetRef(PyList_GET_ITEM(graphs, last), &graph) < 0 ||
            (!graph && PyList_SetSlice(graphs, last, last + 1, nullptr) < 0)) {
            Py_DECREF(graphs);
            return nullptr;
        }
    Py_DECREF(graphs);
    return graph ? graph : push_dumping_graph();
}

// The entry of the wrapper type that `type` is or derives from, or null.
const type_archive_t* archive_of(PyTypeObject* type) {
    for (const type_archive_t& archive : wrapper_types)
        if (PyType_IsSubtype(type, archive.type)) return &archive;
    return nullptr;
}

const type_archive_t* archive_of_instance(PyObject* self) {
    const type_archive_t* archive = archive_of(Py_TYPE(self));
    if (!archive) PyErr_Format(PyExc_TypeError, "%T is no wrapper type that pickles here", self);
    return archive;
}

// A new instance of `type` (the archive's wrapper type or a subclass) owning `handle`, made as
// copyreg does, by `type.__new__(type)`; the handle is destroyed on failure.
PyObject* new_instance(PyTypeObject* type, const type_archive_t& archive, void* handle) {
    std::unique_ptr<void, void (*)(void*)> owned(handle, archive.ops->destroy);
    PyObject* empty = PyTuple_New(0);
    PyObject* self = empty ? type->tp_new(type, empty, nullptr) : nullptr;
    Py_XDECREF(empty);
    if (!self) return nullptr;
    if (!PyObject_TypeCheck(self, type)) {
        PyErr_Format(PyExc_TypeError, "%N.__new__ gave a %T object, not an instance of %N", type, self, type);
        Py_DECREF(self);
        return nullptr;
    }
    auto* object = reinterpret_cast<wrapper_object_t*>(self);
    // One that `__new__` gave with a handle (a live instance) lets it go last, as `reset` does; an
    // operation under way on that instance holds a handle of its own.
    const std::unique_ptr<void, void (*)(void*)> previous(object->handle, archive.ops->destroy);
    object->handle = owned.release();
    return self;
}

// A handle of its own sharing that of `self`, for an operation that lets Python code run while it
// uses it (a write in turn, or `__getstate__` before it); null with the Python error set.
std::unique_ptr<void, void (*)(void*)> held_handle(PyObject* self, const archive_ops_t& ops) {
    const void* handle = reinterpret_cast<wrapper_object_t*>(self)->handle;
    void* copied = handle ? guarded([&] { return ops.copy(handle); }, nullptr) : raise_no_handle(self);
    return {copied, ops.destroy};
}

// What travels beside the handle: None for an instance of the wrapper type itself, else what
// `__getstate__` gives (by default the instance dict and the slots set, or None).
PyObject* state_of(PyObject* self, const type_archive_t& archive) {
    if (Py_TYPE(self) == archive.type) return Py_NewRef(Py_None);
    return PyObject_CallMethod(self, "__getstate__", nullptr);
}

// Gives a copy its state as copy.copy does: through its __setstate__, else into its dict and,
// from a (dict, slots) pair, its slots; 0, or -1 with an error set.
int set_state(PyObject* target, PyObject* state) {
    PyObject* setter = nullptr;
    if (PyObject_GetOptionalAttrString(target, "__setstate__", &setter) < 0) return -1;
    if (setter) {
        PyObject* done = PyObject_CallOneArg(setter, state);
        Py_DECREF(setter);
        Py_XDECREF(done);
        return done ? 0 : -1;
    }
    PyObject* slots = Py_None;
    if (PyTuple_Check(state) && PyTuple_GET_SIZE(state) == 2) {
        slots = PyTuple_GET_ITEM(state, 1);
        state = PyTuple_GET_ITEM(state, 0);
    }
    if (state != Py_None) {
        PyObject* dict = PyObject_GetAttrString(target, "__dict__");
        PyObject* done = dict ? PyObject_CallMethod(dict, "update", "(O)", state) : nullptr;
        Py_XDECREF(dict);
        if (!done) return -1;
        Py_DECREF(done);
    }
    PyObject* items = slots == Py_None ? nullptr : PyMapping_Items(slots);
    if (!items) return slots == Py_None ? 0 : -1;
    int status = 0;
    for (Py_ssize_t i = 0; status == 0 && i < PyList_GET_SIZE(items); ++i) {
        PyObject* item = PyList_GET_ITEM(items, i);
        status = PyTuple_Check(item) && PyTuple_GET_SIZE(item) == 2
                     ? PyObject_SetAttr(target, PyTuple_GET_ITEM(item, 0), PyTuple_GET_ITEM(item, 1))
                     : (PyErr_Format(PyExc_TypeError, "slot state item %R is no (name, value) pair", item), -1);
    }
    Py_DECREF(items);
    return status;
}

// The state deep-copied through `memo`, which holds `copy` under the original's id first, so that
// a cycle through the state comes back to the copy.
PyObject* deep_copied_state(PyObject* self, PyObject* copy, PyObject* state, PyObject* memo) {
    PyObject* key = PyLong_FromVoidPtr(self);
    const int memoised = key ? PyDict_SetItem(memo, key, copy) : -1;
    Py_XDECREF(key);
    PyObject* module = memoised == 0 ? PyImport_ImportModule("copy") : nullptr;
    PyObject* deep = module ? PyObject_CallMethod(module, "deepcopy", "OO", state, memo) : nullptr;
    Py_XDECREF(module);
    return deep;
}

// A copy of `self` of the same type around the handle `copied` (destroyed on failure), given the
// state as it is (copy.copy, `memo` null) or deep-copied (copy.deepcopy).
PyObject* copied_instance(PyObject* self, const type_archive_t& archive, void* copied, PyObject* state,
                          PyObject* memo) {
    PyObject* result = new_instance(Py_TYPE(self), archive, copied);
    if (!result || state == Py_None) return result;
    PyObject* given = memo ? deep_copied_state(self, result, state, memo) : Py_NewRef(state);
    if (!given || set_state(result, given) < 0) Py_CLEAR(result);
    Py_XDECREF(given);
    return result;
}

// __reduce__ of a wrapper: its module's loader, the type, the graph and the part to be written,
// and the state when there is one.
PyObject* reduce(PyObject* self, PyObject*) {
    const type_archive_t* archive = archive_of_instance(self);
    if (!archive) return nullptr;
    if (!reinterpret_cast<wrapper_object_t*>(self)->handle) return raise_no_handle(self);
    if (import_graph_types() < 0) return nullptr;
    // The state first: `__getstate__` may pickle, and the graph is what this pickler meets next.
    PyObject* state = state_of(self, *archive);
    PyObject* graph = state ? current_dumping_graph() : nullptr;
    PyObject* part = graph ? imports.part->tp_alloc(imports.part, 0) : nullptr;
    if (!part) {
        Py_XDECREF(graph);
        Py_XDECREF(state);
        return nullptr;
    }
    part_of(part)->graph = graph;
    part_of(part)->wrapper = Py_NewRef(self);
    part_of(part)->ops = archive->ops;
    part_of(part)->reductions_at_reduce = graph_of(graph)->m_reductions;
    if (state == Py_None) {
        Py_DECREF(state);
        return Py_BuildValue("(O(OON))", archive->loader, Py_TYPE(self), graph, part);
    }
    return Py_BuildValue("(O(OON)N)", archive->loader, Py_TYPE(self), graph, part, state);
}

// The copy shares the handle that the wrapper holds once `__getstate__` has run, which may have
// re-initialised it.
PyObject* copy(PyObject* self, PyObject*) {
    const type_archive_t* archive = archive_of_instance(self);
    if (!archive) return nullptr;
    if (!reinterpret_cast<wrapper_object_t*>(self)->handle) return raise_no_handle(self);
    PyObject* state = state_of(self, *archive);
    if (!state) return nullptr;
    auto copied = held_handle(self, *archive->ops);
    PyObject* result = copied ? copied_instance(self, *archive, copied.release(), state, nullptr) : nullptr;
    Py_DECREF(state);
    return result;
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

// The record is written from the handle that the wrapper holds once `__getstate__` has run, held
// by the copy while it is written (a functor's waits for its turn).
PyObject* deepcopy(PyObject* self, PyObject* memo) {
    const type_archive_t* archive = archive_of_instance(self);
    if (!archive) return nullptr;
    if (!reinterpret_cast<wrapper_object_t*>(self)->handle) return raise_no_handle(self);
    if (import_graph_types() < 0) return nullptr;
    PyObject* graph = copying_graph(memo);
    PyObject* state = graph ? state_of(self, *archive) : nullptr;
    void* copied = nullptr;
    if (state) {
        const auto held = held_handle(self, *archive->ops);
        copied = held ? guarded(
                            [&] {
                                archive_graph_t& g = *graph_of(graph);
                                return g.read(*archive->ops, g.write(*archive->ops, held.get()));
                            },
                            nullptr)
                      : nullptr;
    }
    Py_XDECREF(graph);
    PyObject* result = copied ? copied_instance(self, *archive, copied, state, memo) : nullptr;
    Py_XDECREF(state);
    return result;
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
    const type_archive_t* archive = archive_of(reinterpret_cast<PyTypeObject*>(type));
    if (!archive)
        return PyErr_Format(PyExc_TypeError,
                            "_from_archive() loads the wrapper types of its module and their subclasses, not %R", type);
    archive_graph_t& g = *graph_of(part_of(part)->graph);
    if (g.role() != role_t::loading)
        return PyErr_Format(PyExc_ValueError, "pickled archive part of a graph not loading");
    if (part_of(part)->index != g.m_parts)
        return PyErr_Format(PyExc_ValueError, "pickled archive part %llu out of order: part %llu is next",
                            static_cast<unsigned long long>(part_of(part)->index),
                            static_cast<unsigned long long>(g.m_parts));
    void* handle = guarded([&] { return g.read(*archive->ops, *part_of(part)->bytes); }, nullptr);
    return handle ? new_instance(reinterpret_cast<PyTypeObject*>(type), *archive, handle) : nullptr;
}

PyMethodDef loader_definition = {"_from_archive", reinterpret_cast<PyCFunction>(reinterpret_cast<void*>(from_archive)),
                                 METH_FASTCALL, "_from_archive(type, graph, part)\n\nLoads a pickled wrapper."};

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
    if (PyObject* of = reinterpret_cast<graph_object_t*>(self)->stranger_of) {
        --graph_of(of)->m_strangers;
        --graph_of(of)->m_represented;
        Py_DECREF(of);
    }
    type->tp_free(self);
    Py_DECREF(type);
}

// A pickler that meets the graph after another one is a stranger to it.
PyObject* graph_reduce(PyObject* self, PyObject*) {
    archive_graph_t& g = *graph_of(self);
    if (g.m_reductions++ > 0) ++g.m_strangers;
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

// The graph that the part's record goes into: the part's own when the pickler reducing the part
// is the graph's first, which has either just pickled it (the graph's only reduction came after
// the wrapper's) or met it in its memo while no stranger may hold it. Otherwise a new graph,
// which the pickler's later wrappers continue; made for the stranger that has just pickled the
// graph, it stands for it.
PyObject* graph_for_part(const part_object_t& part) {
    archive_graph_t& g = *graph_of(part.graph);
    const bool pickled_now = g.m_reductions != part.reductions_at_reduce;
    if (pickled_now ? g.m_reductions == 1 : g.m_reductions > 0 && g.m_strangers == 0) return Py_NewRef(part.graph);
    PyObject* graph = push_dumping_graph();
    if (graph && pickled_now && g.m_represented < g.m_strangers) {
        ++g.m_represented;
        reinterpret_cast<graph_object_t*>(graph)->stranger_of = Py_NewRef(part.graph);
    }
    return graph;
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

// Runs `work` without the GIL when it passes over `bytes` bytes, long enough to hold up other
// threads; every byte it touches must be held by the caller, so that no code run meanwhile can
// free or resize it.
template <class Work>
auto long_pass(std::size_t bytes, Work work) {
    if (bytes < sz::pass_share_bytes) return work();
    // The GIL is taken back outside any destructor: a finalising interpreter ends this thread
    // there by a forced unwind, which a destructor could not pass on.
    PyThreadState* const state = PyEval_SaveThread();
    try {
        auto result = work();
        PyEval_RestoreThread(state);
        return result;
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        PyEval_RestoreThread(state);
        throw;
    }
}

// The bytes of the pieces, one after another, and their CRC-32 taken over the copy.
PyObject* bytes_of(const record_pieces_t& pieces, std::uint32_t& crc) {
    const std::size_t size = size_of(pieces);
    PyObject* bytes = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(size));
    if (!bytes) return nullptr;
    // No one else holds the new bytes object.
    char* out = PyBytes_AS_STRING(bytes);
    crc = long_pass(size, [&] { return copy_pieces(pieces, out); });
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
// buffer_callback can take out of band, the bytes holding the record's own. The CRC-32 is taken
// over the copies that go into the pickle, so that it holds whatever other threads write to the
// blocks' arrays meanwhile (arrays export writable buffers, written without the GIL): the blocks
// that go apart are copies of their own, which pickle or the buffers' consumer reads later.
PyObject* part_arguments(PyObject* graph, unsigned long long index, written_record_t record, bool apart) {
    std::uint32_t crc = 0;
    apart = apart && !record.blocks.empty();
    if (!apart) {
        PyObject* bytes = bytes_of(record.pieces(), crc);
        return bytes ? Py_BuildValue("(OKNk)", graph, index, bytes, static_cast<unsigned long>(crc)) : nullptr;
    }
    // The record, a local, holds the blocks' owners.
    crc = long_pass(size_of(record.pieces()), [&] { return record.snapshot_blocks(); });
    PyObject* bytes = PyBytes_FromStringAndSize(record.bytes.data(), static_cast<Py_ssize_t>(record.bytes.size()));
    if (!bytes) return nullptr;
    PyObject* blocks = picklebuffers_of(std::move(record.blocks));
    if (!blocks) {
        Py_DECREF(bytes);
        return nullptr;
    }
    return Py_BuildValue("(OKNkN)", graph, index, bytes, static_cast<unsigned long>(crc), blocks);
}

// The part's record goes into its graph now that pickle has met it (graph_for_part).
PyObject* part_reduce(PyObject* self, PyObject* protocol_object) {
    const long protocol = PyLong_AsLong(protocol_object);
    if (protocol == -1 && PyErr_Occurred()) return nullptr;
    part_object_t* part = part_of(self);
    if (!part->wrapper) return PyErr_Format(PyExc_TypeError, "a loaded archive part does not pickle again");
    // The wrapper's handle now, held while it is written (a functor's waits for its turn).
    const auto held = held_handle(part->wrapper, *part->ops);
    if (!held) return nullptr;
    PyObject* graph = graph_for_part(*part);
    if (!graph) return nullptr;
    PyObject* result = guarded(
        [&]() -> PyObject* {
            archive_graph_t& g = *graph_of(graph);
            written_record_t record = g.write(*part->ops, held.get());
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
            if (!hold_pieces(index, data, blocks, *record)) return nullptr;
            // The buffers held keep their exporters from freeing or resizing them.
            const std::uint32_t actual = long_pass(size_of(record->pieces), [&] { return crc32_of(record->pieces); });
            if (actual != crc)
                return PyErr_Format(PyExc_ValueError,
                                    "pickled archive part %llu damaged: CRC-32 0x%08lx of its %zu bytes, 0x%08lx "
                                    "recorded",
                                    index, static_cast<unsigned long>(actual), size_of(record->pieces), crc);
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

// The database member of a database material of base class M, if `entity` is one.
template <class M>
std::shared_ptr<const scattering::mdb::abc_mdbi_h> database_member(
    const scattering::material::abc_material_i* implementation) {
    const auto* material = dynamic_cast<const M*>(implementation);
    std::shared_ptr<const scattering::mdb::abc_mdbi_h> database;
    if (material)
        M::members::for_each([&](auto m) {
            if constexpr (std::is_same_v<std::remove_cvref_t<decltype(material->*decltype(m)::pointer)>,
                                         scattering::mdb_t>)
                database = (material->*decltype(m)::pointer).get_shared();
        });
    return database;
}

}  // namespace

void add_database_of(const scattering::material_t* material,
                     std::vector<std::shared_ptr<const scattering::mdb::abc_mdbi_h>>& databases) {
    using scattering::material_t;
    if (!material) return;
    const scattering::material::abc_material_i* entity = material->get_shared().get();
    namespace m = scattering::material;
    std::shared_ptr<const scattering::mdb::abc_mdbi_h> found;
    for (const auto& candidate :
         {database_member<m::abc_mdb_amorphous_material_h<material_t, core::parameter_t>>(entity),
          database_member<m::abc_mdb_amorphous_material_h<material_t, core::functor_t<double>>>(entity),
          database_member<m::abc_mdb_crystal_material_h<material_t, core::parameter_t>>(entity),
          database_member<m::abc_mdb_crystal_material_h<material_t, core::functor_t<double>>>(entity)})
        if (!found) found = candidate;
    if (found && std::find(databases.begin(), databases.end(), found) == databases.end()) databases.push_back(found);
}

int add_pickling(PyObject* module, PyTypeObject* type, const archive_ops_t& ops) {
    PyObject* loader = module_loader(module);
    if (!loader) return -1;
    PyObject* dict = PyType_GetDict(type);
    int status = dict ? 0 : -1;
    for (PyMethodDef* def = wrapper_methods; status == 0 && def->ml_name; ++def) {
        PyObject* method = PyDescr_NewMethod(type, def);
        status = method ? PyDict_SetItemString(dict, def->ml_name, method) : -1;
        Py_XDECREF(method);
    }
    Py_XDECREF(dict);
    if (status == 0)
        status = guarded(
            [&] {
                wrapper_types.push_back({type, &ops, loader});
                return 0;
            },
            -1);
    if (status < 0) {
        Py_DECREF(loader);
        return -1;
    }
    Py_INCREF(type);
    PyType_Modified(type);
    return 0;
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
