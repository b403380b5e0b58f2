#pragma once

#include <memory>
#include <vector>

#include "ulvane/core/serialization/archive_fwd.h"
#include "ulvane/sibling_abi.h"

namespace ulvane::scattering {
class material_t;
}  // namespace ulvane::scattering

namespace ulvane::scattering::mdb {
class abc_mdbi_h;
}  // namespace ulvane::scattering::mdb

// Pickling and copying of the wrapper types through the library's archive.
//
// A wrapper pickles as `module._from_archive(type, graph, part)`, followed, for an instance of a
// subclass, by the state that its `__getstate__` gives (by default the instance dict and the
// slots set), which pickle sets on the loaded wrapper as on any object. The graph stands for the
// archive that the wrappers of one pickle write into one after another: pickle memoises it, so
// that every wrapper of one `pickle.dumps` call names the same graph and, once loaded, reads its
// part from the same archive, and handles that shared an implementation share the loaded one. The
// part is the wrapper's record in that archive, written when pickle reaches the part: by then
// pickle has either just pickled the graph or met it in its memo. Each part carries the CRC-32 of
// its bytes.
//
// A wrapper does not know which pickler reduces it, so it is handed this thread's innermost
// dumping graph still alive (a graph lives as long as a pickler's memo holds it), and its part
// decides. The record continues the graph only for the graph's first pickler: one that has just
// pickled the graph for the first time, or meets it in its memo. A pickler that pickles the graph
// after another is a stranger to it: one made inside another (a `__reduce__` that calls
// pickle.dumps), or one made while a pickler kept for later dumps holds the graph. The stranger's
// part starts a new graph, the innermost from then on, which its later wrappers continue, so that
// its pickle holds all the records it refers to; the new graph stands for the stranger in the old
// one until the stranger's memo lets it go. While a stranger may hold a graph, the graph takes no
// more parts (its first pickler's parts start a new graph too); once an inner pickle is done, its
// graph is gone with its memo, and the outer pickler's next wrappers continue the outer graph,
// sharing with those before. A stranger that failed before its part counts for good.
//
// Only the wrapper types given to add_pickling and their subclasses pickle and load: the loader
// raises TypeError for any other type, and for a subclass whose `__new__` gives anything but an
// instance of that subclass (naming both types); attributes of the type, which any class can copy,
// are never trusted.
//
// copy.copy shares the handle's implementation, as a copied handle does, and gives the copy the
// state as it is (a new dict of the same values); copy.deepcopy writes and reads the handle
// through an archive that all wrappers of one deepcopy call share, and deep-copies the state
// through the memo, which holds the new wrapper first. An archive whose record write failed takes
// no more records: its tables of pointers and class versions name records that no part holds.
//
// `__getstate__` runs first, and the handle that the wrapper holds afterwards is the one copied or
// written: a `__getstate__` that re-initialises the wrapper gives the copy (or the pickle) the new
// handle. Each operation holds a copy of the handle of its own while it uses it, through every
// point where Python code may run (`__getstate__`, a functor's wait for its turn with the lock
// released), so that no such code can free what it reads. When copy.copy, copy.deepcopy or
// pickle.loads makes a subclass whose `__new__` answers a live instance (a cache or singleton),
// that instance gets the new handle and keeps the state set on it, as an instance of a plain
// Python class would; the handle it had goes, but not its implementation while an operation under
// way on it (an evaluation on another thread, say) holds its own copy.
namespace ulvane::python {

// How a wrapper type's handle goes through an archive.
struct archive_ops_t {
    // Writes the handle's record.
    void (*save)(core::serialization::output_archive_t& ar, const void* handle);
    // Reads a record into a new handle (owned by the caller).
    void* (*load)(core::serialization::input_archive_t& ar);
    // A new handle sharing the implementation of `handle`.
    void* (*copy)(const void* handle);
    void (*destroy)(void* handle);
};

// Adds the database of `material` (when not null) to `databases` when it is read from one.
void add_database_of(const scattering::material_t* material,
                     std::vector<std::shared_ptr<const scattering::mdb::abc_mdbi_h>>& databases);

// Gives `type` (a wrapper type of `module`) `__reduce__`, `__copy__` and `__deepcopy__` through
// `ops`, and `module` its `_from_archive` loader; 0, or -1 with an error set.
int add_pickling(PyObject* module, PyTypeObject* type, const archive_ops_t& ops);

// Creates the graph and part types and their loaders `_graph` and `_part` in ulvane.core.common.
int init_archive_graph(PyObject* module);

}  // namespace ulvane::python
