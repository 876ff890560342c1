#!/usr/bin/python3
"""Reference responses of the wavetable synthesizer's voice filter, from scipy.

Writes tests/data/ulvo_filter_response.csv: rows of (type, cutoff, resonance, frequency, dB) at
48 kHz. Each filter is an independent model: the analog second-order prototype with
k = 1 / (0.707 * 40^r) in s normalised to the cutoff,

  lp12  1 / (s^2 + k s + 1)          bp     k s / (s^2 + k s + 1)
  hp12  s^2 / (s^2 + k s + 1)        notch  (s^2 + 1) / (s^2 + k s + 1)
                                     peak   (1 - s^2) / (s^2 + k s + 1)

taken to z by scipy.signal.bilinear with the cutoff prewarped (omega_c = 2 fs tan(pi fc / fs)),
its magnitude read by scipy.signal.freqz at each frequency. The cutoff is held to [16, 0.46 fs]
first, as the filter holds it.
Run from anywhere: /usr/bin/python3 tools/oracles/ulvo_filter_golden.py
"""
import os

import numpy as np
from scipy import signal

FS = 48000.0
HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "tests", "data", "ulvo_filter_response.csv")

TYPES = {0: "lp12", 2: "hp12", 4: "bp", 5: "notch", 6: "peak"}
CASES = [(1000.0, 0.0), (1000.0, 0.5), (250.0, 0.3), (6000.0, 0.8), (30000.0, 0.2)]
FREQS = [40.0, 125.0, 250.0, 500.0, 800.0, 1000.0, 1250.0, 2000.0, 4000.0, 6000.0, 9000.0, 15000.0, 20000.0]


def prototype(kind, k):
    den = [1.0, k, 1.0]
    num = {"lp12": [0.0, 0.0, 1.0], "hp12": [1.0, 0.0, 0.0], "bp": [0.0, k, 0.0],
           "notch": [1.0, 0.0, 1.0], "peak": [-1.0, 0.0, 1.0]}[kind]
    return num, den


def response(kind, fc, r, freqs):
    fc = min(max(fc, 16.0), 0.46 * FS)
    k = 1.0 / (0.707 * 40.0 ** r)
    wc = 2.0 * FS * np.tan(np.pi * fc / FS)
    num, den = prototype(kind, k)
    # s / wc: scale the coefficients of s^n by wc^-n
    num = [num[0] / wc**2, num[1] / wc, num[2]]
    den = [den[0] / wc**2, den[1] / wc, den[2]]
    b, a = signal.bilinear(num, den, fs=FS)
    _, h = signal.freqz(b, a, worN=np.asarray(freqs), fs=FS)
    return 20.0 * np.log10(np.maximum(np.abs(h), 1e-9))


def main():
    rows = []
    for t, kind in TYPES.items():
        for fc, r in CASES:
            for f, db in zip(FREQS, response(kind, fc, r, FREQS)):
                rows.append(f"{t},{fc:.1f},{r:.2f},{f:.1f},{db:.6f}")
    with open(OUT, "w") as out:
        out.write("# type,cutoff,resonance,frequency,dB at 48 kHz (scipy bilinear + freqz); "
                  "tools/oracles/ulvo_filter_golden.py\n")
        out.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
