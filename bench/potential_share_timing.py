"""Times and sizes a sphere potential of 10^5 positions given as plain numbers, called at 2 * 10^4
random q on one thread and on every core this process may run on: the build, the peak resident
memory after the build and after the calls (resource.getrusage, each configuration in a fresh
process), and the first call, which makes the worker copies, beside the second, which finds them.
Each package given (NAME=DIR) runs each configuration in a process of its own, taking turns
(package_rounds.py), and the best of each figure over the rounds is kept. Run by hand, e.g.
`python3.13 bench/potential_share_timing.py before=/work/before_python after=build/python`; it is
no test."""

import json
import os

from package_rounds import best_of_rounds, packages_from_arguments

POSITIONS = 100_000
POINTS = 20_000
ROUNDS = 2

ROUND = """
import array, json, random, resource, sys, time
from ulvane.core.entities import variable_obj
from ulvane.scattering import potential
from ulvane.scattering.material import material_obj


def peak_mb():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024


positions, points, threads = map(int, sys.argv[1:4])
rng = random.Random(3)
placed = [(rng.uniform(-500, 500), rng.uniform(-500, 500), rng.uniform(-500, 500)) for _ in range(positions)]
q = [array.array("d", (rng.uniform(-0.1, 0.1) for _ in range(points))) for _ in range(3)]
material = material_obj.amorphous(2.07e-6, 2.4e-8)
figures = {"before build (MB)": peak_mb()}
start = time.perf_counter()
f = potential.sphere(variable_obj("qx"), variable_obj("qy"), variable_obj("qz"), material, 20, pos=placed)
figures["build (s)"] = time.perf_counter() - start
figures["after build (MB)"] = peak_mb()
f.threads = threads
for call in ("first call (s)", "second call (s)"):
    start = time.perf_counter()
    f(*q)
    figures[call] = time.perf_counter() - start
figures["after the calls (MB)"] = peak_mb()
print(json.dumps(figures))
"""

COLUMNS = ("before build (MB)", "build (s)", "after build (MB)", "after the calls (MB)", "first call (s)",
           "second call (s)")


def main():
    packages = packages_from_arguments(__doc__)
    cores = len(os.sched_getaffinity(0))
    print(f"cores: {cores}, load average before: {os.getloadavg()[0]:.1f}")
    print(f"| package | threads | {' | '.join(COLUMNS)} | after the calls / after build | first / second call |")
    print("|---" * (len(COLUMNS) + 4) + "|")
    for threads in (1, cores):
        best = best_of_rounds(ROUND, [str(POSITIONS), str(POINTS), str(threads)], packages, ROUNDS)
        for name, figures in best.items():
            values = " | ".join(f"{figures[column]:.2f}" if "(s)" in column else f"{figures[column]:.0f}"
                                for column in COLUMNS)
            memory = figures["after the calls (MB)"] / figures["after build (MB)"]
            calls = figures["first call (s)"] / figures["second call (s)"]
            print(f"| {name} | {threads} | {values} | {memory:.2f} | {calls:.2f} |")
    print(f"load average after: {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
