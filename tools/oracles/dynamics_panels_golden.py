#!/usr/bin/python3
"""Reference data for the pictures and readouts of the dynamics editors.

Writes three files into tests/data:
- compressor_panel_curve.csv: the transfer curve the compressor editor draws, out = in - GR(in)
  + makeup, with the soft-knee gain computer: e = in - T; GR = (1 - 1/R) (e + W/2)^2 / (2W) when
  W > 0 and 2|e| <= W, else (1 - 1/R) e when e > 0, else 0 (R raised to at least 1). Rows:
  threshold, ratio, knee, makeup, input_db, output_db.
- transient_hit.csv: the transient editor's model drum hit, unshaped and shaped, for n = 100
  steps: tau = 0.3 u^2 s; e = (1 - exp(-tau/0.004)) (0.62 exp(-tau/0.018) + 0.38 exp(-tau/0.16));
  a = clamp(1 - tau/0.03, 0, 1), s = clamp((tau - 0.03)/0.05, 0, 1); g = 10^((a A + s S)/20);
  N = 0.896 10^(max(A, 0)/20); values clamp(e/N, 0, 1) and clamp(e g/N, 0, 1). Rows: attack_db,
  sustain_db, u, plain, shaped.
- limiter_sine_ebur128.csv: libebur128's momentary and short-term loudness after 3 s of a
  1 kHz sine at 0.1 (-20 dBFS) on both channels at 48 kHz, float32, delayed by the limiter's
  5 ms look-ahead (240 zero frames first), which is what the limiter at its defaults puts out for
  it. Rows: delay_frames, seconds, momentary_lufs, short_term_lufs.
Run from anywhere: python3 tools/oracles/dynamics_panels_golden.py (needs libebur128-dev).
"""
import ctypes
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from loudness_golden import load_ebur128  # noqa: E402

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data")


def compressor_rows():
    rows = []
    settings = [(-18.0, 3.0, 6.0, 0.0), (-18.0, 8.0, 0.0, 0.0), (-30.0, 4.0, 12.0, 6.0), (-6.0, 20.0, 24.0, -3.0)]
    inputs = np.concatenate([[-60.0, -18.0, 0.0], np.arange(-60.0, 6.0 + 1e-9, 1.5)])
    for t, r, w, m in settings:
        for d in inputs:
            e = d - t
            slope = 1.0 - 1.0 / max(r, 1.0)
            if w > 0 and 2 * abs(e) <= w:
                gr = slope * (e + w / 2) ** 2 / (2 * w)
            elif e > 0:
                gr = slope * e
            else:
                gr = 0.0
            rows.append(f"{t:g},{r:g},{w:g},{m:g},{d:g},{d - gr + m:.9f}")
    return rows


def hit_rows():
    rows = []
    n = 100
    u = np.arange(n + 1) / n
    tau = 0.3 * u * u
    e = (1 - np.exp(-tau / 0.004)) * (0.62 * np.exp(-tau / 0.018) + 0.38 * np.exp(-tau / 0.16))
    a = np.clip(1 - tau / 0.03, 0, 1)
    s = np.clip((tau - 0.03) / 0.05, 0, 1)
    for attack, sustain in [(0.0, 0.0), (12.0, 0.0), (0.0, -12.0), (-6.0, 6.0)]:
        g = 10 ** ((a * attack + s * sustain) / 20)
        scale = 0.896 * 10 ** (max(attack, 0.0) / 20)
        plain = np.clip(e / scale, 0, 1)
        shaped = np.clip(e * g / scale, 0, 1)
        for i in range(n + 1):
            rows.append(f"{attack:g},{sustain:g},{u[i]:.6f},{plain[i]:.9f},{shaped[i]:.9f}")
    return rows


def limiter_rows():
    lib = load_ebur128()
    rate, delay, seconds = 48000, 240, 3.0
    frames = int(rate * seconds)
    n = np.arange(frames)
    sine = 0.1 * np.sin(2 * np.pi * 1000.0 * n / rate)
    out = np.concatenate([np.zeros(delay), sine[: frames - delay]]).astype(np.float32)
    stereo = np.ascontiguousarray(np.stack([out, out], axis=1))
    state = lib.ebur128_init(2, rate, 1 | 2)  # momentary and short-term
    lib.ebur128_add_frames_float(state, stereo.ctypes.data_as(ctypes.POINTER(ctypes.c_float)), frames)
    m, s = ctypes.c_double(), ctypes.c_double()
    lib.ebur128_loudness_momentary(state, ctypes.byref(m))
    lib.ebur128_loudness_shortterm(state, ctypes.byref(s))
    lib.ebur128_destroy(ctypes.byref(ctypes.c_void_p(state)))
    return [f"{delay},{seconds:g},{m.value:.6f},{s.value:.6f}"]


def write(name, header, rows):
    with open(os.path.join(DATA, name), "w") as f:
        f.write("\n".join(header + rows) + "\n")


def main():
    write("compressor_panel_curve.csv",
          ["# The compressor editor's transfer curve (numpy model, see dynamics_panels_golden.py).",
           "# threshold_db,ratio,knee_db,makeup_db,input_db,output_db"], compressor_rows())
    write("transient_hit.csv",
          ["# The transient editor's model hit for n = 100 (numpy model, see dynamics_panels_golden.py).",
           "# attack_db,sustain_db,u,plain,shaped"], hit_rows())
    write("limiter_sine_ebur128.csv",
          ["# libebur128 on the limiter's output for a 1 kHz sine at -20 dBFS (see dynamics_panels_golden.py).",
           "# delay_frames,seconds,momentary_lufs,short_term_lufs"], limiter_rows())


if __name__ == "__main__":
    main()
