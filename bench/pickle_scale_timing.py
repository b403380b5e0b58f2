"""Times pickling at the scale a process pool or cluster engine meets: a 10^7-point complex result
of a box potential (160 MB) and a box potential of 10^5 positions given as plain numbers, each
dumped and loaded with protocol 5, in band and with a buffer_callback (the buffers then out of
band), beside `bytes` of the same size and the potential's build from Python. Prints best of three
with the pickle's size (in band, and out of band plus the rest) and the load average before and
after. Run by hand with the built package on PYTHONPATH (build/python), pinned as it is to be
measured, e.g. `taskset -c 0-3 python3.13 bench/pickle_scale_timing.py`; it is no test."""

import array
import math
import os
import pickle
import random
import time

from ulvane.core.entities import variable_obj
from ulvane.scattering import potential
from ulvane.scattering.material import material_obj

POINTS = 10_000_000
POSITIONS = 100_000
RUNS = 3


def best_of(call):
    best = math.inf
    for _ in range(RUNS):
        start = time.perf_counter()
        call()
        best = min(best, time.perf_counter() - start)
    return best


def row(what, obj, size_reference):
    """Dump and load seconds and sizes, in band and with a buffer_callback."""
    data = pickle.dumps(obj, 5)
    dump = best_of(lambda: pickle.dumps(obj, 5))
    load = best_of(lambda: pickle.loads(data))
    buffers = []
    oob = pickle.dumps(obj, 5, buffer_callback=buffers.append)
    oob_dump = best_of(lambda: pickle.dumps(obj, 5, buffer_callback=[].append))
    oob_load = best_of(lambda: pickle.loads(oob, buffers=buffers))
    out_of_band = sum(memoryview(b).nbytes for b in buffers)
    print(f"| {what} | {dump:.3f} | {load:.3f} | {oob_dump:.3f} | {oob_load:.3f} | {len(data) / 1e6:.1f} MB "
          f"({len(data) / size_reference:.2f}x) | {len(buffers)}: {out_of_band / 1e6:.1f} + {len(oob) / 1e6:.1f} MB |")


def main():
    print(f"load average before: {os.getloadavg()[0]:.1f}")
    qx, qy, qz = variable_obj("qx"), variable_obj("qy"), variable_obj("qz")
    material = material_obj.amorphous(2.07e-6, 2.4e-8, name="Si")
    rng = random.Random(25)
    q = [array.array("d", (rng.uniform(-0.6, 0.6) for _ in range(POINTS))) for _ in range(3)]
    box = potential.box(qx, qy, qz, material, 10, 20, 30)
    result = box(*q)
    del q
    result_bytes = memoryview(result).nbytes
    print("| object | dump (s) | load (s) | dump, buffer_callback (s) | load, buffers (s) | pickle | out of band |")
    print("|---|---|---|---|---|---|---|")
    row(f"10^{round(math.log10(POINTS))}-point result", result, result_bytes)
    row("bytes of the same size", os.urandom(result_bytes), result_bytes)
    del result

    positions = [(float(i), 0.5 * i, -0.25 * i) for i in range(POSITIONS)]
    coordinates_bytes = 3 * 8 * POSITIONS
    build = best_of(lambda: potential.box(qx, qy, qz, material, 10, 20, 30, pos=positions))
    many = potential.box(qx, qy, qz, material, 10, 20, 30, pos=positions)
    row(f"potential of 10^{round(math.log10(POSITIONS))} positions", many, coordinates_bytes)
    row("bytes of its coordinates", os.urandom(coordinates_bytes), coordinates_bytes)
    print(f"| its build from Python | | {build:.3f} | | | | |")
    print(f"load average after: {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
