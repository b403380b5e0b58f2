/*
 * Lists functions, keyword names and argument values once each as X-macros, and turns each list
 * into an enum whose enumerators are the positions in that list. Keyword and value entries pair an
 * enumerator with Python source text. The three list macros stay defined after the header, so an
 * including file can expand them with its own X, for instance into a table in the same order. The
 * order is thus the encoding: an entry put in the middle moves the later ones up by one, and a
 * saved input that holds their indices then picks something else.
 */
#pragma once

// What the bytes of python_binding_fuzz pick, by index: the function, keyword names and argument
// values (each a Python expression evaluated once at start-up). The seeds of make_corpus.cpp are
// written with the same indices.
#include <cstdint>

// clang-format off
#define ULVANE_FUZZ_FUNCTIONS(X) X(potential) X(shape) X(box) X(sphere) X(cylinder) X(pyramid)
// clang-format on

// Every argument name of the six functions, then names that match none of them.
// clang-format off
#define ULVANE_FUZZ_KEYWORDS(X)                                                                            \
    X(qx, "'qx'") X(qy, "'qy'") X(qz, "'qz'") X(shp, "'shp'") X(mat, "'mat'") X(geom, "'geom'")             \
    X(src, "'src'") X(pos, "'pos'") X(name, "'name'") X(notes, "'notes'") X(wx, "'wx'") X(wy, "'wy'")       \
    X(wz, "'wz'") X(swx, "'swx'") X(swy, "'swy'") X(swz, "'swz'") X(radius, "'radius'") X(sw, "'sw'")       \
    X(height, "'height'") X(swp, "'swp'") X(wx_bot, "'wx_bot'") X(wx_top, "'wx_top'")                       \
    X(wy_bot, "'wy_bot'") X(wy_top, "'wy_top'") X(center_bot, "'center_bot'")                               \
    X(center_top, "'center_top'") X(subclassed_qx, "Text('qx')") X(unknown, "'unknown'") X(empty, "''")     \
    X(accented, "'q\\u00e9'") X(surrogate, "'\\ud800'")
// clang-format on

// clang-format off
#define ULVANE_FUZZ_VALUES(X)                                                                                  \
    X(none, "None") X(true_, "True") X(false_, "False") X(int_0, "0") X(int_1, "1") X(int_minus_1, "-1")       \
    X(int_3, "3") X(int_huge, "2**70") X(int_overflow, "2**2000") X(int_raising, "RaisingInt(1)")             \
    X(float_0, "0.0") X(float_10, "10.0") X(float_20, "20.0") X(float_30, "30.0") X(float_minus, "-2.5")     \
    X(float_max, "1e308") X(float_denormal, "5e-324") X(nan, "math.nan") X(inf, "math.inf")                  \
    X(minus_inf, "-math.inf") X(str_empty, "''") X(str_x, "'x'") X(str_box, "'Box'")                          \
    X(str_subclass, "Text('Box')") X(str_surrogate, "'\\ud800'") X(str_nul, "'a\\x00b'") X(bytes_, "b'qx'")  \
    X(complex_, "1j") X(var_qx, "variable_obj('qx')") X(var_qy, "variable_obj('qy')")                         \
    X(var_qz, "variable_obj('qz')") X(var_subclass, "Variable('qz')") X(var_bare, "bare(variable_obj)")       \
    X(param, "p") X(param_negative, "parameter_obj(-1.0, 'n')") X(param_bare, "bare(parameter_obj)")         \
    X(material, "material_obj.amorphous(2.07e-6, 1e-8)") X(material_bare, "bare(material_obj)")               \
    X(shape_box, "shape_obj.box(10, 20, 30)") X(shape_sphere, "shape_obj.sphere(5)")                          \
    X(shape_cylinder, "shape_obj.cylinder(5, 10)") X(shape_pyramid, "shape_obj.pyramid(10, 5, 10, 5)")        \
    X(shape_bare, "bare(shape_obj)") X(geometry, "geometry_obj.box(1, 2, 3)")                                 \
    X(geometry_bare, "bare(geometry_obj)") X(source, "source_obj(1.0)")                                       \
    X(source_neutron, "source_obj(0.5, 'nm', 'neutron')") X(source_bare, "bare(source_obj)")                 \
    X(list_empty, "[]") X(tuple_empty, "()") X(origin_list, "[(0, 0, 0)]")                                     \
    X(two_points, "((0, 0, 0), [1.5, p, True])") X(none_point, "[(None, 0, 0)]")                              \
    X(str_point, "[('1', 0, 0)]") X(second_none, "[(0, 0, 0), (None, 0, 0)]") X(pair, "[(1, 2)]")            \
    X(quadruple, "[(0, 0, 0, 0)]") X(shared_points, "[[p, p, p]] * 3") X(triple, "(0, 0, 0)")                \
    X(centre, "[1, 2, 3]") X(centre_none, "[p, None, 0]") X(point_list_subclass, "Points([(0, 0, 0)])")       \
    X(point_not_sequence, "[(0, 0, 0), 5]") X(non_finite_point, "[(math.nan, math.inf, 0)]")                 \
    X(huge_point, "[(1e308, -1e308, 1e308)]") X(overflow_point, "[(2**2000, 0, 0)]")                         \
    X(raising_point, "[(RaisingInt(1), 0, 0)]") X(object_, "object()") X(dict_empty, "{}")                     \
    X(dict_, "{'qx': 1}") X(type_, "cplx_functor_obj") X(functor_bare, "cplx_functor_obj()")
// clang-format on

namespace ulvane_fuzz::python_binding {

// Keeps an entry's name and drops the rest. The variadic part lets one macro serve the function
// list, whose entries are a name alone, and the two lists that add an expression. Commas such as
// those in "shape_obj.box(10, 20, 30)" do no harm, as they stand inside a string literal.
#define ULVANE_FUZZ_INDEX(name, ...) name,
// Counted from 0 in list order: potential is 0, shape 1 and pyramid 5.
enum class function : std::uint8_t { ULVANE_FUZZ_FUNCTIONS(ULVANE_FUZZ_INDEX) };
// Here qx is 0, src 6 and surrogate 30. The doubled backslash in the list leaves one for Python,
// so surrogate becomes a lone surrogate, a string that UTF-8 cannot encode.
enum class keyword : std::uint8_t { ULVANE_FUZZ_KEYWORDS(ULVANE_FUZZ_INDEX) };
// The underlying byte leaves room for 256 entries. A name that would be a C++ keyword takes a
// trailing underscore, as true_ does. Neighbouring values can test different limits: 2**70
// overflows a 64-bit integer but still converts to a double, while 2**2000 is too large for a
// double as well.
enum class value : std::uint8_t { ULVANE_FUZZ_VALUES(ULVANE_FUZZ_INDEX) };
#undef ULVANE_FUZZ_INDEX

}  // namespace ulvane_fuzz::python_binding
