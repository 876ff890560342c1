#!/usr/bin/python3
"""Reference data for the second-order filter section.

Writes, into tests/data:
  biquad_response.csv  magnitudes (dB) of cookbook sections over a grid of kinds, sample rates,
                       frequencies, Q and gains, evaluated with scipy.signal.freqz;
  biquad_lfilter.csv   a fixed noise input and its filtering by a few sections with
                       scipy.signal.lfilter (float64).
Run from anywhere: python3 tools/oracles/biquad_golden.py
"""
import os
import sys

import numpy as np
from scipy import signal

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cookbook  # noqa: E402

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data")

RATES = [44100.0, 48000.0, 96000.0]
FREQS = [100.0, 500.0, 2000.0, 12000.0]
QS = [0.5, 0.7071, 3.0]
GAINS = [-12.0, 9.0]
EVAL_POINTS = 10


def eval_freqs(fs, f0):
    pts = list(np.geomspace(20.0, 0.45 * fs, EVAL_POINTS)) + [f0]
    return np.array(sorted(pts))


def self_check():
    # The cookbook low/high-pass at Q = 1/sqrt(2) is scipy's second-order Butterworth.
    for btype, kind in (("lowpass", 0), ("highpass", 1)):
        b, a = cookbook.design(kind, 48000.0, 1000.0, 1 / np.sqrt(2), 0.0)
        bb, ab = signal.butter(2, 1000.0, btype=btype, fs=48000.0)
        assert np.allclose(b, bb, rtol=1e-9, atol=1e-12) and np.allclose(a, ab, rtol=1e-9, atol=1e-12)


def write_response():
    path = os.path.join(DATA, "biquad_response.csv")
    with open(path, "w") as out:
        out.write("# Audio EQ Cookbook section magnitudes, scipy.signal.freqz in float64.\n")
        out.write("# kind,sample_rate,freq_hz,q,gain_db, then pairs eval_hz,magnitude_db\n")
        for kind in range(6):
            gains = GAINS if kind in (2, 3, 4) else [0.0]
            for fs in RATES:
                for f0 in FREQS:
                    for q in QS:
                        for g in gains:
                            b, a = cookbook.design(kind, fs, f0, q, g)
                            fr = eval_freqs(fs, f0)
                            _, h = signal.freqz(b, a, worN=fr, fs=fs)
                            mag = 20 * np.log10(np.abs(h))
                            cells = [f"{kind}", f"{fs:g}", f"{f0:g}", f"{q:g}", f"{g:g}"]
                            for f, m in zip(fr, mag):
                                cells += [f"{f:.4f}", f"{m:.6f}"]
                            out.write(",".join(cells) + "\n")


# (kind, sample rate, frequency, Q, gain): two sections of each kind.
FILTERED = [
    (0, 48000.0, 1000.0, 0.7071, 0.0),
    (0, 44100.0, 5000.0, 2.0, 0.0),
    (1, 48000.0, 200.0, 0.7071, 0.0),
    (1, 96000.0, 3000.0, 0.5, 0.0),
    (2, 48000.0, 2500.0, 1.5, 8.0),
    (2, 44100.0, 400.0, 0.8, -10.0),
    (3, 48000.0, 300.0, 0.7071, 6.0),
    (3, 96000.0, 1000.0, 1.0, -9.0),
    (4, 48000.0, 6000.0, 0.7071, -6.0),
    (4, 44100.0, 3000.0, 0.9, 4.0),
    (5, 48000.0, 1500.0, 4.0, 0.0),
    (5, 96000.0, 8000.0, 0.7, 0.0),
]
FILTERED_LEN = 256


def write_lfilter():
    rng = np.random.default_rng(20240501)
    x = rng.uniform(-1.0, 1.0, FILTERED_LEN).astype(np.float32)
    path = os.path.join(DATA, "biquad_lfilter.csv")
    with open(path, "w") as out:
        out.write("# scipy.signal.lfilter (float64) of a fixed float32 noise input by cookbook sections.\n")
        out.write("# first row: the input; then kind,sample_rate,freq_hz,q,gain_db followed by the output\n")
        out.write(",".join(f"{v:.9g}" for v in x) + "\n")
        for kind, fs, f0, q, g in FILTERED:
            b, a = cookbook.design(kind, fs, f0, q, g)
            y = signal.lfilter(b, a, x.astype(np.float64))
            cells = [f"{kind}", f"{fs:g}", f"{f0:g}", f"{q:g}", f"{g:g}"] + [f"{v:.9g}" for v in y]
            out.write(",".join(cells) + "\n")


if __name__ == "__main__":
    self_check()
    write_response()
    write_lfilter()
