#!/usr/bin/python3
"""Reference data for the vocoder's filter bank, from scipy.signal.freqz.

Each band is three identical constant-peak band-pass sections, H(z) = b0 (1 - z^-2) /
(1 + a1 z^-1 + a2 z^-2), laid out geometrically over a range. This script designs the bank for a
few layouts and measures the cascade with freqz.

Writes tests/data/vocoder_bank.csv with rows (all numbers):
  0,<layout>,<sample rate>,<bands>,<low Hz>,<high Hz>,<sharpness>   the layouts
  1,<layout>,<q>,<normaliser>,<spacing r>                          the layout's design values
  2,<layout>,<band>,<peak Hz>,<lower -3 dB Hz>,<upper -3 dB Hz>      measured on each band's cascade
  3,<layout>,<Hz>,<dB>   the bank's summed power times the normaliser, over the inner range
Run from anywhere: python3 tools/oracles/vocoder_bank_golden.py
"""
import os

import numpy as np
from scipy import optimize, signal

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data")

LAYOUTS = [
    # sample rate, bands, low, high, sharpness
    (48000.0, 8, 90.0, 9000.0, 0.5),
    (48000.0, 20, 90.0, 9000.0, 0.5),
    (48000.0, 32, 90.0, 9000.0, 0.5),
    (48000.0, 20, 90.0, 9000.0, 1.0),
    (48000.0, 20, 90.0, 9000.0, 0.0),
    (44100.0, 16, 50.0, 16000.0, 0.5),
    (48000.0, 12, 500.0, 2000.0, 0.5),
]


def layout(rate, bands, low, high, sharpness):
    high = min(max(high, 4.0 * low), 0.45 * rate)
    ratio = high / low
    r = ratio ** (1.0 / bands)
    q = np.clip(2.0 ** (3.0 * (sharpness - 0.5)) * np.sqrt(2.0 ** (1.0 / 3.0) - 1.0) * np.sqrt(r) / (r - 1.0), 0.5, 60.0)
    power = lambda x: (1.0 + q * q * (x - 1.0 / x) ** 2) ** -3.0
    s = sum(power(r ** k) + power(r ** (k + 0.5)) for k in range(-8, 9))
    normaliser = np.clip(2.0 / s, 0.25, 8.0)
    centres = [low * ratio ** ((k + 0.5) / bands) for k in range(bands)]
    return q, normaliser, r, centres


def section(freq, q, rate):
    w = 2.0 * np.pi * freq / rate
    alpha = np.sin(w) / (2.0 * max(q, 0.1))
    b0 = alpha / (1.0 + alpha)
    return [b0, 0.0, -b0], [1.0, -2.0 * np.cos(w) / (1.0 + alpha), (1.0 - alpha) / (1.0 + alpha)]


def cascade_power(b, a, rate, hz):
    _, h = signal.freqz(b, a, worN=np.atleast_1d(hz), fs=rate)
    return np.abs(h) ** 6  # three identical sections, power


def main():
    rows = ["# vocoder filter bank: layouts, design values, -3 dB edges and the flat sum (scipy.signal.freqz)"]
    for i, (rate, bands, low, high, sharp) in enumerate(LAYOUTS):
        rows.append(f"0,{i},{rate:.1f},{bands},{low:.1f},{high:.1f},{sharp}")
        q, normaliser, r, centres = layout(rate, bands, low, high, sharp)
        rows.append(f"1,{i},{q:.9g},{normaliser:.9g},{r:.9g}")
        designs = []
        for k, fc in enumerate(centres):
            b, a = section(min(max(fc, 10.0), 0.49 * rate), q, rate)
            designs.append((b, a))
            p = lambda f: float(cascade_power(b, a, rate, f)[0])
            peak = optimize.minimize_scalar(lambda f: -p(f), bounds=(fc / r, min(fc * r, 0.499 * rate)),
                                            method="bounded", options={"xatol": 1e-6}).x
            lower = optimize.brentq(lambda f: p(f) - 0.5, 1.0, peak, xtol=1e-9)
            upper = optimize.brentq(lambda f: p(f) - 0.5, peak, 0.4999 * rate, xtol=1e-9)
            rows.append(f"2,{i},{k},{peak:.9g},{lower:.9g},{upper:.9g}")
        # Between the third band's centre and the third from the top: away from the range's ends.
        hz = np.geomspace(centres[2], centres[-3], 41)
        total = sum(cascade_power(b, a, rate, hz) for b, a in designs) * normaliser
        for f, t in zip(hz, total):
            rows.append(f"3,{i},{f:.9g},{10.0 * np.log10(t):.6f}")
    path = os.path.join(DATA, "vocoder_bank.csv")
    with open(path, "w") as out:
        out.write("\n".join(rows) + "\n")
    print("wrote", path)


if __name__ == "__main__":
    main()
