// Writes the seed corpus of the fuzz targets into
// <directory>/{archive,database_files,formula,python_binding,text_data}: records of the kinds the tests
// write, each behind the byte that picks its loader, formulas, valid calls of the potential functions,
// and the data files of the text reader's tests.
#include <algorithm>
#include <complex>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <utility>
#include <vector>

#include "core/data/text_data_cases.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/python_binding_picks.h"
#include "support/element_database.h"
#include "ulvane/core/entities/parameter_h.h"
#include "ulvane/core/entities/parameter_t.h"
#include "ulvane/core/functor/arithmetic_nodes.h"
#include "ulvane/core/functor/elementary_nodes.h"
#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/functor/leaf_nodes.h"
#include "ulvane/registry/startup_registration.h"
#include "ulvane/scattering/geometry/geometry_t.h"
#include "ulvane/scattering/material/amorphous_material_h.h"
#include "ulvane/scattering/material/material_t.h"
#include "ulvane/scattering/shape/primitive_shapes.h"
#include "ulvane/scattering/shape/pyramid_shape_h.h"
#include "ulvane/scattering/shape/shape3d_shape_h.h"

namespace {

namespace fs = std::filesystem;
namespace fn = ulvane::core::functor;
using ulvane::core::parameter_t;
using ulvane::core::variable_t;
using ulvane::scattering::material_t;
using ulvane::scattering::shape_t;
using ulvane::scattering::vertex_t;
using complex = std::complex<double>;
using R = ulvane::core::functor_t<double>;
using C = ulvane::core::functor_t<complex>;

// The picking bytes of archive_fuzz.cpp.
enum archive_kind : char { parameter_kind, real_functor_kind, complex_functor_kind, material_kind, geometry_kind, shape_kind };

void put(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string file_contents(const fs::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

parameter_t free_parameter(std::string name, double value) {
    return parameter_t::make_from_handler(
        std::make_unique<ulvane::core::entities::parameter_h<parameter_t>>(std::move(name), value));
}

template <class Node, class... A>
typename Node::functor_type node(A... operands) {
    return typename Node::functor_type(std::make_unique<Node>(std::move(operands)...));
}

material_t amorphous(double re, double im, parameter_t magnetic, bool flag) {
    return material_t(std::make_unique<ulvane::scattering::material::amorphous_material_h<material_t>>(
        free_parameter("re", re), free_parameter("im", im), std::move(magnetic), flag));
}

void write_archives(const fs::path& dir) {
    int n = 0;
    const auto add = [&](archive_kind kind, const std::string& record) {
        put(dir / ("seed_" + std::to_string(n++)), std::string(1, kind) + record);
    };
    const parameter_t width = free_parameter("width", 2.5);
    for (const parameter_t& p : {width, parameter_t::make_from_value(-1.0), parameter_t::make_from_name("height"),
                                 ulvane::core::make_plus_parameter(width, width), parameter_t()})
        add(parameter_kind, archive_bytes::saved(p));

    const variable_t x("x");
    const R constant = node<fn::value_functor_h<R>>(0.5);
    const R identity = node<fn::identity_functor_h<R>>(x);
    const R of_width = node<fn::parameter_functor_h<R>>(width);
    for (const R& f : {constant, identity, node<fn::divide_functor_h<R, R, R>>(identity, of_width),
                       node<fn::sin_functor_h<R, R>>(node<fn::multiply_functor_h<R, R, R>>(constant, identity)),
                       node<fn::power_functor_h<R, R, parameter_t>>(identity, width), R()})
        add(real_functor_kind, archive_bytes::saved(f));

    const C z = node<fn::value_functor_h<C>>(complex(1.0, -2.0));
    for (const C& f : {z, node<fn::plus_functor_h<C, C, C>>(z, z), node<fn::multiply_functor_h<C, C, parameter_t>>(z, width),
                       node<fn::exp_functor_h<C, C>>(z), C()})
        add(complex_functor_kind, archive_bytes::saved(f));

    for (const material_t& m : {amorphous(2.0e-6, 1.0e-8, parameter_t(), false),
                                amorphous(4.0e-6, 0.0, free_parameter("magnetic", 1.0e-7), true), material_t()})
        add(material_kind, archive_bytes::saved(m));

    add(geometry_kind, archive_bytes::saved(ulvane::scattering::geometry_t()));

    // The shapes whose records can be written: not the sums and differences, nor a polyhedral
    // shape over a geometry (one over an empty geometry handle is).
    namespace sc = ulvane::scattering;
    const auto at = [](double x, double y, double z) {
        return vertex_t(parameter_t::make_from_value(x), parameter_t::make_from_value(y), parameter_t::make_from_value(z));
    };
    const parameter_t zero = parameter_t::make_from_value(0.0);
    for (const shape_t& s : {sc::make_box_shape(width, width, free_parameter("wz", 1.0), zero, zero, zero, "FF0000",
                                                at(1, 0, 0), "box", "a box"),
                             sc::make_sphere_shape(width, zero, "00FF00", at(0, 0, 0), "sphere", ""),
                             sc::make_cylinder_shape(width, width, zero, zero, "0000FF", at(0, 0, -1), "cylinder", ""),
                             sc::make_pyramid_shape(width, free_parameter("top", 1.0), width, width, at(0, 0, 0),
                                                    at(0, 0, 2), zero, zero, zero, "FF0000", at(0, 0, 0), "pyramid", ""),
                             sc::make_shape3d_shape(sc::geometry_t(), zero, zero, zero, at(1, 2, 3), "polyhedron", ""),
                             shape_t()})
        add(shape_kind, archive_bytes::saved(s));
}

void write_database_files(const fs::path& dir) {
    const auto database = test_database::make_database();
    database.getp()->save_elements_database((dir / "elements.tmp").string());
    database.getp()->save_material_database((dir / "materials.tmp").string());
    // The picking bytes of database_files_fuzz.cpp.
    put(dir / "seed_elements", '\0' + file_contents(dir / "elements.tmp"));
    put(dir / "seed_materials", '\1' + file_contents(dir / "materials.tmp"));
    fs::remove(dir / "elements.tmp");
    fs::remove(dir / "materials.tmp");
}

void write_formulas(const fs::path& dir) {
    int n = 0;
    for (const char* formula : {"H2O", "HOH", "Ca(OH)2", "CuSO4+5H2O", "Fe[56]{3+}2O3", "Fe2O3", "Si0.5Ge0.5",
                                "K4[Fe(CN)6]", "O{2-}", "C[13]H4", "(NH4)2SO4", " Al2 O3 ", "Mg.5"})
        put(dir / ("seed_" + std::to_string(n++)), formula);
}

namespace pb = ulvane_fuzz::python_binding;

// A call of `f` with these positional arguments and keywords, as python_binding_fuzz decodes it.
std::string call(pb::function f, const std::vector<pb::value>& positional,
                 std::initializer_list<std::pair<pb::keyword, pb::value>> named) {
    std::string bytes{static_cast<char>(f), static_cast<char>(positional.size())};
    for (pb::value v : positional) bytes += static_cast<char>(v);
    for (const auto& [k, v] : named) bytes += {static_cast<char>(k), static_cast<char>(v)};
    return bytes;
}

void write_calls(const fs::path& dir) {
    using f = pb::function;
    using k = pb::keyword;
    using v = pb::value;
    const auto q = {v::var_qx, v::var_qy, v::var_qz};
    const auto with_q = [&](std::initializer_list<v> rest) {
        std::vector<v> all(q);
        all.insert(all.end(), rest);
        return all;
    };
    int n = 0;
    const auto add = [&](f function, const std::vector<v>& positional,
                         std::initializer_list<std::pair<k, v>> named = {}) {
        put(dir / ("seed_" + std::to_string(n++)), call(function, positional, named));
    };
    add(f::potential, with_q({v::shape_box, v::material}));
    add(f::potential, q, {{k::shp, v::shape_pyramid}, {k::mat, v::material}, {k::src, v::source},
                          {k::pos, v::two_points}, {k::name, v::str_x}});
    add(f::shape, with_q({v::material, v::geometry}), {{k::swx, v::param}, {k::pos, v::shared_points}});
    add(f::box, with_q({v::material, v::float_10, v::float_20, v::float_30}));
    add(f::box, with_q({v::material, v::param, v::int_3, v::float_30}),
        {{k::swy, v::float_minus}, {k::pos, v::origin_list}, {k::notes, v::str_x}});
    add(f::sphere, with_q({v::material, v::float_10}), {{k::src, v::source_neutron}});
    add(f::cylinder, with_q({v::material, v::float_10, v::float_20}), {{k::swz, v::param}});
    add(f::pyramid, with_q({v::material, v::float_20, v::float_10, v::float_30, v::float_10}),
        {{k::center_bot, v::centre}, {k::center_top, v::triple}});
}

// The picking bytes of text_data_fuzz.cpp for a delimiter, header lines, row limit, intensity and
// error column, then the column list and its line feed, then the file.
std::string text_data_seed(const std::string& delimiter, int errors_column, const std::string& columns,
                           const std::string& file) {
    const std::vector<std::string> delimiters{" ", "", ",", "\t", ";", "::", "\r", "1"};
    const auto picked = std::find(delimiters.begin(), delimiters.end(), delimiter) - delimiters.begin();
    return std::string{static_cast<char>(picked), 2, 2, 2, static_cast<char>(errors_column + 2)} + columns + "\n" +
           file;
}

void write_text_data(const fs::path& dir) {
    int n = 0;
    for (const auto& c : text_data_cases::well_formed)
        put(dir / ("seed_" + std::to_string(n++)), text_data_seed(c.delimiter, 2, "0", c.text));
    for (const auto& c : text_data_cases::malformed) {
        std::string columns;
        for (const int column : c.coords) columns += (columns.empty() ? "" : ",") + std::to_string(column);
        put(dir / ("seed_" + std::to_string(n++)), text_data_seed(c.delimiter, c.errors, columns, c.text));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " <corpus directory>\n";
        return 2;
    }
    ulvane::registry::register_startup_classes();
    const fs::path root = argv[1];
    for (const char* target : {"archive", "database_files", "formula", "python_binding", "text_data"})
        fs::create_directories(root / target);
    write_archives(root / "archive");
    write_database_files(root / "database_files");
    write_formulas(root / "formula");
    write_calls(root / "python_binding");
    write_text_data(root / "text_data");
    return 0;
}
