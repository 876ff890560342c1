#!/usr/bin/python3
"""Reference data for the stereo imager and the embedded comb-and-all-pass reverb.

Writes, into tests/data:
  imager_meters.csv     correlation (numpy.corrcoef) and side-to-mid ratio (dB, numpy means) of the
                        output of a mid/side width change applied to steady two-sine stereo signals;
  bass_mono_side.csv    magnitude (dB) of two cascaded cookbook high-passes (Q 0.707) at the bass-mono
                        frequency, scipy.signal.freqz: what is left of a side component;
  comb_reverb_decay.csv the network's 60 dB decay time from the mean comb's loop gain (numpy), and
                        the decay time measured on the network itself: its impulse response simulated
                        with scipy.signal.lfilter (eight damped combs into four all-passes, the cookbook
                        high-pass low cut), through a 1-octave Butterworth band-pass, then Schroeder's
                        backward integration with a line fitted from -5 to -25 dB.
Run from anywhere: python3 tools/oracles/more_golden.py
"""
import math
import os

import numpy as np
from scipy import signal

from cookbook import design

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data")

# Steady stereo test signals: left = a sin(2 pi 440 t); right = b sin(2 pi 440 t + phase) + c sin(2 pi 660 t).
# (a, b, phase_deg, c, width)
IMAGER_CASES = [
    (0.5, 0.5, 0, 0.0, 1.0),
    (0.5, 0.5, 180, 0.0, 1.0),
    (0.5, 0.5, 90, 0.0, 1.0),
    (0.5, 0.3, 45, 0.0, 1.0),
    (0.5, 0.4, 30, 0.2, 1.0),
    (0.5, 0.4, 30, 0.2, 0.5),
    (0.5, 0.4, 120, 0.2, 2.0),
    (0.3, 0.5, 60, 0.1, 1.5),
]


def write_imager():
    fs = 48000.0
    t = np.arange(int(fs)) / fs  # one second: whole periods of both tones
    with open(os.path.join(DATA, "imager_meters.csv"), "w") as out:
        out.write("# Output correlation (numpy.corrcoef) and side-to-mid ratio of a width change on steady signals.\n")
        out.write("# left = a sin(2 pi 440 t); right = b sin(2 pi 440 t + phase) + c sin(2 pi 660 t)\n")
        out.write("# a,b,phase_deg,c,width,correlation,side_to_mid_db\n")
        for a, b, phase, c, width in IMAGER_CASES:
            left = a * np.sin(2 * np.pi * 440 * t)
            right = b * np.sin(2 * np.pi * 440 * t + math.radians(phase)) + c * np.sin(2 * np.pi * 660 * t)
            mid, side = (left + right) / 2, width * (left - right) / 2
            out_l, out_r = mid + side, mid - side
            corr = np.corrcoef(out_l, out_r)[0, 1]
            mm = np.mean(mid * mid)  # a mid with no power reads as the meter's floor, -120 dB
            ratio = 10 * np.log10(max(np.mean(side * side), 1e-12) / mm) if mm > 1e-12 else -120.0
            out.write(f"{a:g},{b:g},{phase:g},{c:g},{width:g},{corr:.9f},{ratio:.6f}\n")


def write_bass_mono():
    fs = 48000.0
    with open(os.path.join(DATA, "bass_mono_side.csv"), "w") as out:
        out.write("# Two cascaded cookbook high-passes (Q 0.707), scipy.signal.freqz magnitude.\n")
        out.write("# sample_rate,corner_hz,freq_hz,magnitude_db\n")
        for corner in (80.0, 200.0):
            b, a = design(1, fs, corner, 0.707, 0.0)
            for f in (25.0, 50.0, 100.0, 200.0, 400.0, 1000.0, 4000.0):
                _, h = signal.freqz(b, a, worN=[f], fs=fs)
                out.write(f"{fs:g},{corner:g},{f:g},{40 * math.log10(abs(h[0])):.6f}\n")


COMBS = [1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617]
ALLPASSES = [556, 441, 341, 225]


