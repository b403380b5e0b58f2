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
// A wrapper pickles as `module._from_archive(type, graph, part)`. The graph stands for the
// archive that the wrappers of one pickle write into one after another: pickle memoises it, so
// that every wrapper of one `pickle.dumps` call names the same graph and, once loaded, reads its
// part from the same archive, and handles that shared an implementation share the loaded one. The
// part is the wrapper's record in that archive, written when pickle reaches the part: by then
// pickle has either just pickled the graph for the first time (a pickler new to it) or met it in
// its memo. A graph that a second pickler meets (a pickle made inside another, a pickler kept
// for later dumps) could be continued by either, so the part then starts a new graph of its own:
// every pickle holds all the records it refers to. Each part carries the CRC-32 of its bytes.
//
// copy.copy shares the handle's implementation, as a copied handle does; copy.deepcopy writes and
// reads the handle through an archive that all wrappers of one deepcopy call share.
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
