#!/usr/bin/python3
"""Reference data for the echo, the reverb and the modulation effects.

Writes, into tests/data:
  echo_loop_energy.csv   energy (dB) of an impulse after k trips through an echo style's loop
                         filters: cookbook high-pass and low-pass (Q 0.707) and the style's colour
                         low-pass, cascaded k times with scipy.signal.lfilter;
  octave_bands.csv       second-order sections of 1-octave Butterworth band-passes
                         (scipy.signal.butter, order 2 per edge) for decay measurements;
  phaser_notches.csv     notch frequencies of a first-order all-pass cascade mixed 50/50 with its
                         input (scipy.signal.freqz on the cascade, minima located numerically);
  flanger_notches.csv    notch frequencies of an equal mix of a signal and its linearly interpolated
                         fractional delay (scipy.signal.freqz).
Run from anywhere: python3 tools/oracles/space_golden.py
"""
import math
import os

import numpy as np
from scipy import signal

from cookbook import design

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data")


def colour(style, delay_s):
    """The colour low-pass (frequency, Q) of an echo style, or None."""
    if style == 1:
        return 5200.0, 0.5
    if style == 2:
        return min(max(2800.0 * math.sqrt(0.25 / max(delay_s, 0.02)), 1500.0), 6500.0), 0.62
    if style == 3:
        return 4200.0, 0.5
    return None


# (style, sample rate, delay seconds, low cut, high cut)
ECHO_CASES = [(s, 48000.0, d, 150.0, 7000.0) for s, d in ((0, 0.25), (1, 0.25), (2, 0.25), (3, 0.1), (4, 0.25))]
ECHO_CASES += [(0, 48000.0, 1.0 / 3.0, 150.0, 7000.0), (2, 48000.0, 1.0 / 3.0, 150.0, 7000.0)]
TRIPS = 10


def write_echo():
    with open(os.path.join(DATA, "echo_loop_energy.csv"), "w") as out:
        out.write("# Energy of an impulse after k trips through the loop filters (cookbook sections, lfilter).\n")
        out.write("# style,sample_rate,delay_s,low_cut,high_cut,trips,energy_db\n")
        for style, fs, d, lo, hi in ECHO_CASES:
            sections = [design(1, fs, lo, 0.707, 0.0), design(0, fs, hi, 0.707, 0.0)]
            c = colour(style, d)
            if c:
                sections.append(design(0, fs, c[0], c[1], 0.0))
            x = np.zeros(int(0.2 * fs))
            x[0] = 1.0
            for k in range(TRIPS + 1):
                out.write(f"{style},{fs:g},{d:.9g},{lo:g},{hi:g},{k},{10 * math.log10(np.sum(x * x)):.6f}\n")
                for b, a in sections:
                    x = signal.lfilter(b, a, x)


def minima(grid, mag):
    """Grid points where the magnitude has a local minimum deeper than -30 dB."""
    inner = (mag[1:-1] <= mag[:-2]) & (mag[1:-1] < mag[2:]) & (mag[1:-1] < 10 ** (-30 / 20))
    return list(grid[1:-1][inner])


def notches(b, a, fs, lo, hi):
    """Notch frequencies of the filter b/a between lo and hi (scipy.signal.freqz on a 0.1 Hz grid)."""
    grid = np.arange(lo, hi, 0.1)
    _, h = signal.freqz(b, a, worN=grid, fs=fs)
    return minima(grid, np.abs(h))


# (stages, all-pass frequency Hz, sample rate)
PHASER_CASES = [(4, 800.0, 48000.0), (6, 1000.0, 48000.0), (12, 500.0, 48000.0), (2, 2000.0, 96000.0)]


def write_phaser():
    with open(os.path.join(DATA, "phaser_notches.csv"), "w") as out:
        out.write("# Notches of 0.5 + 0.5 H^N, H(z) = (a + z^-1) / (1 + a z^-1), a = (tan(pi f/fs) - 1) / (tan(pi f/fs) + 1).\n")
        out.write("# stages,freq_hz,sample_rate,notch_hz\n")
        for n, f, fs in PHASER_CASES:
            t = math.tan(math.pi * f / fs)
            a = (t - 1) / (t + 1)
            # One section's response from freqz, raised to the N-th power (a product of N
            # first-order responses; expanding the polynomial would lose precision at 12).
            grid = np.arange(20.0, 0.45 * fs, 0.1)
            _, h1 = signal.freqz([a, 1.0], [1.0, a], worN=grid, fs=fs)
            for notch in minima(grid, np.abs(0.5 + 0.5 * h1 ** n)):
                out.write(f"{n},{f:g},{fs:g},{notch:.4f}\n")


# (delay ms, sample rate)
FLANGER_CASES = [(2.5, 48000.0), (1.3, 48000.0), (7.0, 44100.0)]


def write_flanger():
    with open(os.path.join(DATA, "flanger_notches.csv"), "w") as out:
        out.write("# Notches of 0.5 x + 0.5 x delayed by d samples, linearly interpolated (freqz).\n")
        out.write("# delay_ms,sample_rate,notch_hz\n")
        for ms, fs in FLANGER_CASES:
            d = ms * fs / 1000.0
            whole = int(d)
            frac = d - whole
            b = np.zeros(whole + 2)
            b[0] += 0.5
            b[whole] += 0.5 * (1 - frac)
            b[whole + 1] += 0.5 * frac
            for notch in notches(b, [1.0], fs, 20.0, 12000.0):
                out.write(f"{ms:g},{fs:g},{notch:.4f}\n")


# Octave bands for the decay measurements: centre Hz at 48 kHz.
BANDS = [250.0, 1000.0, 4000.0]


def write_bands():
    with open(os.path.join(DATA, "octave_bands.csv"), "w") as out:
        out.write("# 1-octave band-passes: scipy.signal.butter(2, [fc/sqrt2, fc*sqrt2], 'bandpass', output='sos').\n")
        out.write("# centre_hz,sample_rate,section,b0,b1,b2,a0,a1,a2\n")
        for fc in BANDS:
            sos = signal.butter(2, [fc / math.sqrt(2), fc * math.sqrt(2)], btype="bandpass", output="sos", fs=48000.0)
            for k, s in enumerate(sos):
                out.write(f"{fc:g},48000,{k}," + ",".join(f"{v:.12g}" for v in s) + "\n")


if __name__ == "__main__":
    write_bands()
    write_echo()
    write_phaser()
    write_flanger()
