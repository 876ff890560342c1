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
  tubeeq_response.csv       settings of the tube EQ (low index, low boost, low cut, high index, high
                            boost, width, cut index, high cut), frequency, gain (dB) of its cookbook
                            sections and DC blocker (5 Hz, held to the sections' 10 Hz floor) in float64;
  bassenh_harmonics.csv     tone, crossover, harmonics, bass dB, frequency, amplitude: the bass
                            enhancer's steady output for a low sine, from a float64 model of its
                            split, envelope, Chebyshev generator and band limits (scipy sosfilt);
  retro_tone.csv            tone, frequency, gain (dB) of the lo-fi colour box's active tone filter.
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

    write_tubeeq()
    write_bassenh()
    write_retro_tone()


def response_db(sections, fs, freqs):
    h = np.ones(len(freqs), dtype=complex)
    for kind, f0, q, g in sections:
        b, a = cookbook.design(kind, fs, f0, q, g)
        _, hv = signal.freqz(b, a, worN=freqs, fs=fs)
        h *= hv
    return 20 * np.log10(np.abs(h))


# The tube EQ's 5 Hz DC blocker: the engine designs no section below 10 Hz.
DC_BLOCKER_HZ = max(5.0, 10.0)


def write_tubeeq():
    lows, highs, cuts = (20.0, 30.0, 60.0, 100.0), (3000.0, 4000.0, 5000.0, 8000.0, 10000.0, 12000.0, 16000.0), (
        5000.0, 10000.0, 20000.0)
    settings = [
        (2, 0, 0, 4, 0, 0.6, 2, 0),   # flat: the DC blocker alone
        (2, 6, 0, 4, 0, 0.6, 2, 0),   # low boost shelf
        (1, 0, 10, 4, 0, 0.6, 2, 0),  # low cut shelf alone
        (3, 8, 6, 4, 0, 0.6, 2, 0),   # both low shelves
        (2, 0, 0, 3, 8, 0.0, 2, 0),   # sharp bell
        (2, 0, 0, 5, 6, 1.0, 2, 0),   # broad bell
        (2, 0, 0, 4, 0, 0.6, 0, 9),   # high cut shelf
        (0, 12, 12, 6, 12, 0.5, 1, 12),
    ]
    fs = 48000.0
    freqs = np.array([10.0, 20.0, 40.0, 60.0, 100.0, 200.0, 400.0, 1000.0, 2000.0, 3000.0, 5000.0, 8000.0,
                      10000.0, 12000.0, 16000.0, 20000.0])
    with open(os.path.join(DATA, "tubeeq_response.csv"), "w") as f:
        f.write("# low_freq, low_boost_db, low_atten_db, high_freq, high_boost_db, high_bw, high_atten_freq, "
                "high_atten_db, frequency, gain dB at 48 kHz\n")
        for lo, lb, la, hi, hb, bw, ci, ha in settings:
            lf, hf, af = lows[lo], highs[hi], cuts[ci]
            sections = [(3, 1.6 * lf, 1.1, lb), (3, 4 * lf, 0.9, -0.6 * la), (2, hf, 2.4 * 0.17 ** bw, hb),
                        (4, af, 0.55, -ha), (1, DC_BLOCKER_HZ, 0.707, 0.0)]
            for fr, db in zip(freqs, response_db(sections, fs, freqs)):
                f.write(f"{lo},{lb},{la},{hi},{hb},{bw},{ci},{ha},{fr!r},{db!r}\n")


def sos_of(sections, fs):
    rows = []
    for kind, f0, q, g in sections:
        b, a = cookbook.design(kind, fs, f0, q, g)
        rows.append(np.concatenate([b, a]))
    return np.array(rows)


def bassenh_model(x, fs, freq, harmonics, bass_db):
    q = 1 / np.sqrt(2)
    low = signal.sosfilt(sos_of([(0, freq, q, 0)] * 2, fs), x)
    high = signal.sosfilt(sos_of([(1, freq, q, 0)] * 2, fs), x)
    r = np.exp(-1 / (0.06 * fs))
    env = np.empty_like(low)
    e = 0.0
    for i, v in enumerate(np.abs(low)):
        e = v if v > e else v + r * (e - v)
        env[i] = e
    u = np.clip(low / np.maximum(env, 1e-6), -1, 1)
    t = 0.9 * (2 * u ** 2 - 1) + 0.55 * (4 * u ** 3 - 3 * u) + 0.25 * (8 * u ** 4 - 8 * u ** 2 + 1)
    s = np.where(env > 1e-5, env * t, 0.0)
    s = signal.sosfilt(sos_of([(1, freq, q, 0)] * 2 + [(0, 6 * freq, q, 0)] * 2, fs), s)
    return s * harmonics * 1.3 + 10 ** (bass_db / 20) * low + high


def amplitude(x, freq, fs):
    w = np.hanning(len(x))
    t = np.arange(len(x)) / fs
    return 2 * abs(np.sum(x * w * np.exp(-2j * np.pi * freq * t))) / np.sum(w)


def write_bassenh():
    fs = 48000.0
    with open(os.path.join(DATA, "bassenh_harmonics.csv"), "w") as f:
        f.write("# tone Hz, crossover Hz, harmonics, bass dB, frequency, amplitude over the last 0.5 s of 2 s "
                "of a 0.5 sine at 48 kHz\n")
        for tone, freq, harmonics, bass_db in ((50.0, 100.0, 1.0, -24.0), (40.0, 150.0, 0.5, 0.0),
                                               (60.0, 100.0, 1.0, 0.0)):
            x = 0.5 * np.sin(2 * np.pi * tone * np.arange(int(2 * fs)) / fs)
            y = bassenh_model(x, fs, freq, harmonics, bass_db)[-int(0.5 * fs):]
            for k in range(1, 6):
                f.write(f"{tone!r},{freq!r},{harmonics!r},{bass_db!r},{k * tone!r},{amplitude(y, k * tone, fs)!r}\n")


def write_retro_tone():
    fs = 48000.0
    freqs = np.array([100.0, 400.0, 800.0, 1600.0, 3200.0, 8000.0])
    q = 0.70710677
    with open(os.path.join(DATA, "retro_tone.csv"), "w") as f:
        f.write("# tone, frequency, gain dB of the active tone filter at 48 kHz\n")
        for tone in (-1.0, -0.5, 0.5, 1.0):
            section = (0, 20000 * 0.08 ** -tone, q, 0.0) if tone < 0 else (1, 10 * 60 ** tone, q, 0.0)
            for fr, db in zip(freqs, response_db([section], fs, freqs)):
                f.write(f"{tone!r},{fr!r},{db!r}\n")


if __name__ == "__main__":
    main()
