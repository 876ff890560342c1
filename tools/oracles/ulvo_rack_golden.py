#!/usr/bin/python3
"""Reference data of the synthesizer's effects-rack units, from numpy and scipy.

Writes into tests/data:
- ulvo_rack_shapes.csv: (type, x, drive_db, y) of the distortion's ten static curves, each curve
  written out here from its formula in float64.
- ulvo_rack_squash.csv: rows "law, level_db, gain_db" of the squash's gain law on a 1 dB grid
  (it is linear between its corners, which all fall on whole dB, so linear interpolation between rows is
  exact), and rows "sum, frequency, dB" of the three bands' sum at amount 0: low-pass 120 Hz
  twice, plus high-pass 120 Hz twice times (low-pass 2500 Hz twice + high-pass 2500 Hz twice),
  cookbook sections (Q 0.707) read by scipy.signal.freqz at 48 kHz.
- ulvo_rack_shifter.csv: "image, frequency, shift_hz, dB": the level of the unwanted sideband
  against the wanted one for a tone at `frequency` shifted by `shift_hz`, predicted from the two
  all-pass chains' responses (scipy.signal.freqz, chain A one sample late): the output is
  A' cos(theta) + B sin(theta), so for a tone whose chain outputs carry phases alpha and beta the
  two sidebands have magnitudes |e^(i alpha) -/+ i e^(i beta)| / 2 (wanted / image).
- ulvo_rack_phaser.csv: (stages, frequency, dB) of the phaser held still (depth 0, centre 900 Hz,
  no feedback, mix 1): half the input plus half of it through `stages` first-order all-passes
  (a + z^-1) / (1 + a z^-1), a = (t - 1) / (t + 1), t = tan(pi 900 / fs), by scipy.signal.freqz.
Run from anywhere: /usr/bin/python3 tools/oracles/ulvo_rack_golden.py
"""
import math
import os
import sys

import numpy as np
from scipy import signal

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import cookbook  # noqa: E402

DATA = os.path.join(HERE, "..", "..", "tests", "data")
FS = 48000.0


def soft(t):
    return t * (t * t + 27.0) / (9.0 * t * t + 27.0)


def curve(kind, x, d):
    g = 10.0 ** (d / 20.0)
    comp = 1.0 / math.sqrt(g)
    fold = max(comp, 0.35)
    levels = 2.0 ** (12.0 - 9.5 * d / 36.0)
    u = g * x
    if kind == 0:
        return math.tanh(u) * comp
    if kind == 1:
        return (1.0 - math.exp(-u) if u >= 0 else (1.0 - math.exp(0.7 * u)) / -0.7) * comp
    if kind == 2:
        return min(max(u, -1.0), 1.0) * comp
    if kind == 3:
        t = math.tanh(3.0 * u)
        return math.copysign(abs(t) ** 0.6, t) * comp
    if kind == 4:
        r = math.fmod(u + 1.0, 4.0)
        r = r + 4.0 if r < 0 else r
        return (r - 1.0 if r < 2.0 else 3.0 - r) * fold
    if kind == 5:
        v = x * levels
        return math.copysign(math.floor(abs(v) + 0.5), v) / levels
    if kind == 6:
        return (1.0 - math.exp(-1.6 * u) if u > 0 else 1.2 * soft(min(max(u / 2.0, -3.0), 3.0))) * comp
    if kind == 7:
        return math.sin(u * math.pi / 2.0) * fold
    if kind == 8:
        return x
    return (soft(min(max(u + 0.5, -3.0), 3.0)) - soft(0.5)) * comp * 1.2


