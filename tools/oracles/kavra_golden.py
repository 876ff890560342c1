#!/usr/bin/python3
"""Reference data for the analog synthesizer's sound parts.

Writes, into tests/data:
  kavra_ladder.csv     magnitudes (dB) of the four-pole ladder in its bilinear form: one stage
                       g(1 + z^-1) / ((1 + g) - (1 - g) z^-1) with g = tan(pi fc / rate) rounded to
                       float32, tap n = H1^n, closed loop (1 + k comp) H_n / (1 + k H1^4), through
                       scipy.signal.freqz of the polynomial products;
  kavra_alias.csv      at 4 x 48 kHz, the power between harmonics over the harmonic power (dB) of a
                       naive saw (2p - 1) and a naive 50% square, numpy FFT of 65536 points with a
                       Blackman-Harris window, bins within 8 of a harmonic (or DC) harmonic, over
                       the whole band and over the band the decimators keep (up to 24 kHz);
  kavra_half_band.csv  the 16 odd taps of the Kaiser-windowed (beta 8.6, half-length 32) half-band
                       filter, windows from scipy.special.i0, normalised so the taps sum to 1 with
                       a centre tap of 0.5; then its gain at DC, at a quarter of the rate and the
                       highest gain from 0.3 to 0.5 of the rate (scipy.signal.freqz, 2^16 points);
  kavra_envelope.csv   segment lengths in samples from the closed forms: the attack rises toward
                       1.3 with factor 1 - exp(-ln(1/(1 - 1/1.3)) / n) and stops at 1; decay and
                       release fall with exp(-ln(100) / n); n = max(t, floor) ms x rate, at least 1.
Run from anywhere: /usr/bin/python3 tools/oracles/kavra_golden.py

With --check PATH/TO/kavra-parts it writes nothing and instead renders through the parts with
that tool and prints the figures measured here against the references above: the ladder's
small-signal sweep against freqz, the oscillators' between-harmonic power against naive ones, the
two half-band stages' delay, the envelope's segments and the tape delay's echo times.
"""
import io
import math
import os
import subprocess
import sys

import numpy as np
from scipy import signal, special
from scipy.signal.windows import blackmanharris

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data")

# Ladder cases: (cutoff Hz, rate Hz, k, comp).
LADDER_CASES = [
    (1000.0, 192000.0, 0.0, 0.0),
    (1000.0, 192000.0, 4.5, 0.0),
    (1000.0, 192000.0, 4.5, 1.0),
    (5000.0, 192000.0, 2.25, 0.0),
    (300.0, 192000.0, 3.0, 1.0),
    (12000.0, 48000.0, 1.5, 0.0),
    (20000.0, 192000.0, 0.9, 0.5),
    (60000.0, 192000.0, 0.0, 0.0),  # clamped to 0.49 of the rate... not reached: 0.3125
]
LADDER_FREQS = [0.0, 50.0, 200.0, 500.0, 1000.0, 2000.0, 4000.0, 8000.0, 15000.0, 30000.0, 60000.0,
                76800.0]

RATE4 = 192000.0
FFT_SIZE = 65536
HALF_WIDTH = 8
SKIP = 2048
ALIAS_NOTES = [57, 81, 100, 112]

ENVELOPE_CASES = [  # attack_ms, decay_ms, sustain, release_ms, rate
    (1.0, 300.0, 0.5, 110.0, 192000.0),
    (0.0, 0.0, 0.0, 0.0, 192000.0),
    (10.0, 50.0, 0.25, 20.0, 48000.0),
    (250.0, 1000.0, 1.0, 500.0, 192000.0),
    (0.1, 0.2, 0.8, 0.3, 44100.0),
]


def warped(cutoff, rate):
    r = min(max(cutoff / rate, 1e-6), 0.49)
    return float(np.float32(math.tan(math.pi * r)))


def write_ladder():
    with open(os.path.join(DATA, "kavra_ladder.csv"), "w") as out:
        out.write("# Ladder magnitudes in dB (scipy.signal.freqz of the bilinear four-pole form).\n")
        out.write("# tap,freq_hz,cutoff_hz,rate_hz,k,comp,magnitude_db\n")
        for cutoff, rate, k, comp in LADDER_CASES:
            g = warped(cutoff, rate)
            b1 = np.array([g, g])
            a1 = np.array([1.0 + g, -(1.0 - g)])
            b4, a4 = b1, a1
            for _ in range(3):
                b4, a4 = np.polymul(b4, b1), np.polymul(a4, a1)
            den = a4 + k * b4
            for tap in range(4):
                n = tap + 1
                num = np.array([1.0])
                for _ in range(n):
                    num = np.polymul(num, b1)
                for _ in range(4 - n):
                    num = np.polymul(num, a1)
                num = (1.0 + k * comp) * num
                freqs = [f for f in LADDER_FREQS if f < 0.5 * rate]
                w = [2.0 * math.pi * min(f / rate, 0.4999) for f in freqs]
                _, h = signal.freqz(num, den, worN=w)
                for f, m in zip(freqs, 20.0 * np.log10(np.abs(h))):
                    out.write(f"{tap},{f:g},{cutoff:g},{rate:g},{k:g},{comp:g},{m:.6f}\n")


