// The specular reflectivity of 100 Å of nickel on silicon for neutrons, by Parratt's recursion,
// with sharp interfaces and with rough ones (5 Å at the surface, 3 Å at the substrate). Prints
// one line per Q from 0.005 to 0.3 1/Å: Q, R sharp, R rough.
#include <cstdio>

#include "film.h"

int main() {
    film::film_t film;
    // A calculator is a functor of Q: set the variable, evaluate. It reads the sample's
    // parameters at every evaluation, so changing one changes the next value.
    ulvane::core::variable_t q("Q");
    film::real_t reflectivity = film::parratt(q, film.sample());

    std::printf("# Q (1/A)  R sharp  R rough (5 A surface, 3 A substrate)\n");
    const int points = 60;
    for (int i = 0; i < points; ++i) {
        const double value = 0.005 + (0.3 - 0.005) * i / (points - 1);
        q.set_value(value);
        film::set(film.surface_sigma, 0.0);
        film::set(film.interface_sigma, 0.0);
        const double sharp = reflectivity.getp()->evaluate();
        film::set(film.surface_sigma, 5.0);
        film::set(film.interface_sigma, 3.0);
        const double rough = reflectivity.getp()->evaluate();
        std::printf("%.6f %.12e %.12e\n", value, sharp, rough);
    }
}
