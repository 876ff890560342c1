#!/usr/bin/python3
"""Reference magnitudes for the parametric EQ's band designs.

Every band type is derived from its analog prototype (normalised to a corner of 1 rad/s), scaled
to the prewarped corner 2 fs tan(pi fc / fs) and mapped with the bilinear transform
(scipy.signal.bilinear_zpk), then evaluated with scipy.signal.freqz_zpk in float64. Cuts are
scipy's analog Butterworth prototypes (buttap) of order slope / 6, 1 to 16, with Q moving only the
most resonant pole pair (its damping times 0.7071067811865476 / Q).

Writes tests/data/eq_response.csv: one row per design,
  type,sample_rate,freq_hz,q,gain_db,slope, then pairs eval_hz,magnitude_db
with magnitudes floored at -300 dB. Types: 0 bell, 1 low shelf, 2 high shelf, 3 low cut,
4 high cut, 5 notch, 6 band-pass, 7 tilt. freq, q, gain and slope are the requested values; the
limits (corner 5 Hz to 0.49 fs, Q 0.05 to 40, gain +-60 dB, slope snapped to the nearest step with
ties to the lower one) are applied here.
Run from anywhere: python3 tools/oracles/eq_golden.py
"""
import os

import numpy as np
from scipy import signal

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data")

SLOPES = [6, 12, 18, 24, 36, 48, 72, 96]
BUTTERWORTH_Q = 0.7071067811865476


def snap_slope(v):
    kept = SLOPES[0]
    for s in SLOPES:
        if abs(v - s) < abs(v - kept):
            kept = s
    return kept


def analog_tf(kind, q, gain_db):
    """Numerator and denominator (descending powers of s) of the normalised prototype."""
    a = 10.0 ** (np.clip(gain_db, -60.0, 60.0) / 40.0)
    ra = np.sqrt(a)
    if kind == 0:  # bell
        return [1.0, a / q, 1.0], [1.0, 1.0 / (a * q), 1.0]
    if kind == 1:  # low shelf
        return [a, a * ra / q, a * a], [a, ra / q, 1.0]
    if kind == 2:  # high shelf
        return [a * a, a * ra / q, a], [1.0, ra / q, a]
    if kind == 5:  # notch
        return [1.0, 0.0, 1.0], [1.0, 1.0 / q, 1.0]
    if kind == 6:  # band-pass, unity at the centre
        return [1.0 / q, 0.0], [1.0, 1.0 / q, 1.0]
    if kind == 7:  # tilt: the high shelf lowered by half its gain
        return [a, ra / q, 1.0], [1.0, ra / q, a]
    raise ValueError(kind)


def butterworth_zpk(order, q):
    z, p, k = signal.buttap(order)
    if order >= 2:
        # The pair nearest the imaginary axis is the most resonant; Q scales its damping.
        top = max((x for x in p if x.imag > 1e-12), key=lambda x: x.real)
        rest = [x for x in p if not (np.isclose(x, top) or np.isclose(x, np.conj(top)))]
        pair = np.roots([1.0, -2.0 * top.real * (BUTTERWORTH_Q / q), 1.0])
        p = np.concatenate([np.array(rest, dtype=complex), pair])
        k = np.real(np.prod(-p))
    return z, p, k


def digital_zpk(kind, fs, freq, q, gain_db, slope):
    fc = min(max(freq, 5.0), 0.49 * fs)
    q = min(max(q, 0.05), 40.0)
    wa = 2.0 * fs * np.tan(np.pi * fc / fs)
    if kind in (3, 4):
        z, p, k = butterworth_zpk(int(round(snap_slope(slope) / 6)), q)
        if kind == 3:
            z, p, k = signal.lp2hp_zpk(z, p, k, wo=wa)
        else:
            z, p, k = signal.lp2lp_zpk(z, p, k, wo=wa)
    else:
        b, a = analog_tf(kind, q, gain_db)
        z, p, k = signal.tf2zpk(b, a)
        z, p, k = signal.lp2lp_zpk(z, p, k, wo=wa)
    return signal.bilinear_zpk(z, p, k, fs)


def eval_freqs(fs, freq):
    pts = set(np.round(np.geomspace(20.0, 20000.0, 16), 4))
    if 20.0 < freq < 20000.0:
        pts.add(float(freq) * 1.01)  # beside the centre: a notch's own centre is a zero
    return np.array(sorted(x for x in pts if x < 0.5 * fs))


def magnitude_db(zpk, fs, freqs):
    _, h = signal.freqz_zpk(*zpk, worN=freqs, fs=fs)
    return 10.0 * np.log10(np.maximum(np.abs(h) ** 2, 1e-30))


def self_check():
    # A cut at the Butterworth Q is scipy's digital Butterworth filter.
    for kind, btype in ((3, "highpass"), (4, "lowpass")):
        for slope in SLOPES:
            order = slope // 6
            ours = digital_zpk(kind, 48000.0, 1000.0, BUTTERWORTH_Q, 0.0, slope)
            ref = signal.butter(order, 1000.0, btype=btype, fs=48000.0, output="zpk")
            f = np.geomspace(20, 20000, 50)
            assert np.allclose(magnitude_db(ours, 48000.0, f), magnitude_db(ref, 48000.0, f), atol=1e-6)
    # A bell reaches its gain at the corner.
    zpk = digital_zpk(0, 48000.0, 1000.0, 1.0, 6.0, 12)
    assert abs(magnitude_db(zpk, 48000.0, np.array([1000.0]))[0] - 6.0) < 1e-9


def cases():
    for kind in (0, 1, 2, 5, 6, 7):
        gains = [-12.0, 9.0] if kind in (0, 1, 2, 7) else [0.0]
        for fs in (44100.0, 96000.0):
            for freq in (30.0, 1000.0, 12000.0, 30000.0):
                for q in (0.3, 2.0):
                    for g in gains:
                        yield kind, fs, freq, q, g, 12.0
    # Extremes of the limits: Q and gain beyond their ranges.
    yield 0, 48000.0, 2000.0, 100.0, 80.0, 12.0
    yield 1, 48000.0, 200.0, 0.01, -70.0, 12.0
    for kind in (3, 4):
        for slope in SLOPES + [9.0, 30.0, 100.0]:
            for freq in (50.0, 1000.0, 10000.0):
                yield kind, 48000.0, freq, BUTTERWORTH_Q, 0.0, slope
        for slope in (12.0, 18.0, 48.0, 96.0):
            for q in (0.5, 1.0, 4.0):
                yield kind, 44100.0, 700.0, q, 0.0, slope


def main():
    self_check()
    path = os.path.join(DATA, "eq_response.csv")
    with open(path, "w") as out:
        out.write("# EQ band designs: analog prototypes, bilinear transform with prewarp, scipy freqz_zpk.\n")
        out.write("# type,sample_rate,freq_hz,q,gain_db,slope, then pairs eval_hz,magnitude_db\n")
        for kind, fs, freq, q, g, slope in cases():
            zpk = digital_zpk(kind, fs, freq, q, g, slope)
            fr = eval_freqs(fs, freq)
            mag = magnitude_db(zpk, fs, fr)
            cells = [f"{kind}", f"{fs:g}", f"{freq:g}", f"{q:.16g}", f"{g:g}", f"{slope:g}"]
            for f, m in zip(fr, mag):
                cells += [f"{f:.4f}", f"{m:.6f}"]
            out.write(",".join(cells) + "\n")


if __name__ == "__main__":
    main()
