"""Builds a box potential from Python over n particle positions given as plain numbers, each
coordinate becoming its own free parameter, and prints the seconds the build took. Run by hand
with the built package on PYTHONPATH (build/python), one n a process, under /usr/bin/time -v for
the peak resident memory; it is no test."""

import sys
import time

from ulvane.core.entities import variable_obj
from ulvane.scattering import potential
from ulvane.scattering.material import material_obj


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 100_000
    qx, qy, qz = variable_obj("qx"), variable_obj("qy"), variable_obj("qz")
    material = material_obj.amorphous(2.07e-6, 2.4e-8, name="Si")
    positions = [(float(i), 0.5 * i, -0.25 * i) for i in range(n)]
    start = time.perf_counter()
    potential.box(qx, qy, qz, material, 10, 20, 30, pos=positions)
    print(f"{n} positions: built in {time.perf_counter() - start:.3f} s")


if __name__ == "__main__":
    main()
