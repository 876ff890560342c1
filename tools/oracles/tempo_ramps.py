#!/usr/bin/python3
"""Reference seconds/beats/tempo for tempo maps with ramps, by numeric integration.

A ramp moves the tempo linearly with the beat position, so the time to reach beat b is the
integral of 60 / bpm(x) over x in [0, b]; the beat at time t is found by root finding on that
integral, and the tempo at time t is bpm(beat(t)). No closed form is used here, so the golden file
checks the engine's closed forms independently.

Writes tests/data/tempo_ramps.json:
  {"cases": [{"name", "default_bpm", "points": [[beat, bpm, ramp], ...],
              "beat_to_sec": [[beat, sec], ...], "sec_to_beat": [[sec, beat, bpm], ...]}]}
The points are already clean (sorted, distinct, first at beat 0, tempos in 20..999).
Run with the system Python (Debian python3-numpy, python3-scipy): /usr/bin/python3 tools/oracles/tempo_ramps.py
"""
import json
import math
import pathlib

import numpy as np
from scipy import integrate, optimize

CASES = [
    ("accelerating", 120.0, [(0.0, 60.0, True), (4.0, 120.0, False)]),
    ("down, up, jump", 120.0, [(0.0, 140.0, True), (8.0, 70.0, True), (11.0, 200.0, False), (16.0, 90.0, False)]),
    ("shallow", 120.0, [(0.0, 100.0, True), (16.0, 100.5, False)]),
    ("ramps after a step", 100.0, [(0.0, 120.0, False), (2.0, 90.0, True), (6.5, 180.0, True), (9.0, 45.0, False)]),
    ("extremes", 120.0, [(0.0, 20.0, True), (1.0, 999.0, True), (2.0, 20.0, False)]),
]


def bpm_at_beat(points, b):
    """Tempo at beat b: constant before the first point and after the last, linear on ramps."""
    if b <= points[0][0]:
        return points[0][1]
    for (b0, t0, ramp), (b1, t1, _) in zip(points, points[1:]):
        if b0 <= b < b1:
            return t0 + (t1 - t0) * (b - b0) / (b1 - b0) if ramp else t0
    return points[-1][1]


def seconds_at_beat(points, b):
    if b <= 0.0:
        return b * 60.0 / points[0][1]
    breaks = [p[0] for p in points if 0.0 < p[0] < b]
    edges = [0.0] + breaks + [b]
    total = 0.0
    for lo, hi in zip(edges, edges[1:]):
        # Integrate inside one piece, nudged off the edges where the tempo may jump.
        value, _ = integrate.quad(lambda x: 60.0 / bpm_at_beat(points, x), lo, hi, epsabs=1e-13, epsrel=1e-13,
                                  limit=200)
        total += value
    return total


def beat_at_seconds(points, t):
    if t <= 0.0:
        return t * points[0][1] / 60.0
    hi = 1.0
    while seconds_at_beat(points, hi) < t:
        hi *= 2.0
    return optimize.brentq(lambda b: seconds_at_beat(points, b) - t, 0.0, hi, xtol=1e-15, rtol=1e-15, maxiter=500)


def main():
    out = []
    for name, default_bpm, points in CASES:
        last = points[-1][0]
        beats = sorted(set(np.round(np.concatenate([[-1.0, -0.25], np.linspace(0.0, last + 3.0, 23)]), 12).tolist()
                           + [p[0] for p in points] + [p[0] + 0.001 for p in points]))
        end_sec = seconds_at_beat(points, last + 3.0)
        secs = sorted(set(np.round(np.concatenate([[-0.5], np.linspace(0.0, end_sec, 23)]), 12).tolist()
                          + [seconds_at_beat(points, p[0]) for p in points[1:]]))
        rows_b = [[b, seconds_at_beat(points, b)] for b in beats]
        rows_s = []
        for t in secs:
            b = beat_at_seconds(points, t)
            rows_s.append([t, b, bpm_at_beat(points, b)])
        out.append({"name": name, "default_bpm": default_bpm, "points": [[b, t, r] for b, t, r in points],
                    "beat_to_sec": rows_b, "sec_to_beat": rows_s})
    path = pathlib.Path(__file__).resolve().parents[2] / "tests" / "data" / "tempo_ramps.json"
    # One case's field, or one table row, per line.
    lines = []
    for case in out:
        fields = [f' "{k}": {json.dumps(case[k])}' for k in ("name", "default_bpm", "points")]
        fields += [f' "{k}": [\n' + ",\n".join("  " + json.dumps(row) for row in case[k]) + "]"
                   for k in ("beat_to_sec", "sec_to_beat")]
        lines.append("{\n" + ",\n".join(fields) + "}")
    path.write_text('{"cases": [\n' + ",\n".join(lines) + "]}\n")
    print(f"wrote {path}")


if __name__ == "__main__":
    main()
