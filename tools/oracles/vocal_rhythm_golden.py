#!/usr/bin/python3
"""Reference data for the vocal and rhythm effects.

Writes, into tests/data:
  rider_voice_filter.csv      gain (dB) of the rider's voice filter, a second-order Butterworth
                              high-pass at 80 Hz (scipy.signal.butter, freqz), at rumble and voice
                              frequencies;
  halftime_catmull_rom.csv    a linear chirp (float32 samples) read at fractional positions with
                              four-point Catmull-Rom interpolation in float64 (numpy);
  resonance_cola.csv          scipy.signal.check_COLA of the periodic Hann window and of its square
                              at 75 % overlap, and the squared window's overlap-add sum.
Run from anywhere: python3 tools/oracles/vocal_rhythm_golden.py
"""
import os

import numpy as np
from scipy import signal

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data")
SR = 48000.0


def rider_voice_filter():
    b, a = signal.butter(2, 80.0, btype="highpass", fs=SR)
    freqs = np.array([40.0, 60.0, 120.0, 400.0])
    _, h = signal.freqz(b, a, worN=freqs, fs=SR)
    with open(os.path.join(DATA, "rider_voice_filter.csv"), "w") as f:
        f.write("# 80 Hz second-order Butterworth high-pass at 48 kHz: scipy.signal.butter, freqz.\n")
        f.write("# freq_hz,gain_db\n")
        for hz, v in zip(freqs, h):
            f.write(f"{hz:.1f},{20 * np.log10(abs(v)):.6f}\n")


def chirp(f0, f1, seconds):
    n = np.arange(int(seconds * SR), dtype=np.float64)
    t = n / SR
    return np.sin(2 * np.pi * (f0 * t + (f1 - f0) / (2 * seconds) * t * t)).astype(np.float32)


def catmull_rom(x, pos):
    x = x.astype(np.float64)
    last = len(x) - 1
    i = np.floor(pos).astype(np.int64)
    f = pos - i
    y0, y1, y2, y3 = (x[np.clip(i + d, 0, last)] for d in (-1, 0, 1, 2))
    return y1 + f * (0.5 * (y2 - y0) + f * ((y0 - 2.5 * y1 + 2 * y2 - 0.5 * y3)
                                            + f * (1.5 * (y1 - y2) + 0.5 * (y3 - y0))))


def halftime_catmull_rom():
    f0, f1, seconds = 100.0, 8000.0, 0.1
    x = chirp(f0, f1, seconds)
    rng = np.random.default_rng(7)
    pos = np.sort(rng.uniform(8.0, len(x) - 8.0, 300))
    y = catmull_rom(x, pos)
    with open(os.path.join(DATA, "halftime_catmull_rom.csv"), "w") as f:
        f.write("# A linear chirp sin(2 pi (f0 t + (f1 - f0) t^2 / (2 T))) at 48 kHz in float32, read with\n")
        f.write("# four-point Catmull-Rom interpolation in float64 (numpy). First row: f0,f1,T; then position,value.\n")
        f.write(f"{f0},{f1},{seconds}\n")
        for p, v in zip(pos, y):
            f.write(f"{p:.9f},{v:.9f}\n")


def resonance_cola():
    with open(os.path.join(DATA, "resonance_cola.csv"), "w") as f:
        f.write("# Periodic Hann window at 75 % overlap: scipy.signal.check_COLA of the window and of its\n")
        f.write("# square (analysis times synthesis window), and the square's overlap-add sum.\n")
        f.write("# frame,hop,hann_cola,hann_squared_cola,squared_sum\n")
        for n in (1024, 2048):
            hop = n // 4
            w = signal.get_window("hann", n, fftbins=True)
            ok = signal.check_COLA(w, n, n - hop)
            ok2 = signal.check_COLA(w * w, n, n - hop)
            total = np.zeros(n)
            for k in range(0, n, hop):
                total += np.roll(w * w, k)
            assert np.allclose(total, total[0])
            f.write(f"{n},{hop},{int(ok)},{int(ok2)},{total[0]:.9f}\n")


if __name__ == "__main__":
    rider_voice_filter()
    halftime_catmull_rom()
    resonance_cola()
