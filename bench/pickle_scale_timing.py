"""Times pickling at the scale a process pool or cluster engine meets: a 10^7-point complex result
of a box potential (160 MB) and a box potential of 10^5 positions given as plain numbers, each
dumped and loaded with protocol 5, in band and with a buffer_callback (the buffers then out of
band), beside `bytes` of the same size timed in the same process, and the potential's build from
Python. For each package given (NAME=DIR), each in a process of its own, taking turns
(package_rounds.py), prints the best of three in each of the rounds, the result's times over
those of its `bytes`, the pickle's size (in band, and out of band plus the rest) and the load
average before and after. Run by hand with the built packages, pinned as they are to be measured,
e.g. `taskset -c 0-7 python3.13 bench/pickle_scale_timing.py before=/tmp/old/python
after=build/python`; it is no test."""

import os

from package_rounds import best_of_rounds, packages_from_arguments

ROUNDS = 2
WAYS = ("dump", "load", "dump, buffer_callback", "load, buffers")

ROUND = """
import array, json, math, os, pickle, random, time
from ulvane.core.entities import variable_obj
from ulvane.scattering import potential
from ulvane.scattering.material import material_obj

POINTS, POSITIONS, RUNS = 10_000_000, 100_000, 3


def best_of(call):
    best = math.inf
    for _ in range(RUNS):
        start = time.perf_counter()
        call()
        best = min(best, time.perf_counter() - start)
    return best


def figures(what, obj):
    data = pickle.dumps(obj, 5)
    buffers = []
    oob = pickle.dumps(obj, 5, buffer_callback=buffers.append)
    return {
        f"{what}|dump": best_of(lambda: pickle.dumps(obj, 5)),
        f"{what}|load": best_of(lambda: pickle.loads(data)),
        f"{what}|dump, buffer_callback": best_of(lambda: pickle.dumps(obj, 5, buffer_callback=[].append)),
        f"{what}|load, buffers": best_of(lambda: pickle.loads(oob, buffers=buffers)),
        f"{what}|size": len(data),
        f"{what}|out of band": sum(memoryview(b).nbytes for b in buffers),
        f"{what}|buffers": len(buffers),
        f"{what}|rest": len(oob),
    }


qx, qy, qz = variable_obj("qx"), variable_obj("qy"), variable_obj("qz")
material = material_obj.amorphous(2.07e-6, 2.4e-8, name="Si")
rng = random.Random(25)
q = [array.array("d", (rng.uniform(-0.6, 0.6) for _ in range(POINTS))) for _ in range(3)]
result = potential.box(qx, qy, qz, material, 10, 20, 30)(*q)
del q
out = figures("result", result)
out.update(figures("result bytes", os.urandom(memoryview(result).nbytes)))
del result
positions = [(float(i), 0.5 * i, -0.25 * i) for i in range(POSITIONS)]
out["build"] = best_of(lambda: potential.box(qx, qy, qz, material, 10, 20, 30, pos=positions))
out.update(figures("positions", potential.box(qx, qy, qz, material, 10, 20, 30, pos=positions)))
out.update(figures("positions bytes", os.urandom(3 * 8 * POSITIONS)))
print(json.dumps(out))
"""

# Key, name, and whether its times are given over those of its bytes (the potential's are mostly
# its build).
OBJECTS = [("result", "10^7-point result", True), ("positions", "potential of 10^5 positions", False)]


def main():
    packages = packages_from_arguments(__doc__)
    print(f"load average before: {os.getloadavg()[0]:.1f}")
    best = best_of_rounds(ROUND, [], packages, ROUNDS)
    print("| object | package | " + " | ".join(f"{way} (s)" for way in WAYS) + " | pickle | out of band |")
    print("|---|---|" + "---|" * (len(WAYS) + 2))
    for key, what, over_bytes in OBJECTS:
        for name, got in best.items():
            reference = f"{key} bytes"
            ratio = {w: f" ({got[f'{key}|{w}'] / got[f'{reference}|{w}']:.2f}x)" if over_bytes else "" for w in WAYS}
            times = " | ".join(f"{got[f'{key}|{w}']:.4f}{ratio[w]}" for w in WAYS)
            size = got[f"{key}|size"]
            print(f"| {what} | {name} | {times} | {size / 1e6:.1f} MB | {got[f'{key}|buffers']}: "
                  f"{got[f'{key}|out of band'] / 1e6:.1f} + {got[f'{key}|rest'] / 1e6:.1f} MB |")
            print(f"| its bytes | {name} | " + " | ".join(f"{got[f'{reference}|{w}']:.4f}" for w in WAYS) +
                  f" | {got[f'{reference}|size'] / 1e6:.1f} MB | |")
    for name, got in best.items():
        print(f"| potential's build from Python | {name} | | {got['build']:.3f} | | | | |")
    print(f"load average after: {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
