#!/usr/bin/python3
"""Reference data for the clipper's static transfer curve as its editor draws it.

Writes tests/data/clipper_curve.csv: for a ceiling c (linear) and shape s, the knee width
k = clamp(s, 0, 1) * c; below 1e-6 the curve is min(x, c), else x up to t = c - k, then
t + k * tanh((x - t) / k), never above c. Rows: ceiling_db, shape, input x, output y, for the
inputs the editor's plot spans (0 to 2) and the settings the tests use.
Run from anywhere: python3 tools/oracles/clipper_curve_golden.py
"""
import os

import numpy as np

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data")


def clip(x, c, s):
    x = np.asarray(x, dtype=np.float64)
    k = np.clip(s, 0.0, 1.0) * c
    if k < 1e-6:
        return np.minimum(x, c)
    t = c - k
    y = np.where(x <= t, x, t + k * np.tanh((x - t) / k))
    return np.minimum(y, c)


def main():
    settings = [(-6.0, 0.0), (0.0, 1.0), (-1.0, 0.3), (-3.0, 0.5), (-12.0, 0.8), (-24.0, 0.05)]
    # The five inputs the screenshot test reads, then a sweep across the plot.
    xs = np.concatenate([[0.2, 0.4, 0.7, 1.2, 1.8], np.linspace(0.0, 2.0, 41)])
    lines = ["# The clipper's transfer curve y = clip(x) (numpy, float64).",
             "# ceiling_db,shape,x,y"]
    for ceiling_db, shape in settings:
        c = 10.0 ** (ceiling_db / 20.0)
        for x, y in zip(xs, clip(xs, c, shape)):
            lines.append(f"{ceiling_db:g},{shape:g},{x:.6f},{y:.9f}")
    with open(os.path.join(DATA, "clipper_curve.csv"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
