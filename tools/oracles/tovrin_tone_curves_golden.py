#!/usr/bin/python3
"""Where the amp rig panel's large spectra picture puts the record's and the captured tone's points.

Two 60-point spectra at 25 x 2^(i/6) Hz (float32), shaped like a guitar cabinet: the record's from
three resonances summed in dB, the captured tone's the same with a few dB of error. The scale is
worked out here from the picture's rules: the points from 30 Hz to 16 kHz are drawn; the peak is
the largest drawn value inside the guitar band (75 Hz to 9 kHz) over both curves; the scale's top
is ceil((peak + 7) / 6) * 6 dB and its bottom 54 dB lower; x is logarithmic from 30 Hz to 16 kHz
over the picture's width and y linear in dB over the plot (26 points below the top, 16 above the
bottom), clamped to 5 % beyond it.

Writes tests/data/tovrin_tone_curves.csv: a comment line with the rectangle and the scale, then rows
of point, record dB, captured dB, x, record y, captured y (drawn points only).
Run from anywhere: python3 tools/oracles/tovrin_tone_curves_golden.py
"""
import os

import numpy as np

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data", "tovrin_tone_curves.csv")
X0, Y0, X1, Y1 = 40.0, 20.0, 740.0, 320.0


def resonance(f, f0, q, gain):
    r = (f / f0 - f0 / f) * q
    return gain / (1.0 + r * r)


def main():
    i = np.arange(60)
    f = (25.0 * np.exp2(i / 6.0)).astype(np.float32)
    record = (-30.0 + resonance(f, 110.0, 1.2, 9.0) + resonance(f, 2400.0, 1.5, 7.0)
              - 24.0 * (f > 5000) * np.log2(np.maximum(f, 1.0) / 5000.0)).astype(np.float32)
    captured = (record + 2.5 * np.sin(i / 5.0)).astype(np.float32)
    drawn = (f >= 30.0) & (f <= 16000.0)
    band = drawn & (f >= 75.0) & (f <= 9000.0)
    peak = max(record[band].max(), captured[band].max())
    top_db = np.ceil((peak + 7.0) / 6.0) * 6.0
    bottom_db = top_db - 54.0
    top, bottom = Y0 + 26.0, Y1 - 16.0
    x = X0 + (X1 - X0) * np.log(np.maximum(f.astype(np.float64), 1.0) / 30.0) / np.log(16000.0 / 30.0)

    def y(v):
        t = np.clip((v.astype(np.float64) - bottom_db) / (top_db - bottom_db), -0.05, 1.05)
        return bottom - (bottom - top) * t

    with open(OUT, "w") as out:
        out.write(f"# rect {X0} {Y0} {X1} {Y1} top_db {top_db} bottom_db {bottom_db}\n")
        for k in np.nonzero(drawn)[0]:
            out.write(f"{k},{record[k]!r},{captured[k]!r},{x[k]:.4f},{y(record[k:k + 1])[0]:.4f},"
                      f"{y(captured[k:k + 1])[0]:.4f}\n")


if __name__ == "__main__":
    main()
