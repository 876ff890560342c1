#!/usr/bin/python3
"""Reference data for the colour panels' pictures.

Writes, into tests/data:
  saturator_panel_transfer.csv  mode, drive dB, punish, auto gain, mix, output dB, u, v: the
                                saturator's transfer o*((1-mix)u + mix*c*shape(mode, g u)) clamped to
                                +-1.25, from the closed-form curves and make-up gain in float64;
  saturator_panel_thd.csv       the same settings, sine level, THD in percent of harmonics 2..10
                                against the fundamental, from numpy's FFT of one period of the shaped
                                sine (512 points);
  tubeeq_panel_response.csv     low Hz, low boost, low cut, high Hz, high boost, width, cut Hz, high
                                cut, sample rate, frequency, dB: the tube EQ's four display sections
                                (cookbook designs) through scipy.signal.sosfreqz.
Run from anywhere: python3 tools/oracles/color_panels_golden.py
"""
import os

import numpy as np
from scipy import signal

import cookbook
from color_golden import comp, shape

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data")

# mode, drive dB, punish, auto gain, mix, output dB
SETTINGS = [(m, d, p, a, mix, out) for m in range(9)
            for (d, p, a, mix, out) in ((6.0, 0, 1, 1.0, 0.0), (18.0, 1, 0, 0.6, -3.0))]
SETTINGS += [(4, 12.0, 0, 1, 0.0, 0.0)]  # mix 0: a straight line, no harmonics


def transfer(setting, u):
    mode, drive_db, punish, auto, mix, out = setting
    g = 10 ** ((drive_db + (18 if punish else 0)) / 20)
    o = 10 ** (out / 20)
    c = comp(mode, g, bool(auto))
    return o * ((1 - mix) * u + mix * c * shape(mode, g * u))


def main():
    with open(os.path.join(DATA, "saturator_panel_transfer.csv"), "w") as f:
        f.write("# mode, drive_db, punish, auto_gain, mix, output_db, u, transfer clamped to +-1.25\n")
        for s in SETTINGS:
            for u in (-1.0, -0.5, 0.0, 0.3, 1.0):
                v = float(np.clip(transfer(s, np.float64(u)), -1.25, 1.25))
                f.write(",".join(repr(float(x)) for x in (*s, u, v)) + "\n")
    with open(os.path.join(DATA, "saturator_panel_thd.csv"), "w") as f:
        f.write("# mode, drive_db, punish, auto_gain, mix, output_db, level, THD percent\n")
        n = 512
        for s in SETTINGS:
            for level in (0.5, 0.1):
                y = transfer(s, level * np.sin(2 * np.pi * np.arange(n) / n))
                a = 2 * np.abs(np.fft.rfft(y)) / n
                thd = 100 * np.sqrt(np.sum((a[2:11] / max(a[1], 1e-9)) ** 2))
                f.write(",".join(repr(float(x)) for x in (*s, level, thd)) + "\n")
    with open(os.path.join(DATA, "tubeeq_panel_response.csv"), "w") as f:
        f.write("# low_hz, low_boost, low_cut, high_hz, high_boost, width, cut_hz, high_cut, rate, freq, dB\n")
        cases = [
            (60, 0, 0, 10000, 0, 0.6, 20000, 0, 48000),
            (60, 3, 2, 10000, 2, 0.6, 20000, 0, 48000),
            (30, 8, 6, 5000, 5, 0.2, 10000, 4, 44100),
            (100, 12, 12, 16000, 11, 1.0, 5000, 12, 96000),
        ]
        for c in cases:
            lo, lb, la, hi, hb, bw, cut, ha, rate = c
            sections = [(3, 1.6 * lo, 1.1, lb), (3, 4 * lo, 0.9, -0.6 * la),
                        (2, hi, 2.4 * 0.17 ** bw, hb), (4, cut, 0.55, -ha)]
            sos = []
            for kind, f0, q, gain in sections:
                b, a = cookbook.design(kind, rate, min(max(f0, 10.0), 0.49 * rate), max(q, 0.05), gain)
                sos.append([*b, *a])
            freqs = np.minimum(np.geomspace(16.0, 24000.0, 40), 0.49 * rate)
            _, h = signal.sosfreqz(np.array(sos), worN=freqs, fs=rate)
            for fr, hv in zip(freqs, h):
                db = 20 * np.log10(max(abs(hv), 1e-30))
                f.write(",".join(repr(float(x)) for x in (*c, fr, db)) + "\n")


if __name__ == "__main__":
    main()
