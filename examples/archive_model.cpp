// Saving a model to an archive file and loading it back: the rough nickel film's reflectivity
// calculator, with its sample, materials and parameters, goes into one binary archive; the copy
// loaded from it is a new object graph that evaluates to the same values. Prints Q, R of the
// original and R of the loaded copy, then whether all agree bit for bit.
//
//   archive_model <archive file>
#include <cstdio>
#include <fstream>

#include "film.h"
#include "ulvane/core/serialization/archive.h"
#include "ulvane/core/serialization/member_records.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: archive_model <archive file>\n");
        return 2;
    }
    namespace se = ulvane::core::serialization;
    film::film_t film;
    film::set(film.surface_sigma, 5.0);
    film::set(film.interface_sigma, 3.0);
    ulvane::core::variable_t q("Q");
    film::real_t original = film::parratt(q, film.sample());
    {
        std::ofstream file(argv[1], std::ios::binary);
        se::output_archive_t archive(file);
        se::save_record(archive, original);
    }  // the archive is complete when it is destroyed

    // Every class is known to the registry by name from the library's start: the archive names
    // the classes of its objects, and loading makes them from those names.
    film::real_t loaded;
    {
        std::ifstream file(argv[1], std::ios::binary);
        se::input_archive_t archive(file);
        se::load_record(archive, loaded);
    }
    // The loaded copy has variables of its own: evaluate_with sets them (here Q) and evaluates.
    bool identical = true;
    for (int i = 0; i < 60; ++i) {
        const double value = 0.005 + (0.3 - 0.005) * i / 59;
        q.set_value(value);
        const double before = original.getp()->evaluate(), after = loaded.getp()->evaluate_with({value});
        identical = identical && before == after;
        std::printf("%.6f %.12e %.12e\n", value, before, after);
    }
    std::printf("%s\n", identical ? "loaded model identical" : "loaded model differs");
    return identical ? 0 : 1;
}