def rt60_of_mean_comb(size, damping, fs, f):
    d = 0.4 * min(max(damping, 0.0), 1.0)
    f = min(max(f, 1.0), 0.49 * fs)
    g = (0.28 * min(max(size, 0.0), 1.0) + 0.7) * (1 - d) / math.sqrt(d * d + 1 - 2 * d * math.cos(2 * math.pi * f / fs))
    g = min(max(g, 0.001), 0.9995)
    return -3 * (1378 / 44100) / math.log10(g)


def network_ir(size, damping, fs, low_cut, n):
    """Left wet output of the network for a unit impulse into the left input (pre-delay of one sample)."""
    scale = fs / 44100.0
    feedback = 0.28 * size + 0.7
    d = 0.4 * damping
    x = np.zeros(n)
    x[1] = 0.015  # the mono input gain; the one-sample pre-delay
    total = np.zeros(n)
    for tuning in COMBS:
        length = max(1, int(scale * tuning))
        # y[n] = w[n - L]; w[n] = x[n] + feedback * s[n]; s[n] = (1 - d) y[n] + d s[n - 1]:
        # Y = z^-L (1 - d z^-1) / (1 - d z^-1 - feedback (1 - d) z^-L) X.
        b = np.zeros(length + 2)
        b[length] = 1.0
        b[length + 1] = -d
        a = np.zeros(length + 1)
        a[0] = 1.0
        a[1] = -d
        a[length] += -feedback * (1 - d)
        total += signal.lfilter(b, a, x)
    for tuning in ALLPASSES:
        length = max(1, int(scale * tuning))
        # out = w[n - L] - v[n]; w[n] = v[n] + 0.5 w[n - L].
        b = np.zeros(length + 1)
        b[0] = -1.0
        b[length] = 1.5
        a = np.zeros(length + 1)
        a[0] = 1.0
        a[length] = -0.5
        total = signal.lfilter(b, a, total)
    hb, ha = design(1, fs, low_cut, 0.707, 0.0)
    return 3.0 * signal.lfilter(hb, ha, total)


def schroeder_rt60(h, fs):
    edc = np.cumsum((h * h)[::-1])[::-1]
    db = 10 * np.log10(edc / edc[0])
    start = np.argmax(db <= -5)
    end = np.argmax(db < -25)
    t = np.arange(start, end) / fs
    slope = np.polyfit(t, db[start:end], 1)[0]
    return -60.0 / slope


def write_reverb():
    fs = 48000.0
    n = int(4 * fs)
    with open(os.path.join(DATA, "comb_reverb_decay.csv"), "w") as out:
        out.write("# Decay of the comb and all-pass network: loop-gain formula, and measured on the simulated network\n")
        out.write("# (scipy.signal.lfilter; 1-octave butter(2) band-pass; Schroeder integration, fit -5..-25 dB x 3).\n")
        out.write("# size,damping,sample_rate,centre_hz,rt60_mean_comb_s,rt60_network_s\n")
        for size, damping in ((0.6, 0.0), (0.6, 0.4), (0.9, 0.2), (0.3, 1.0)):
            h = network_ir(size, damping, fs, 200.0, n)
            for centre in (1000.0, 4000.0):
                sos = signal.butter(2, [centre / math.sqrt(2), centre * math.sqrt(2)], "bandpass", fs=fs, output="sos")
                band = signal.sosfilt(sos, h)
                out.write(f"{size:g},{damping:g},{fs:g},{centre:g},{rt60_of_mean_comb(size, damping, fs, centre):.6f},"
                          f"{schroeder_rt60(band, fs):.6f}\n")
        # The formula alone at other rates and frequencies, the clamped ends included.
        for size, damping, rate, f in ((0.6, 0.4, 44100.0, 1000.0), (0.6, 0.0, 44100.0, 1000.0),
                                       (1.0, 0.0, 48000.0, 100.0), (2.0, -1.0, 48000.0, 100.0),
                                       (0.0, 1.0, 96000.0, 20000.0), (0.5, 0.5, 48000.0, 40000.0),
                                       (0.5, 0.5, 48000.0, 0.0)):
            out.write(f"{size:g},{damping:g},{rate:g},{f:g},{rt60_of_mean_comb(size, damping, rate, f):.6f},nan\n")


if __name__ == "__main__":
    write_imager()
    write_bass_mono()
    write_reverb()
