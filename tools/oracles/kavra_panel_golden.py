#!/usr/bin/python3
"""Reference data for the analog synthesizer panel's filter graph.

Writes tests/data/kavra_filter_curve.csv: for three settings (cutoff Hz, resonance, slope index,
bass compensation) the graph's 161 points, 20 Hz to 20 kHz evenly in log frequency, as
(setting, i, x, y) in points of a graph at (10, 40)-(610, 340). The ladder is modelled on its own:
one stage is the analog one-pole wc / (s + wc), pre-warped at the cutoff and mapped with
scipy.signal.bilinear at 192 kHz; tap n (slope index + 1) is the stage to the n-th power; the loop
closes around the fourth power with k = 4.5 resonance, (1 + k comp) H_n / (1 + k H1^4), evaluated by
scipy.signal.freqz. The gain in dB is floored at -120, then mapped: x = gx0 + 6 + log10(f/20)/3
(gw - 12), y = gy0 + 8 + (24 - clamp(dB, -48, 24))/72 (gh - 16).
Run from anywhere: /usr/bin/python3 tools/oracles/kavra_panel_golden.py
"""
import math
import os

import numpy as np
from scipy import signal

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data")
RATE = 192000.0
GX0, GY0, GX1, GY1 = 10.0, 40.0, 610.0, 340.0
SETTINGS = [(1000.0, 0.15, 3, 0.0), (300.0, 0.9, 1, 1.0), (5000.0, 0.5, 3, 0.0)]


def response_db(cutoff, resonance, slope, comp, freqs):
    wc = 2 * RATE * math.tan(math.pi * cutoff / RATE)
    b1, a1 = signal.bilinear([wc], [1.0, wc], fs=RATE)
    n = min(slope, 3) + 1
    bn, an = np.array([1.0]), np.array([1.0])
    for _ in range(n):
        bn, an = np.polymul(bn, b1), np.polymul(an, a1)
    b4, a4 = np.array([1.0]), np.array([1.0])
    for _ in range(4):
        b4, a4 = np.polymul(b4, b1), np.polymul(a4, a1)
    k = 4.5 * min(max(resonance, 0.0), 1.0)
    # H_n / (1 + k B4/A4) = B_n A4 / (A_n (A4 + k B4))
    num = (1 + k * comp) * np.polymul(bn, a4)
    den = np.polymul(an, np.polyadd(a4, k * b4))
    _, h = signal.freqz(num, den, worN=freqs, fs=RATE)
    return 20 * np.log10(np.maximum(np.abs(h), 1e-6))


def main():
    freqs = np.array([20.0 * 1000.0 ** (i / 160) for i in range(161)])
    gw, gh = GX1 - GX0, GY1 - GY0
    rows = []
    for s, (cutoff, res, slope, comp) in enumerate(SETTINGS):
        db = response_db(cutoff, res, slope, comp, freqs)
        for i, (f, d) in enumerate(zip(freqs, db)):
            x = GX0 + 6 + math.log10(f / 20) / 3 * (gw - 12)
            y = GY0 + 8 + (24 - min(max(d, -48.0), 24.0)) / 72 * (gh - 16)
            rows.append(f"{s},{i},{x:.4f},{y:.4f}")
    with open(os.path.join(DATA, "kavra_filter_curve.csv"), "w") as out:
        out.write("# setting, point, x, y of the filter graph at (10, 40)-(610, 340); settings: ")
        out.write("; ".join(f"{c:g} Hz res {r:g} slope {n} comp {p:g}" for c, r, n, p in SETTINGS) + "\n")
        out.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
