#!/usr/bin/python3
"""Reference data for the oversampler, the saturator's curves and the amp's preamp curve.

Writes, into tests/data:
  oversampler_response.csv  rate, cutoff, frequency, magnitude (dB) of a 12th-order Butterworth
                            low-pass (scipy.signal.butter, bilinear transform prewarped at the cutoff);
  butterworth12_q.csv       the pole-pair qualities of the analog 12th-order Butterworth prototype
                            (scipy.signal.buttap), highest first;
  saturator_curves.csv      mode, x, f(x) of the nine curves, from their closed forms in float64;
  saturator_comp.csv        mode, drive, auto gain, make-up gain, from the closed-form loudness rule
                            (AC RMS of two shaped test sines);
  amp_tube.csv              x, bias, tanh(x + bias) - tanh(bias);
  amp_small_signal.csv      cab, frequency, small-signal gain (dB) of the clean amp at 0 dB drive and
                            0 dB level: the product of its cookbook sections' magnitudes (tools/oracles/
                            cookbook.py, float64) and the preamp's slope at zero, 1 - tanh(0.15)^2.
Run from anywhere: python3 tools/oracles/color_golden.py
"""
import os

import numpy as np
from scipy import signal

import cookbook

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data")


def shape(mode, x):
    c = np.clip(x, -12.0, 12.0)
    if mode == 0:
        return np.tanh(x)
    if mode == 1:
        return np.where(x >= 0, 1 - np.exp(-x), (np.exp(0.7 * x) - 1) / 0.7)
    if mode == 2:
        return np.clip(x, -1.0, 1.0)
    if mode == 3:
        t = np.tanh(3 * x)
        return np.sign(t) * np.abs(t) ** 0.6
    if mode == 4:
        t3 = np.tanh(0.3)
        return (np.tanh(c + 0.3) - t3) / (1 - t3 * t3)
    if mode == 5:
        return x / (1 + np.abs(x) ** 2.5) ** 0.4 + 0.05 * x * x / (x * x + 1)
    if mode == 6:
        return np.tanh(c + 0.08 * c * c / (c * c + 1))
    if mode == 7:
        return np.where(x >= 0, x / (1 + x ** 4) ** 0.25, (np.exp(1.8 * np.maximum(x, -20)) - 1) / 1.8)
    u = 2 * x + 0.15
    return (u / (1 + np.abs(u) ** 8) ** 0.125 - 0.15) * 0.5


def comp(mode, drive, auto_gain):
    if not auto_gain:
        return 1 / np.sqrt(drive)
    g = 1.0
    for a in (0.25, 0.1):
        s = shape(mode, drive * a * np.sin(2 * np.pi * np.arange(64) / 64))
        r = np.sqrt(max(np.mean(s * s) - np.mean(s) ** 2, 1e-12))
        g *= (a / np.sqrt(2)) / r
    return float(np.clip(np.sqrt(g), 0.05, 4.0))


def main():
    with open(os.path.join(DATA, "oversampler_response.csv"), "w") as f:
        f.write("# rate, cutoff, frequency, magnitude dB of butter(12, cutoff, fs=rate)\n")
        for base, factor in ((44100, 2), (48000, 2), (48000, 4), (96000, 2), (96000, 4)):
            rate = base * factor
            cutoff = min(0.45 * base, 22000.0)
            sos = signal.butter(12, cutoff, fs=rate, output="sos")
            freqs = np.geomspace(20.0, 0.49 * rate, 60)
            _, h = signal.sosfreqz(sos, worN=freqs, fs=rate)
            for fr, hv in zip(freqs, h):
                f.write(f"{rate},{cutoff!r},{fr!r},{20 * np.log10(max(abs(hv), 1e-30))!r}\n")

    _, poles, _ = signal.buttap(12)
    upper = sorted([p for p in poles if p.imag > 0], key=lambda p: -1 / (2 * np.cos(np.pi - np.angle(p))))
    with open(os.path.join(DATA, "butterworth12_q.csv"), "w") as f:
        f.write("# pole-pair quality of the 12th-order Butterworth prototype, highest first\n")
        for p in upper:
            f.write(f"{abs(p) / (-2 * p.real)!r}\n")

    xs = np.concatenate([np.linspace(-4, 4, 161), [-30.0, -13.0, 13.0, 30.0]])
    with open(os.path.join(DATA, "saturator_curves.csv"), "w") as f:
        f.write("# mode, x, f(x)\n")
        for mode in range(10):
            for x, y in zip(xs, shape(mode, xs)):
                f.write(f"{mode},{x!r},{float(y)!r}\n")

    with open(os.path.join(DATA, "saturator_comp.csv"), "w") as f:
        f.write("# mode, drive (linear), auto gain, make-up gain\n")
        for mode in range(9):
            for drive_db in (0.0, 6.0, 18.0, 36.0, 54.0):
                drive = 10 ** (drive_db / 20)
                for auto in (0, 1):
                    f.write(f"{mode},{drive!r},{auto},{comp(mode, drive, auto)!r}\n")

    with open(os.path.join(DATA, "amp_tube.csv"), "w") as f:
        f.write("# x, bias, tanh(x + bias) - tanh(bias)\n")
        for bias in (0.15, -0.1, 0.0):
            for x in np.linspace(-3, 3, 25):
                f.write(f"{x!r},{bias!r},{np.tanh(x + bias) - np.tanh(bias)!r}\n")

    # The clean model: input high-pass 90 Hz, voicing bell +2 dB, post-tube high-pass 160 Hz and
    # low-pass 9 kHz, flat tone stack, then the cabinet.
    fs = 48000.0
    clean = [(1, 90.0, 0.707, 0.0), (2, 750.0, 0.6, 2.0), (1, 160.0, 0.707, 0.0), (0, 9000.0, 0.707, 0.0)]
    cabinet = [(1, 85.0, 0.9, 0.0), (2, 115.0, 1.2, 3.0), (2, 420.0, 1.0, -3.5), (2, 2700.0, 1.3, 4.0),
               (0, 5200.0, 0.8, 0.0), (0, 6000.0, 0.6, 0.0)]
    slope = 1 - np.tanh(0.15) ** 2
    with open(os.path.join(DATA, "amp_small_signal.csv"), "w") as f:
        f.write("# cab, frequency, gain dB of the clean amp's small-signal path at 48 kHz\n")
        for cab in (0, 1):
            for freq in (200.0, 500.0, 1000.0, 3000.0, 6000.0):
                h = slope
                for kind, f0, q, g in clean + (cabinet if cab else []):
                    b, a = cookbook.design(kind, fs, f0, q, g)
                    _, hv = signal.freqz(b, a, worN=[freq], fs=fs)
                    h *= abs(hv[0])
                f.write(f"{cab},{freq!r},{20 * np.log10(h)!r}\n")


if __name__ == "__main__":
    main()
