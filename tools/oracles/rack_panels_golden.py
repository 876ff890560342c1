#!/usr/bin/python3
"""Reference data for the pictures of the rack effects' editors and the basic synth's filter.

Writes three files into tests/data, each from the formulas written out here in numpy, without
the engine's code:
- rack_dist_curve.csv: the distortion unit's static curve mixed with the dry input,
  y = clamp((1 - mix) x + mix shape(type, x, drive), -1.1, 1.1), where g = 10^(drive/20),
  c = 1/sqrt(g) and shape is, by type: 0 tanh(xg) c; 1 (1 - e^-v, or (e^(0.7v) - 1)/0.7 below 0)
  c; 2 clip(xg, -1, 1) c; 3 sign(t)|t|^0.6 c with t = tanh(3xg); 4 the triangle fold of u = xg + 1
  taken modulo 4, times max(c, 0.35); 5 round(x q)/q with q = 2^(12 - 9.5 drive/36); 6 the diode
  1 - e^(-1.6v) above 0, else 1.2 t(t^2 + 27)/(9t^2 + 27) with t = clamp(v/2, -3, 3), times c;
  7 sin(xg pi/2) max(c, 0.35); 8 x; 9 (t(t^2 + 27)/(9t^2 + 27) - 0.46581197) 1.2 c with
  t = clamp(xg + 0.5, -3, 3). Rows: type, drive_db, mix, x, y.
- rack_wah_response.csv: the voice filter's response at rest for the auto-wah picture, 141
  frequencies f = 20 1000^(i/140) at 48 kHz: fc = clamp(cutoff, 16, 0.46 sr), F = tan(pi f/sr) /
  tan(pi fc/sr), Q = 0.707 40^res; low-pass |H|^2 = 1/((1 - F^2)^2 + (F/Q)^2), band-pass
  (F/Q)^2 times that; dB = 20 log10(max(|H|, 1e-9)) at mix 1. Rows: lowpass, cutoff, res, f, db.
- synth_panel_lowpass.csv: scipy.signal.freqz of the synth's cookbook low-pass (cutoff, Q) at
  48 kHz, on 241 frequencies spaced evenly in log from 30 Hz to 20 kHz. Rows: cutoff, q, f, db.
Run from anywhere: python3 tools/oracles/rack_panels_golden.py
"""
import math
import os
import sys

import numpy as np
from scipy import signal

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cookbook import design  # noqa: E402

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data")
RATE = 48000.0


def rational(t):
    return t * (t * t + 27) / (9 * t * t + 27)


def shape(kind, x, drive):
    g = 10 ** (drive / 20)
    c = 1 / math.sqrt(g)
    v = x * g
    if kind == 0:
        return math.tanh(v) * c
    if kind == 1:
        return (1 - math.exp(-v) if v >= 0 else (math.exp(0.7 * v) - 1) / 0.7) * c
    if kind == 2:
        return min(max(v, -1.0), 1.0) * c
    if kind == 3:
        t = math.tanh(3 * v)
        return math.copysign(abs(t) ** 0.6, t) * c
    if kind == 4:
        r = (v + 1) % 4.0
        return (r - 1 if r < 2 else 3 - r) * max(c, 0.35)
    if kind == 5:
        q = 2 ** (12 - 9.5 * drive / 36)
        return np.round(x * q) / q
    if kind == 6:
        if v > 0:
            return (1 - math.exp(-1.6 * v)) * c
        t = min(max(v / 2, -3.0), 3.0)
        return 1.2 * rational(t) * c
    if kind == 7:
        return math.sin(v * math.pi / 2) * max(c, 0.35)
    if kind == 8:
        return x
    t = min(max(v + 0.5, -3.0), 3.0)
    return (rational(t) - 0.46581197) * c * 1.2


def dist_rows():
    rows = []
    inputs = [-0.9, -0.35, 0.0, 0.4, 0.85]
    for kind in range(10):
        for drive, mix in [(12.0, 1.0), (30.0, 1.0), (6.0, 0.5)]:
            for x in inputs:
                y = min(max((1 - mix) * x + mix * shape(kind, x, drive), -1.1), 1.1)
                rows.append(f"{kind},{drive:g},{mix:g},{x:g},{y:.9f}")
    return rows


def wah_rows():
    rows = []
    f = 20 * 1000 ** (np.arange(141) / 140)
    for lowpass, cutoff, res in [(0, 350.0, 0.55), (0, 350.0 * 2 ** 2.5, 0.55), (1, 800.0, 0.2),
                                 (1, 800.0 * 2 ** 4, 0.9), (0, 2000.0, 0.0)]:
        fc = min(max(cutoff, 16.0), 0.46 * RATE)
        ff = np.clip(f, 1.0, 0.499 * RATE)
        F = np.tan(np.pi * ff / RATE) / np.tan(np.pi * fc / RATE)
        q = 0.707 * 40 ** min(max(res, 0.0), 1.0)
        h2 = 1 / ((1 - F * F) ** 2 + (F / q) ** 2)
        if not lowpass:
            h2 = h2 * (F / q) ** 2
        db = 20 * np.log10(np.maximum(np.sqrt(np.maximum(h2, 1e-18)), 1e-9))
        rows += [f"{lowpass},{cutoff:.6f},{res:g},{fi:.6f},{d:.6f}" for fi, d in zip(f, db)]
    return rows


def synth_rows():
    rows = []
    f = 30 * (20000 / 30) ** (np.arange(241) / 240)
    for cutoff, q in [(6000.0, 0.8), (1000.0, 0.707), (300.0, 8.0), (18000.0, 0.3)]:
        b, a = design(0, RATE, cutoff, q, 0.0)
        _, h = signal.freqz(b, a, worN=f, fs=RATE)
        db = 20 * np.log10(np.maximum(np.abs(h), 1e-10))
        rows += [f"{cutoff:g},{q:g},{fi:.6f},{d:.6f}" for fi, d in zip(f, db)]
    return rows


def write(name, header, rows):
    with open(os.path.join(DATA, name), "w") as out:
        out.write("# " + header + "\n" + "\n".join(rows) + "\n")


if __name__ == "__main__":
    write("rack_dist_curve.csv", "type,drive_db,mix,x,y", dist_rows())
    write("rack_wah_response.csv", "lowpass,cutoff,res,f,db", wah_rows())
    write("synth_panel_lowpass.csv", "cutoff,q,f,db", synth_rows())
