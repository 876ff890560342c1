#!/usr/bin/python3
"""Reference loudness and true peak from libebur128 (the reference implementation of
ITU-R BS.1770), called through ctypes on generated stereo signals.

Writes tests/data/loudness_ebur128.csv. Each row names its signal and a moment to read:
  kind (0 sine, 1 pink noise), sample_rate, freq_hz, amplitude, phase (radians; the noise seed for
  pink noise), layout (0 the same on both channels, 1 left only, 2 a different right channel),
  seconds, frame (a whole number of 100 ms blocks), momentary_lufs, short_term_lufs,
  true_peak_dbtp (of the whole signal, the larger of the two channels).
Signals (tests/engine/loudness_test.cpp makes the same ones):
  sine:  left = amplitude sin(2 pi f n / rate + phase); layout 2: right = amplitude / 2 at 1.5 f.
  pink:  white noise from xorshift32 (seed, then x ^= x << 13, x >> 17, x << 5; value = the state
         as a signed 32-bit number / 2^31) through the three-pole pink filter below (float64
         lfilter), times amplitude; layout 2: right from seed + 1.
Every signal is rounded to float32 before it is measured.
Run from anywhere: python3 tools/oracles/loudness_golden.py (needs libebur128-dev).
"""
import ctypes
import ctypes.util
import os

import numpy as np
from scipy import signal

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data")

PINK_B = [0.049922035, -0.095993537, 0.050612699, -0.004408786]
PINK_A = [1.0, -2.494956002, 2.017265875, -0.522189400]

MODE_M, MODE_S, MODE_TRUE_PEAK = 1, 2 | 1, (1 << 5) | 1 | ((1 << 4) | 1)

# kind, rate, freq, amplitude, phase or seed, layout, seconds
SIGNALS = [
    (0, 48000, 997.0, 1.0, 0.0, 0, 4.0),
    (0, 48000, 997.0, 1.0, 0.0, 1, 4.0),
    (0, 48000, 100.0, 0.5, 0.3, 0, 4.0),
    (0, 48000, 1000.0, 0.1, 0.0, 2, 4.0),
    (0, 48000, 5000.0, 0.25, 1.0, 0, 4.0),
    (0, 48000, 40.0, 0.5, 0.0, 1, 4.0),
    (0, 48000, 12000.0, 1.0, np.pi / 4, 0, 4.0),  # samples at 0.707: a true peak 3 dB above them
    (0, 48000, 12000.0, 1.2, np.pi / 4, 1, 4.0),
    (0, 48000, 7000.0, 0.9, 0.5, 2, 4.0),
    (0, 44100, 997.0, 0.5, 0.0, 0, 4.0),
    (0, 44100, 3000.0, 0.3, 0.2, 2, 4.0),
    (0, 44100, 11025.0, 0.9, np.pi / 4, 1, 4.0),
    (1, 48000, 0.0, 0.5, 1, 2, 4.0),
    (1, 48000, 0.0, 0.25, 7, 1, 4.0),
    (1, 44100, 0.0, 1.0, 3, 0, 4.0),
]
READ_BLOCKS = [4, 7, 10, 20, 30, 35, 40]


def xorshift_noise(seed, frames):
    out = np.empty(frames)
    x = seed & 0xFFFFFFFF
    for i in range(frames):
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        out[i] = (x - (1 << 32) if x >= (1 << 31) else x) / 2.0**31
    return out


def make(kind, rate, freq, amp, phase, layout, seconds):
    frames = int(round(seconds * rate))
    n = np.arange(frames)
    if kind == 0:
        left = amp * np.sin(2 * np.pi * freq * n / rate + phase)
        other = 0.5 * amp * np.sin(2 * np.pi * 1.5 * freq * n / rate + phase)
    else:
        left = amp * signal.lfilter(PINK_B, PINK_A, xorshift_noise(int(phase), frames))
        other = amp * signal.lfilter(PINK_B, PINK_A, xorshift_noise(int(phase) + 1, frames))
    right = left if layout == 0 else (np.zeros(frames) if layout == 1 else other)
    return left.astype(np.float32), right.astype(np.float32)


def measure(lib, rate, left, right):
    state = lib.ebur128_init(2, rate, MODE_S | MODE_TRUE_PEAK)
    block = rate // 10
    readings = []
    frames = np.stack([left, right], axis=1).copy()
    done = 0
    for b in READ_BLOCKS:
        end = b * block
        chunk = np.ascontiguousarray(frames[done:end])
        lib.ebur128_add_frames_float(state, chunk.ctypes.data_as(ctypes.POINTER(ctypes.c_float)), len(chunk))
        done = end
        m, s = ctypes.c_double(), ctypes.c_double()
        lib.ebur128_loudness_momentary(state, ctypes.byref(m))
        lib.ebur128_loudness_shortterm(state, ctypes.byref(s))
        readings.append((end, m.value, s.value))
    rest = np.ascontiguousarray(frames[done:])
    lib.ebur128_add_frames_float(state, rest.ctypes.data_as(ctypes.POINTER(ctypes.c_float)), len(rest))
    peaks = []
    for c in range(2):
        p = ctypes.c_double()
        lib.ebur128_true_peak(state, c, ctypes.byref(p))
        peaks.append(p.value)
    lib.ebur128_destroy(ctypes.byref(ctypes.c_void_p(state)))
    return readings, 20 * np.log10(max(max(peaks), 1e-9))


def load_ebur128():
    """libebur128 through ctypes, with the signatures of the calls the oracles make."""
    lib = ctypes.CDLL(ctypes.util.find_library("ebur128"))
    lib.ebur128_init.restype = ctypes.c_void_p
    lib.ebur128_init.argtypes = [ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    lib.ebur128_add_frames_float.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_float), ctypes.c_size_t]
    lib.ebur128_loudness_momentary.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_double)]
    lib.ebur128_loudness_shortterm.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_double)]
    lib.ebur128_true_peak.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.POINTER(ctypes.c_double)]
    lib.ebur128_destroy.argtypes = [ctypes.POINTER(ctypes.c_void_p)]
    return lib


def main():
    lib = load_ebur128()
    with open(os.path.join(DATA, "loudness_ebur128.csv"), "w") as out:
        out.write("# Momentary and short-term loudness and true peak from libebur128 (see loudness_golden.py).\n")
        out.write("# kind,rate,freq_hz,amplitude,phase_or_seed,layout,seconds,frame,momentary,short_term,true_peak_db\n")
        for sig in SIGNALS:
            kind, rate, freq, amp, phase, layout, seconds = sig
            left, right = make(*sig)
            readings, peak_db = measure(lib, rate, left, right)
            for frame, m, s in readings:
                out.write(f"{kind},{rate},{freq:g},{amp:g},{phase:.17g},{layout},{seconds:g},{frame},"
                          f"{m:.6f},{s:.6f},{peak_db:.6f}\n")


if __name__ == "__main__":
    main()