def alias_ratio_db(x, f0, top=RATE4 / 2):
    power = np.abs(np.fft.rfft(x[:FFT_SIZE] * blackmanharris(FFT_SIZE))) ** 2
    freqs = np.arange(len(power)) * RATE4 / FFT_SIZE
    power, freqs = power[freqs <= top], freqs[freqs <= top]
    width = HALF_WIDTH * RATE4 / FFT_SIZE
    harmonic = freqs <= width
    k = 1
    while k * f0 < RATE4 / 2:
        harmonic |= np.abs(freqs - k * f0) <= width
        k += 1
    return 10.0 * np.log10(power[~harmonic].sum() / power[harmonic].sum())


def write_alias():
    with open(os.path.join(DATA, "kavra_alias.csv"), "w") as out:
        out.write("# Naive oscillators at 192 kHz: power between harmonics over harmonic power in dB\n")
        out.write("# (numpy FFT, 65536 points, Blackman-Harris, +-8 bins around DC and each harmonic),\n")
        out.write("# frames from 2048 on, the phase advanced by the float32 increment.\n")
        out.write("# note,f0_hz,naive_saw_db,naive_square_db,naive_saw_24k_db,naive_square_24k_db\n")
        for note in ALIAS_NOTES:
            f0 = 440.0 * 2.0 ** ((note - 69) / 12.0)
            n = SKIP + FFT_SIZE
            phase = np.mod(np.arange(n, dtype=np.float64) * np.float32(f0 / RATE4), 1.0)
            saw = (2.0 * phase - 1.0)[SKIP:]
            square = np.where(phase < 0.5, 1.0, -1.0)[SKIP:]
            ratios = [alias_ratio_db(saw, f0), alias_ratio_db(square, f0),
                      alias_ratio_db(saw, f0, 24000.0), alias_ratio_db(square, f0, 24000.0)]
            out.write(f"{note},{f0:.6f}," + ",".join(f"{r:.4f}" for r in ratios) + "\n")


def write_half_band():
    n = np.arange(1, 32, 2, dtype=np.float64)
    w = special.i0(8.6 * np.sqrt(np.maximum(1.0 - (n / 32.0) ** 2, 0.0))) / special.i0(8.6)
    h = 0.5 * np.sin(n * np.pi / 2) / (n * np.pi / 2) * w
    c = h / (2.0 * h.sum() + 0.5)
    taps = np.zeros(65)
    taps[32] = 0.5
    taps[33::2] = c
    taps[31::-2] = c
    freqs, resp = signal.freqz(taps, worN=65536, fs=1.0)
    mag_db = 20.0 * np.log10(np.maximum(np.abs(resp), 1e-300))
    stop = mag_db[freqs >= 0.3].max()
    _, quarter = signal.freqz(taps, worN=[0.25], fs=1.0)
    with open(os.path.join(DATA, "kavra_half_band.csv"), "w") as out:
        out.write("# Half-band taps (scipy.special.i0 Kaiser window, beta 8.6): 16 rows i,c_i, then\n")
        out.write("# -1,DC gain; -2,gain at 0.25 of the rate in dB; -3,highest gain from 0.3 to 0.5 in dB.\n")
        for i, v in enumerate(c):
            out.write(f"{i},{v:.12e}\n")
        out.write(f"-1,{taps.sum():.10f}\n")
        out.write(f"-2,{20.0 * np.log10(abs(quarter[0])):.6f}\n")
        out.write(f"-3,{stop:.6f}\n")


