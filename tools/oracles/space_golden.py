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


if __name__ == "__main__":
    write_echo()
