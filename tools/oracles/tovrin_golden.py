#!/usr/bin/python3
"""Reference data for the amp rig effect's cabinet design and its small-signal chain.

Writes, into tests/data:
  tovrin_cab_prior.csv      the two default cabinet curves: the six cookbook sections per
                            instrument at 96 kHz through scipy.signal.freqz, summed in dB and
                            limited to -60..+12 dB (instrument, point, dB);
  tovrin_min_phase.csv      a curve (60 points as float32) and its 1024-tap minimum-phase FIR at
                            48 kHz by numpy's homomorphic reconstruction (real cepstrum folded to
                            a causal one), the last quarter faded;
  tovrin_convolve.csv       scipy.signal.fftconvolve of two formula signals, every 7th sample;
  tovrin_small_signal.csv   the "linear" guitar rig's chain at small signal (tight high-pass,
                            mid push, tone stack), magnitudes in dB from freqz;
  tovrin_pluck.wav          a DI-like guitar phrase of plucked notes from sox's pluck synth.
Run from anywhere: python3 tools/oracles/tovrin_golden.py
"""
import os
import subprocess
import sys

import numpy as np
from scipy import signal

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cookbook  # noqa: E402

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data")

GUITAR = [(1, 85.0, 0.9, 0.0), (2, 115.0, 1.2, 3.0), (2, 420.0, 1.0, -3.5), (2, 2700.0, 1.3, 4.0),
          (0, 5200.0, 0.8, 0.0), (0, 6000.0, 0.6, 0.0)]
BASS = [(1, 38.0, 0.8, 0.0), (2, 75.0, 1.0, 2.5), (2, 350.0, 0.8, -3.0), (2, 1800.0, 1.0, 2.0),
        (0, 3800.0, 0.7, 0.0), (0, 5000.0, 0.7, 0.0)]


def point_hz(i):
    return 25.0 * 2.0 ** (i / 6.0)


def sections_db(sections, fs, freqs):
    total = np.zeros(len(freqs))
    for kind, f0, q, gain in sections:
        b, a = cookbook.design(kind, fs, min(f0, 0.49 * fs), q, gain)
        _, h = signal.freqz(b, a, worN=np.asarray(freqs, dtype=float), fs=fs)
        total += 20.0 * np.log10(np.maximum(np.abs(h), 1e-15))
    return total


def prior(sections):
    return np.clip(sections_db(sections, 96000.0, [point_hz(i) for i in range(60)]), -60.0, 12.0)


def write_prior():
    with open(os.path.join(DATA, "tovrin_cab_prior.csv"), "w") as out:
        out.write("# default cabinet curves: scipy.signal.freqz of the cookbook sections at 96 kHz\n")
        out.write("# instrument (0 guitar, 1 bass),point,dB\n")
        for inst, sections in ((0, GUITAR), (1, BASS)):
            for i, db in enumerate(prior(sections)):
                out.write(f"{inst},{i},{db:.6f}\n")


def curve_at(curve, freq):
    n = len(curve)
    p = min(max(6.0 * np.log2(freq / 25.0), 0.0), n - 1.0)
    j = min(int(np.floor(p)), n - 2)
    t = p - j
    return float(np.float32(float(curve[j]) * (1.0 - t) + float(curve[j + 1]) * t))


