#pragma once

#include <iosfwd>

#include "ulvane/core/entities/distribution_nodes.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/functor/functor_node_h.h"

// The distribution nodes over functors: kind##_distribution_functor_h<X, M, S>, the density of a
// kind as a real functor of the variables of its functor operands, for the seven mixes of
// parameter and functor operands with at least one functor (three parameters make the
// parameter node). Their formula is "<unknown>". Instantiated in distribution_nodes.cpp.
namespace ulvane::core::functor {

// The GPU text of each kind: a self-invoking lambda "[&]() -> double { double _x=" x
// "; double _m=" m, the middle piece, s, then the tail. Each operand is written once, straight
// into it; an operand's own statements go to the current statement stream, ahead of the lambda.
// kind, middle piece, tail.
#define ULVANE_DISTRIBUTION_GPU_TEXTS(X)                                                                          \
    X(triangular, "; double _fw=",                                                                                \
      "; double _ll=_m-_fw; double _lr=_m+_fw; return (_x<_m&&_x>=_ll) ? 2.0*(_x-_ll)/(_lr-_ll)/(_m-_ll) : "      \
      "(_x>=_m&&_x<=_lr) ? 2.0*(_lr-_x)/(_lr-_ll)/(_lr-_m) : 0.0; }()")                                           \
    X(uniform, "; double _hw=0.5*(", "); return (_x>=(_m-_hw)&&_x<=(_m+_hw)) ? 1.0/(2.0*_hw) : 0.0; }()")         \
    X(normal, "; double _f=",                                                                                     \
      "; double _s=_f/2.354820045; return (1.0/(2.5066282746310002*_s))*expf(-(_x-_m)*(_x-_m)/(2.0*_s*_s)); }()") \
    X(lognorm, "; double _s=",                                                                                    \
      "; if(_x<=0.0||_m<=0.0||_s<=0.0) return 0.0; double _mu=logf(_m)-0.5*_s*_s; double _tmp=logf(_x)-_mu; "     \
      "return expf(-_tmp*_tmp/(2.0*_s*_s))/(2.5066282746310002*_s*_x); }()")                                      \
    X(schulz, "; double _s=",                                                                                     \
      "; if(_x<=0.0||_m<=0.0||_s<=0.0) return 0.0; double _k=1.0/(_s*_s); double _t=_k*_x/_m; "                   \
      "return (_t/_x)*expf((_k-1.0)*logf(_t)-_t-lgammaf(_k)); }()")                                               \
    X(gamma, "; double _s=",                                                                                      \
      "; if(_x<=0.0||_m<=0.0||_s<=0.0) return 0.0; double _theta=_s*_s*_m; double _k=_m/_theta; "                 \
      "double _t=_x/_theta; return (1.0/_theta)*expf((_k-1.0)*logf(_t)-_x/_theta-lgammaf(_k)); }()")

// Writes the lambda of a distribution node from its kind's pieces.
struct distribution_gpu_writer {
    template <class Node>
    static void emit_gpu(std::ostream& out, gpu_codegen_context_t& context, const Node& node);
};

#define ULVANE_DISTRIBUTION_FUNCTOR_KIND(kind, middle, tail)                                               \
    struct kind##_distribution_kind {                                                                      \
        static constexpr const char* name = #kind "_distribution";                                         \
        static constexpr const char* formula = "<unknown>";                                                \
        static constexpr const char* gpu = nullptr;                                                        \
        static constexpr const char* gpu_middle = middle;                                                  \
        static constexpr const char* gpu_tail = tail;                                                      \
    };                                                                                                     \
    template <>                                                                                            \
    struct gpu_writer<kind##_distribution_kind> : distribution_gpu_writer {};                              \
    template <class X, class M, class S>                                                                   \
    using kind##_distribution_functor_h =                                                                  \
        functor_node_h<entities::kind##_distribution_handler_h<abc_functor_h<functor_t<double>>, X, M, S>, \
                       kind##_distribution_kind>;
ULVANE_DISTRIBUTION_GPU_TEXTS(ULVANE_DISTRIBUTION_FUNCTOR_KIND)
#undef ULVANE_DISTRIBUTION_FUNCTOR_KIND

// The operand mixes as rows R(T, kind, x, m, s, the registered name's words), in their
// registration order: those with two or three functors first, then those with one. T is passed on.
#define ULVANE_DISTRIBUTION_MIXES_OF_TWO_OR_THREE_FUNCTORS(R, T, kind)                    \
    R(T, kind, functor_t<double>, functor_t<double>, functor_t<double>, "func_func_func") \
    R(T, kind, functor_t<double>, functor_t<double>, parameter_t, "func_func_param")      \
    R(T, kind, functor_t<double>, parameter_t, functor_t<double>, "func_param_func")      \
    R(T, kind, parameter_t, functor_t<double>, functor_t<double>, "param_func_func")
#define ULVANE_DISTRIBUTION_MIXES_OF_ONE_FUNCTOR(R, T, kind)                    \
    R(T, kind, functor_t<double>, parameter_t, parameter_t, "func_param_param") \
    R(T, kind, parameter_t, functor_t<double>, parameter_t, "param_func_param") \
    R(T, kind, parameter_t, parameter_t, functor_t<double>, "param_param_func")

// Every distribution functor class, each as ULVANE_NODE_INSTANCE(class) (functor_node_h.h).
#define ULVANE_DISTRIBUTION_FUNCTOR_CLASSES ULVANE_DISTRIBUTIONS(ULVANE_DISTRIBUTION_FUNCTOR_INSTANCES_OF)
#define ULVANE_DISTRIBUTION_FUNCTOR_INSTANCES_OF(kind)                                                             \
    ULVANE_DISTRIBUTION_MIXES_OF_TWO_OR_THREE_FUNCTORS(ULVANE_DISTRIBUTION_FUNCTOR_INSTANCE, ULVANE_NODE_INSTANCE, \
                                                       kind)                                                       \
    ULVANE_DISTRIBUTION_MIXES_OF_ONE_FUNCTOR(ULVANE_DISTRIBUTION_FUNCTOR_INSTANCE, ULVANE_NODE_INSTANCE, kind)
#define ULVANE_DISTRIBUTION_FUNCTOR_INSTANCE(T, kind, X, M, S, words) \
    T(ULVANE_FUNCTOR_NODE(kind##_distribution_kind, kind##_distribution_handler_h, functor_t<double>, X, M, S))

#define ULVANE_NODE_INSTANCE(...) extern template class __VA_ARGS__;
ULVANE_DISTRIBUTION_FUNCTOR_CLASSES
#undef ULVANE_NODE_INSTANCE

// Registers the distribution family, the six parameter nodes and then the 42 functor nodes in
// their registration order (names and class versions); start-up calls it after the functors.
// Repeating it changes nothing.
void register_distribution_classes();

}  // namespace ulvane::core::functor
