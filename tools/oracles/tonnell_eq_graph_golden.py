#!/usr/bin/python3
"""Reference curve of the drum-kit pad EQ graph: the four bands' Audio EQ Cookbook sections
(cookbook.py; shelves at Q 0.7) at 48 kHz, their magnitudes from scipy's freqz in dB summed at the graph's N + 1
frequencies, 16 Hz * (22000 / 16) ^ (i / N), and clamped to +-18 dB. Bands at 0 dB are left out.

tonnell_eq_graph.csv rows: case,i,hz,db (cases numbered in the order of CASES), for a graph
244 points wide (N = 122).
Run from anywhere: python3 tools/oracles/tonnell_eq_graph_golden.py (needs python3-numpy and python3-scipy).
"""
import os
import sys

import numpy as np
from scipy.signal import freqz

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cookbook import design  # noqa: E402

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data")
FS = 48000.0
N = 122
# (kind, frequency, Q, gain): 3 low shelf, 2 bell, 4 high shelf.
CASES = {
    "bell": [(2, 400, 1.0, 12)],
    "clipped": [(3, 100, 0.7, 18), (2, 150, 1.0, 18)],
    "mixed": [(3, 80, 0.7, -6), (2, 500, 2.0, 4), (2, 3000, 0.5, -8), (4, 9000, 0.7, 6)],
}


def response_db(sections, f):
    total = 0.0
    for kind, f0, q, gain in sections:
        b, a = design(kind, FS, f0, q, gain)
        _, h = freqz(b, a, worN=[f], fs=FS)
        total += 10 * np.log10(max(abs(h[0]) ** 2, 1e-12))
    return float(np.clip(total, -18, 18))


def main():
    with open(os.path.join(DATA, "tonnell_eq_graph.csv"), "w") as out:
        out.write("# case,i,hz,db; cases: %s\n" % " ".join(CASES))
        for number, sections in enumerate(CASES.values()):
            for i in range(N + 1):
                hz = 16.0 * (22000.0 / 16.0) ** (i / N)
                out.write("%d,%d,%.6f,%.6f\n" % (number, i, hz, response_db(sections, hz)))


if __name__ == "__main__":
    main()