def min_phase(curve, taps, rate):
    n = 8192
    while n < 8 * taps:
        n *= 2
    k = np.arange(n)
    mirror = np.where(k <= n // 2, k, n - k)
    freqs = (mirror.astype(np.float32) * np.float32(rate) / np.float32(n)).astype(np.float64)
    db = np.array([curve_at(curve, max(f, 10.0)) for f in freqs])
    log_mag = np.clip(db, -80.0, 30.0) * np.log(10.0) / 20.0
    cep = np.fft.ifft(log_mag).real  # numpy's inverse carries the 1/N
    fold = np.zeros(n)
    fold[0] = cep[0]
    fold[1:n // 2] = 2.0 * cep[1:n // 2]
    fold[n // 2] = cep[n // 2]
    h = np.fft.ifft(np.exp(np.fft.fft(fold))).real[:taps]
    fade = taps // 4
    if fade:
        i = np.arange(taps - fade, taps)
        h[i] *= 0.5 * (1.0 + np.cos(np.pi * (i - (taps - fade)) / fade))
    return h


def write_min_phase():
    curve = prior(GUITAR).astype(np.float32)
    curve[30] = np.float32(6.5)  # a bump the sections do not make, so the design follows the points
    taps = min_phase(curve, 1024, 48000.0)
    with open(os.path.join(DATA, "tovrin_min_phase.csv"), "w") as out:
        out.write("# numpy homomorphic minimum-phase FIR, 1024 taps at 48 kHz\n")
        out.write("# first row: the 60-point curve (float32); then one tap a row\n")
        out.write(",".join(repr(float(c)) for c in curve) + "\n")
        for t in taps:
            out.write(f"{t:.10e}\n")


def formula_signals():
    i = np.arange(10000)
    x = (0.5 * np.sin(0.37 * i) * np.cos(0.011 * i)).astype(np.float32)
    k = np.arange(700)
    h = (np.exp(-k / 90.0) * np.sin(0.9 * k) * 0.05).astype(np.float32)
    return x, h


def write_convolve():
    x, h = formula_signals()
    y = signal.fftconvolve(x.astype(np.float64), h.astype(np.float64))[: len(x)]
    with open(os.path.join(DATA, "tovrin_convolve.csv"), "w") as out:
        out.write("# scipy.signal.fftconvolve of x[i] = 0.5 sin(0.37 i) cos(0.011 i), i < 10000, and\n")
        out.write("# h[k] = 0.05 exp(-k / 90) sin(0.9 k), k < 700 (both float32); index,y every 7th\n")
        for n in range(0, len(x), 7):
            out.write(f"{n},{y[n]:.10e}\n")


def write_small_signal():
    fs = 48000.0
    freqs = [60.0, 100.0, 200.0, 400.0, 800.0, 1500.0, 3000.0, 5000.0, 8000.0]
    # tight, bass, mid, treble, presence; the linear guitar rig: corner 60 Hz, push 2 dB at 800 Hz.
    cases = [(0.0, 0.0, 0.0, 0.0, 0.0), (1.0, 6.0, -4.0, 3.0, 5.0), (-1.0, -9.0, 8.0, -6.0, -3.0)]
    with open(os.path.join(DATA, "tovrin_small_signal.csv"), "w") as out:
        out.write("# linear guitar rig at small signal, scipy.signal.freqz of its sections at 48 kHz\n")
        out.write("# tight,bass,mid,treble,presence,freq_hz,dB\n")
        for tight, bass, mid, treble, presence in cases:
            corner = min(max(np.float32(2.0 ** (tight * 1.5)) * np.float32(60.0), 15.0), 500.0)
            sections = [(1, float(corner), 0.707, 0.0), (2, 800.0, 0.5, 2.0), (3, 130.0, 0.707, bass),
                        (2, 650.0, 0.7, mid), (4, 3200.0, 0.707, treble), (2, 4200.0, 0.9, presence)]
            for f, db in zip(freqs, sections_db(sections, fs, freqs)):
                out.write(f"{tight},{bass},{mid},{treble},{presence},{f},{db:.6f}\n")


def write_pluck():
    """Eight plucked notes in a row, one sox call each, joined and normalised to -12 dBFS."""
    path = os.path.join(DATA, "tovrin_pluck.wav")
    files = []
    for idx, note in enumerate(["E2", "A2", "D3", "G3", "B3", "E4", "G3", "C3"]):
        f = os.path.join(DATA, f".pluck{idx}.wav")
        subprocess.run(["sox", "-n", "-r", "48000", "-c", "1", "-b", "16", f, "synth", "0.16", "pluck", note,
                        "gain", "-6", "fade", "0", "0.16", "0.03"], check=True)
        files.append(f)
    subprocess.run(["sox"] + files + [path, "gain", "-n", "-12"], check=True)
    for f in files:
        os.remove(f)


def main():
    write_prior()
    write_min_phase()
    write_convolve()
    write_small_signal()
    write_pluck()


if __name__ == "__main__":
    main()
