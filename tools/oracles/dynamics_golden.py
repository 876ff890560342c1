#!/usr/bin/python3
"""Reference data for the dynamics processors.

Writes, into tests/data:
  compressor_knee.csv  static gain reduction of a soft-knee compressor, from the quadratic-knee
                       gain computer in Giannoulis, Massberg and Reiss, "Digital Dynamic Range
                       Compressor Design - A Tutorial and Analysis" (JAES 60(6), 2012), eq. 4;
  highpass2_response.csv  magnitudes (dB) of second-order Butterworth high-passes (scipy.signal.butter);
  lr4_response.csv     complex responses of fourth-order Linkwitz-Riley low and high parts
                       (two cascaded scipy.signal.butter second-order sections);
  crossover_ir.csv     impulse response of a three-band Linkwitz-Riley split whose low band is
                       phase-matched by the upper crossover's all-pass, summed (scipy.signal.lfilter).
Run from anywhere: python3 tools/oracles/dynamics_golden.py
"""
import os

import numpy as np
from scipy import signal

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data")


def static_reduction_db(level_db, threshold_db, ratio, knee_db):
    """Gain reduction (positive dB) of the quadratic soft-knee gain computer."""
    x, t, r, w = level_db, threshold_db, ratio, knee_db
    if 2 * (x - t) < -w:
        y = x
    elif w > 0 and 2 * abs(x - t) <= w:
        y = x + (1 / r - 1) * (x - t + w / 2) ** 2 / (2 * w)
    elif x > t:
        y = t + (x - t) / r
    else:
        y = x
    return x - y


# (threshold dB, ratio, knee dB)
KNEE_CURVES = [(-18.0, 3.0, 6.0), (-30.0, 4.0, 12.0), (-10.0, 10.0, 0.0), (-24.0, 2.0, 24.0), (-40.0, 20.0, 3.0)]
LEVELS = np.arange(-54.0, 1.0, 3.0)


def write_knee():
    with open(os.path.join(DATA, "compressor_knee.csv"), "w") as out:
        out.write("# Quadratic soft-knee gain computer (Giannoulis, Massberg, Reiss 2012, eq. 4).\n")
        out.write("# threshold_db,ratio,knee_db,level_db,reduction_db\n")
        for t, r, w in KNEE_CURVES:
            for x in LEVELS:
                out.write(f"{t:g},{r:g},{w:g},{x:g},{static_reduction_db(x, t, r, w):.6f}\n")


def lr4(fc, fs, btype):
    return signal.butter(2, fc, btype=btype, fs=fs)


# (sample rate, crossover Hz, evaluation frequencies)
LR4_POINTS = [
    (48000.0, 150.0, [50.0, 150.0, 700.0, 3000.0, 11000.0]),
    (48000.0, 3000.0, [50.0, 150.0, 700.0, 3000.0, 11000.0]),
    (48000.0, 6000.0, [500.0, 3000.0, 6000.0, 15000.0]),
]


def write_lr4():
    with open(os.path.join(DATA, "lr4_response.csv"), "w") as out:
        out.write("# Linkwitz-Riley fourth-order parts: butter(2)^2, scipy.signal.freqz.\n")
        out.write("# part (0 low, 1 high),sample_rate,crossover_hz,freq_hz,re,im\n")
        for fs, fc, freqs in LR4_POINTS:
            for part, btype in ((0, "lowpass"), (1, "highpass")):
                b, a = lr4(fc, fs, btype)
                _, h = signal.freqz(b, a, worN=np.array(freqs), fs=fs)
                for f, v in zip(freqs, h * h):
                    out.write(f"{part},{fs:g},{fc:g},{f:g},{v.real:.9g},{v.imag:.9g}\n")


# (sample rate, corner Hz, evaluation frequencies)
HIGHPASS2_POINTS = [(48000.0, 500.0, [100.0, 250.0, 500.0, 1000.0, 4000.0])]


def write_highpass2():
    with open(os.path.join(DATA, "highpass2_response.csv"), "w") as out:
        out.write("# Second-order Butterworth high-pass magnitudes: scipy.signal.butter, freqz.\n")
        out.write("# sample_rate,corner_hz,freq_hz,magnitude_db\n")
        for fs, fc, freqs in HIGHPASS2_POINTS:
            b, a = signal.butter(2, fc, btype="highpass", fs=fs)
            _, h = signal.freqz(b, a, worN=np.array(freqs), fs=fs)
            for f, v in zip(freqs, h):
                out.write(f"{fs:g},{fc:g},{f:g},{20 * np.log10(abs(v)):.6f}\n")


def three_band_sum(x, fs, low_fc, high_fc):
    def run(fc, btype, v):
        b, a = lr4(fc, fs, btype)
        return signal.lfilter(b, a, signal.lfilter(b, a, v))

    low_part = run(low_fc, "lowpass", x)
    upper = run(low_fc, "highpass", x)
    low = run(high_fc, "lowpass", low_part) + run(high_fc, "highpass", low_part)
    mid = run(high_fc, "lowpass", upper)
    high = run(high_fc, "highpass", upper)
    return low + mid + high


# (sample rate, low crossover, high crossover)
CROSSOVERS = [(48000.0, 150.0, 3000.0), (44100.0, 40.0, 10000.0), (96000.0, 500.0, 800.0)]
IR_LEN = 512


def write_crossover_ir():
    with open(os.path.join(DATA, "crossover_ir.csv"), "w") as out:
        out.write("# Impulse response of low + mid + high of a three-band LR4 split, scipy.signal.lfilter.\n")
        out.write("# sample_rate,low_hz,high_hz, then the first samples of the response\n")
        for fs, lo, hi in CROSSOVERS:
            x = np.zeros(IR_LEN)
            x[0] = 1.0
            y = three_band_sum(x, fs, lo, hi)
            out.write(",".join([f"{fs:g}", f"{lo:g}", f"{hi:g}"] + [f"{v:.9g}" for v in y]) + "\n")


if __name__ == "__main__":
    write_knee()
    write_highpass2()
    write_lr4()
    write_crossover_ir()