def shapes():
    xs = [-1.5, -0.7, -0.2, 0.0, 0.05, 0.3, 0.9, 2.0]
    drives = [0.0, 12.0, 36.0]
    rows = []
    for kind in range(10):
        for d in drives:
            for x in xs:
                rows.append(f"{kind},{x},{d},{curve(kind, x, d):.9g}")
    # The corners the unit's documentation names: the fold turning back, the coarsest crush.
    for kind, x, d in [(4, 1.0, 0.0), (4, 2.0, 0.0), (5, 0.3, 36.0), (10, 0.4, 12.0)]:
        rows.append(f"{kind},{x},{d},{curve(min(kind, 9), x, d):.9g}")
    write("ulvo_rack_shapes.csv", "type,x,drive_db,y (float64 formulas)", rows)


def law(x):
    up = min(max(-34.0 - x, 0.0) * 0.6, 18.0) * min(max((x + 80.0) / 20.0, 0.0), 1.0)
    return up + max(x + 16.0, 0.0) * -0.75


def squash():
    rows = [f"0,{x},{law(x):.6f}" for x in range(-120, 13)]
    freqs = np.geomspace(20.0, 20000.0, 61)
    h = np.ones(len(freqs), dtype=complex)

    def section(kind, f0):
        b, a = cookbook.design(kind, FS, f0, 0.707, 0.0)
        return signal.freqz(b, a, worN=freqs, fs=FS)[1]

    low = section(0, 120.0) ** 2
    above = section(1, 120.0) ** 2
    h = low + above * (section(0, 2500.0) ** 2 + section(1, 2500.0) ** 2)
    rows += [f"1,{f:.3f},{20.0 * math.log10(abs(v)):.6f}" for f, v in zip(freqs, h)]
    write("ulvo_rack_squash.csv", "0,level_db,gain_db (gain law) | 1,frequency,dB (band sum at amount 0)", rows)


def chain(coefs, freqs):
    h = np.ones(len(freqs), dtype=complex)
    for c in coefs:
        h *= signal.freqz([c, 0.0, -1.0], [1.0, 0.0, -c], worN=freqs, fs=FS)[1]
    return h


def shifter():
    a_coefs = [0.4794009, 0.8762185, 0.97659755, 0.9974992]
    b_coefs = [0.1617585, 0.7330289, 0.94534963, 0.99059916]
    rows = []
    for f, shift in [(1000.0, 20.0), (1000.0, -20.0), (5000.0, 300.0), (200.0, 50.0)]:
        freqs = np.array([f])
        a = chain(a_coefs, freqs)[0] * np.exp(-2j * np.pi * f / FS)  # one sample late
        b = chain(b_coefs, freqs)[0]
        plus, minus = abs(a - 1j * b) / 2.0, abs(a + 1j * b) / 2.0
        # A negative shift turns the oscillator backwards: sin(theta) changes sign and so does
        # the frequency of each sideband, so the wanted one is |a - i b| / 2 either way.
        wanted, image = plus, minus
        rows.append(f"{f},{shift},{20.0 * math.log10(image / wanted):.4f}")
    write("ulvo_rack_shifter.csv", "frequency,shift_hz,image dB below the wanted sideband", rows)


def write(name, header, rows):
    with open(os.path.join(DATA, name), "w") as out:
        out.write(f"# {header}; tools/oracles/ulvo_rack_golden.py\n")
        out.write("\n".join(rows) + "\n")


def phaser():
    t = math.tan(math.pi * 900.0 / FS)
    a = (t - 1.0) / (t + 1.0)
    freqs = np.array([100.0, 300.0, 500.0, 700.0, 900.0, 1200.0, 2000.0, 4000.0, 9000.0])
    ap = signal.freqz([a, 1.0], [1.0, a], worN=freqs, fs=FS)[1]
    rows = []
    for stages in (2, 4, 8):
        h = 0.5 + 0.5 * ap**stages
        rows += [f"{stages},{f:.1f},{20.0 * math.log10(max(abs(v), 1e-9)):.5f}" for f, v in zip(freqs, h)]
    write("ulvo_rack_phaser.csv", "stages,frequency,dB of the still phaser at mix 1", rows)


if __name__ == "__main__":
    phaser()
    shapes()
    squash()
    shifter()
