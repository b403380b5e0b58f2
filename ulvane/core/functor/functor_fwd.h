#pragma once

// Forward declarations of the functor engine's handle, interface and base.
namespace ulvane::core {

template <class T>
class functor_t;

}  // namespace ulvane::core

namespace ulvane::core::functor {

template <class T, class V>
class abc_functor_i;
template <class F>
class abc_functor_h;
class functor_thread_pool;
class gpu_codegen_context_t;
struct evaluation_block;
struct coordinate_columns;

}  // namespace ulvane::core::functor
