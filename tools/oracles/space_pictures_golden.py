#!/usr/bin/python3
"""Measurements of the rendered delay and reverb that the editors' pictures are checked against.

Renders a unit impulse through the delay and the reverb bundles with plenvor-host render and writes,
into tests/data:
  echo_impulse_repeats.csv  the delay at 120 BPM (the host's tempo without a transport), sync 0.5,
                            feedback 0.35, mix 1, low cut 20 Hz, high cut 20 kHz: for each echo
                            found by scipy.signal.find_peaks, its time in seconds and its energy
                            over +-5 ms in dB relative to the first echo;
  reverb_band_t30.csv       the reverb at several settings: the T30 (seconds to fall 60 dB, fitted
                            over -5..-35 dB of the Schroeder backward integral) of the wet impulse
                            response in the 1-octave Butterworth bands (scipy.signal.butter, order 2
                            per edge, filtered forward and backward) around 250 Hz and 6 kHz.
Run from the repository with the suite built:
  python3 tools/oracles/space_pictures_golden.py build/default
"""
import os
import subprocess
import sys
import tempfile

import numpy as np
from scipy import signal
from scipy.io import wavfile

RATE = 48000
DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data")

# (algo, size, decay_s, damping): the reverb's default, a long hall, a dark room, a bright plate.
VERB_CASES = [(1, 0.6, 1.8, 0.4), (2, 0.8, 3.5, 0.6), (3, 0.4, 0.8, 0.8), (1, 0.5, 2.5, 0.1)]


def render(build, bundle, params, seconds):
    with tempfile.TemporaryDirectory() as tmp:
        src, out = os.path.join(tmp, "in.wav"), os.path.join(tmp, "out.wav")
        x = np.zeros((RATE // 10, 2), dtype=np.float32)
        x[0, :] = 0.5
        wavfile.write(src, RATE, x)
        cmd = [os.path.join(build, "tools", "host", "plenvor-host"), "render",
               os.path.join(build, "bundles", "plenvor-%s.clap" % bundle), "--in", src, "--out", out,
               "--tail", str(seconds)]
        for name, value in params.items():
            cmd += ["--param", "%s=%r" % (name, value)]
        subprocess.run(cmd, check=True, capture_output=True)
        _, y = wavfile.read(out)
        return y.astype(np.float64) / 0.5


def echo_rows(build):
    y = render(build, "delay", {"sync": 0.5, "feedback": 0.35, "mix": 1.0, "low_cut": 20.0,
                                "high_cut": 20000.0, "style": 0.0}, 3.0)
    m = np.abs(y).max(axis=1)
    peaks, _ = signal.find_peaks(m, height=1e-4, distance=RATE // 100)
    w = RATE // 200
    rows, first = [], None
    for i in peaks:
        e = 10 * np.log10((y[max(i - w, 0):i + w] ** 2).sum(axis=0).max())
        first = e if first is None else first
        rows.append((i / RATE, e - first))
    return rows


def t30(h, centre):
    lo, hi = centre / np.sqrt(2), centre * np.sqrt(2)
    sos = signal.butter(2, [lo, hi], btype="bandpass", fs=RATE, output="sos")
    b = signal.sosfiltfilt(sos, h)
    edc = np.cumsum((b ** 2)[::-1])[::-1]
    edc_db = 10 * np.log10(edc / edc[0] + 1e-30)
    i5 = np.argmax(edc_db <= -5)
    i35 = np.argmax(edc_db <= -35)
    t = np.arange(i5, i35) / RATE
    slope, _ = np.polyfit(t, edc_db[i5:i35], 1)
    return -60.0 / slope


def verb_rows(build):
    rows = []
    for algo, size, decay, damping in VERB_CASES:
        params = {"algo": float(algo), "size": size, "decay_s": decay, "damping": damping, "mix": 1.0,
                  "predelay_ms": 0.0, "early": 0.0, "low_cut": 20.0, "high_cut": 20000.0, "duck": 0.0}
        y = render(build, "reverb", params, 3 * decay + 1)
        h = y.mean(axis=1)
        rows.append((algo, size, decay, damping, t30(h, 250.0), t30(h, 6000.0)))
    return rows


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join("build", "default")
    with open(os.path.join(DATA, "echo_impulse_repeats.csv"), "w") as f:
        f.write("# tools/oracles/space_pictures_golden.py: delay at 120 BPM, sync 0.5, feedback 0.35\n")
        f.write("# time_s,level_db (energy over +-5 ms relative to the first echo)\n")
        for t, db in echo_rows(build):
            f.write("%.6f,%.3f\n" % (t, db))
    with open(os.path.join(DATA, "reverb_band_t30.csv"), "w") as f:
        f.write("# tools/oracles/space_pictures_golden.py: Schroeder T30 in octave bands\n")
        f.write("# algo,size,decay_s,damping,t30_250hz_s,t30_6khz_s\n")
        for row in verb_rows(build):
            f.write("%g,%g,%g,%g,%.4f,%.4f\n" % row)


if __name__ == "__main__":
    main()
