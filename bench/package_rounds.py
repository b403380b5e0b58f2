"""Measures several builds of the package side by side for the timing scripts beside it: each
package (NAME=DIR on the command line, DIR holding a built `ulvane` package, such as build/python or
a copy of an earlier tree's) runs a round script in a process of its own, the packages taking turns
round by round so that they meet the same load, and the best of each figure over the rounds is
kept."""

import json
import os
import subprocess
import sys


def packages_from_arguments(usage):
    packages = dict(arg.split("=", 1) for arg in sys.argv[1:])
    if not packages or not all(packages.values()):
        sys.exit(usage)
    return packages


def best_of_rounds(script, arguments, packages, rounds):
    """{name: {figure: least value}} of `rounds` runs of `script`, which prints a JSON object of
    figures (times, least is best)."""
    best = {name: {} for name in packages}
    for _ in range(rounds):
        for name, directory in packages.items():
            done = subprocess.run([sys.executable, "-c", script, *arguments], capture_output=True, text=True,
                                  check=True, env={**os.environ, "PYTHONPATH": directory})
            for key, value in json.loads(done.stdout).items():
                best[name][key] = min(best[name].get(key, value), value)
    return best