def write_envelope():
    with open(os.path.join(DATA, "kavra_envelope.csv"), "w") as out:
        out.write("# Envelope segments from the closed forms, in samples (the step on which each ends).\n")
        out.write("# attack_ms,decay_ms,sustain,release_ms,rate,attack,decay,release_from_1\n")
        for attack_ms, decay_ms, sustain, release_ms, rate in ENVELOPE_CASES:
            na = max(max(attack_ms, 0.25) * 0.001 * rate, 1.0)
            nd = max(max(decay_ms, 0.5) * 0.001 * rate, 1.0)
            nr = max(max(release_ms, 0.5) * 0.001 * rate, 1.0)
            ca = 1.0 - math.exp(-1.4663372 / na)
            cd = math.exp(-4.60517 / nd)
            cr = math.exp(-4.60517 / nr)
            # Attack from 0: 1.3 (1 - (1 - ca)^k) >= 1.
            attack = math.ceil(math.log(1.0 - 1.0 / 1.3) / math.log(1.0 - ca))
            # Decay from 1, at least one step: (1 - s) cd^k <= max(1 - s, 0.001) x 0.01.
            room = max(1.0 - sustain, 0.001) * 0.01
            decay = 1 if 1.0 - sustain <= room else math.ceil(math.log(room / (1.0 - sustain)) / math.log(cd))
            # Release from 1: cr^k < 1e-5.
            release = math.floor(math.log(1e-5) / math.log(cr)) + 1
            out.write(f"{attack_ms:g},{decay_ms:g},{sustain:g},{release_ms:g},{rate:g},{attack},{decay},{release}\n")


def render(tool, part, **args):
    out = subprocess.run([tool, part] + [f"{k}={v}" for k, v in args.items()], check=True,
                         capture_output=True, text=True).stdout
    return np.loadtxt(io.StringIO(out), delimiter=",", skiprows=1, ndmin=2)


def ladder_db(tap, freqs, cutoff, rate, k, comp):
    g = warped(cutoff, rate)
    b1, a1 = np.array([g, g]), np.array([1.0 + g, -(1.0 - g)])
    num, den4, b4 = np.array([1.0 + k * comp]), np.array([1.0]), np.array([1.0])
    for i in range(4):
        den4, b4 = np.polymul(den4, a1), np.polymul(b4, b1)
        num = np.polymul(num, b1 if i <= tap else a1)
    _, h = signal.freqz(num, den4 + k * b4, worN=freqs, fs=rate)
    return 20.0 * np.log10(np.abs(h))


def check(tool):
    for cutoff, rate, k, comp in [(1000.0, 192000.0, 2.25, 0.0), (5000.0, 192000.0, 3.0, 1.0),
                                  (12000.0, 48000.0, 1.5, 0.0)]:
        sweep = render(tool, "sweep", cutoff=cutoff, k=k, comp=comp, rate=rate)
        worst = max(np.max(np.abs(sweep[:, 1 + t] - ladder_db(t, sweep[:, 0], cutoff, rate, k, comp)))
                    for t in range(4))
        print(f"ladder sweep cutoff {cutoff:g} Hz at {rate:g} Hz, k {k:g}, comp {comp:g}: "
              f"largest difference from freqz {worst:.4f} dB")
    for note in ALIAS_NOTES:
        f0 = 440.0 * 2.0 ** ((note - 69) / 12.0)
        phase = np.mod(np.arange(SKIP + FFT_SIZE) * np.float32(f0 / RATE4), 1.0)
        naive = {2: (2.0 * phase - 1.0)[SKIP:], 3: np.where(phase < 0.5, 1.0, -1.0)[SKIP:]}
        for wave in (2, 3):
            ours = render(tool, "osc", wave=wave, f0=f0, frames=SKIP + FFT_SIZE)[SKIP:, 0]
            print(f"osc wave {wave} at {f0:.1f} Hz: between harmonics {alias_ratio_db(ours, f0):.1f} dB "
                  f"(naive {alias_ratio_db(naive[wave], f0):.1f}), up to 24 kHz "
                  f"{alias_ratio_db(ours, f0, 24000.0):.1f} dB (naive {alias_ratio_db(naive[wave], f0, 24000.0):.1f})")
    hb = render(tool, "halfband", frames=64)[:, 0]
    print(f"two half-band stages: impulse comes out {int(np.argmax(hb))} frames later")
    for attack_ms, decay_ms, sustain, release_ms, rate in ENVELOPE_CASES[:3]:
        e = render(tool, "env", attack_ms=attack_ms, decay_ms=decay_ms, sustain=sustain, release_ms=release_ms,
                   rate=rate, hold=10 ** 7, frames=int(rate * (attack_ms + decay_ms) / 1000.0 * 1.5) + 200)
        stages = e[:, 1]
        print(f"envelope {attack_ms:g}/{decay_ms:g} ms at {rate:g} Hz: attack {int(np.sum(stages == 1)) + 1} "
              f"samples, decay {int(np.sum(stages == 2)) + 1} samples (closed forms: see kavra_envelope.csv)")
    tape = render(tool, "tape", time_ms=100.0, feedback=0.0, frames=6000)
    print(f"tape delay 100 ms at 48 kHz: left echo at frame {int(np.argmax(tape[1:, 0])) + 1}, "
          f"right at {int(np.argmax(tape[1:, 1])) + 1}")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        check(sys.argv[2])
        sys.exit(0)
    write_ladder()
    write_alias()
    write_half_band()
    write_envelope()
