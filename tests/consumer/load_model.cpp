// A program of a user's own that loads a model from an archive file and evaluates it. It names no
// class of the model: the archive names them, and the registry of the library it links makes them,
// so it works only if the linked library registered every class at its start.
//
//   load_model <archive file>   prints the number of registered classes, then Q and R(Q) as
//                               archive_model prints them
#include <cstdio>
#include <fstream>

#include "ulvane/core/functor/functor_t.h"
#include "ulvane/core/serialization/handlers.h"
#include "ulvane/core/serialization/member_records.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: load_model <archive file>\n");
        return 2;
    }
    namespace se = ulvane::core::serialization;
    std::printf("registered classes: %zu\n", se::handlers().nameToHash.size());
    ulvane::core::functor_t<double> model;
    std::ifstream file(argv[1], std::ios::binary);
    se::input_archive_t archive(file);
    se::load_record(archive, model);
    for (int i = 0; i < 60; ++i) {
        const double q = 0.005 + (0.3 - 0.005) * i / 59;
        std::printf("%.6f %.12e\n", q, model.getp()->evaluate_with({q}));
    }
}
