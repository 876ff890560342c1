#!/usr/bin/python3
"""Reference data for the synthesizer's wavetables, from Python's own integer arithmetic, base64 and
struct modules and numpy models of a few tables.

Writes, into tests/data:
  ulvo_unit_hash.csv         seed, unit_hash(seed) times 2^24 (a Python model of the integer hash);
  base64_python.txt          one case per line, "<text>\t<hex of the bytes>" or "<text>\t-" when
                             base64.b64decode(text, validate=True) refuses it; RFC 4648 section 10
                             vectors first, then a refusal table (texts JSON-escaped);
  ulvo_user_tables.jsonl     one user table per line with the bins its records stand for:
                             {"table": {...}, "frames": F, "bins": [[frame, harmonic, re, im], ...]}
                             listing every sounding bin (all others are silent),
                             the data packed with struct ("<HH" per record) and base64-encoded;
  ulvo_reference_harmonics.csv index, position, harmonic, re, im: normalised spectra (harmonics 1 to 64)
                             of numpy models: one cycle of 16,384 samples, numpy fft times 2/16384,
                             the loudness rule; for "Square PWM" (2) the partials directly.
Run from anywhere: python3 tools/oracles/wavetable_golden.py
"""
import base64
import json
import os
import struct

import numpy as np

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data")
LONG = 16384
CYCLE = 2048
M32 = 0xFFFFFFFF


def unit_hash(s):
    h = (s ^ 0x85EBCA6B) & M32
    h ^= h >> 15
    h = (h * 0x2C1B3C6D) & M32
    h ^= h >> 12
    h = (h * 0x297A2D39) & M32
    return (h >> 8) ^ (h >> 23)  # over 2^24


def write_hash():
    seeds = [0, 1, 2, 0x9E3779B9, 0xFFFFFFFF, 0x85EBCA6B, 0x12345678, 0xDEADBEEF]
    seeds += [(0x9E3779B9 + k * 0x9E3779B9) & M32 for k in range(1, 6)]
    with open(os.path.join(DATA, "ulvo_unit_hash.csv"), "w") as out:
        out.write("# seed, unit_hash(seed) * 2^24 (Python integer model, 32-bit wrap-around)\n")
        for s in seeds:
            out.write(f"{s},{unit_hash(s)}\n")


def write_base64():
    cases = ["", "Zg==", "Zm8=", "Zm9v", "Zm9vYg==", "Zm9vYmE=", "Zm9vYmFy",  # RFC 4648 section 10
             "QR==", "//79", "+/+/",
             "Zg", "Zg=", "Zm9", "Z", "Zg===", "=", "==", "====", "Zg==Zg==",  # refusals
             "Zm9v ", " Zm9v", "Zm9v\n", "Zm-v", "Zm_v", "Zm9v\x00", "Zg=a", "Z=g=", "Zm9v\u00e9"]
    with open(os.path.join(DATA, "base64_python.txt"), "w", encoding="utf-8") as out:
        out.write("# text<TAB>bytes in hex, or - when base64.b64decode(text, validate=True) refuses it\n")
        for c in cases:
            try:
                got = base64.b64decode(c, validate=True).hex()
            except Exception:  # binascii.Error, ValueError for non-ASCII
                got = "-"
            out.write(json.dumps(c)[1:-1] + "\t" + got + "\n")


def records(pairs):
    return base64.b64encode(b"".join(struct.pack("<HH", a, p) for a, p in pairs)).decode()


def user_bins(frames, harm, pairs):
    out = []
    for i, (a, p) in enumerate(pairs):
        f, h = divmod(i, harm)
        if f >= frames or h + 1 > 1023 or a == 0:
            continue
        amp = a / 65535.0
        ph = p / 65536.0 * 2 * np.pi
        out.append([f, h + 1, amp * np.cos(ph), amp * np.sin(ph)])
    return out


def write_user_tables():
    rng = np.random.default_rng(38)
    cases = []
    # amplitude 65535, phase 0: bin 1 + 0i; phase 16384 (pi/2): -a sin
    cases.append(("full", 1, 2, [(65535, 0), (32768, 16384)], None))
    # 6 bytes with harm 2: harmonic 1 of frame 0 only
    cases.append(("six bytes", 1, 2, None, base64.b64encode(struct.pack("<HHH", 65535, 8192, 65535)).decode()))
    # frames 0 and harm 0: one frame, harmonic 1
    cases.append(("zeros", 0, 0, [(40000, 1000), (50000, 2000)], None))
    # random records over 3 frames of 5 harmonics
    cases.append(("random", 3, 5, [(int(a), int(p)) for a, p in rng.integers(0, 65536, size=(15, 2))], None))
    # harm 2000 reads 1023 per frame: records of frame 1 start at record 1023
    pairs = [(0, 0)] * 2046
    pairs[0] = (65535, 0)
    pairs[1023] = (30000, 49152)
    pairs[1024] = (20000, 100)
    cases.append(("wide", 2, 2000, pairs, None))
    # frames 40: 32 spectra; the record of frame 31 is read, frame 32's is not
    cases.append(("tall", 40, 1, [(1000 * (f + 1), 0) for f in range(40)], None))
    # loudness: 32 equal cosines (crest 8) and 200 (crest 20)
    cases.append(("crest 8", 1, 32, [(65535, 0)] * 32, None))
    cases.append(("spike", 1, 200, [(65535, 0)] * 200, None))
    with open(os.path.join(DATA, "ulvo_user_tables.jsonl"), "w") as out:
        for name, frames, harm, pairs, data in cases:
            text = data if data is not None else records(pairs)
            used_frames = min(max(frames, 1), 32)
            used_harm = min(max(harm, 1), 1023)
            if pairs is None:
                raw = base64.b64decode(text)
                pairs = [struct.unpack("<HH", raw[i:i + 4]) for i in range(0, len(raw) - 3, 4)]
            if harm > 1023:
                # records are laid out by the clamped count
                bins = user_bins(used_frames, used_harm, pairs)
            else:
                bins = user_bins(used_frames, used_harm, pairs[:used_frames * used_harm])
            table = {"name": name, "about": "made by wavetable_golden.py", "frames": frames, "harm": harm, "data": text}
            out.write(json.dumps({"table": table, "frames": used_frames, "bins": bins}, separators=(",", ":")) + "\n")


def normalise(X):
    X = X.copy()
    X[0] = 0
    B = np.zeros(CYCLE // 2 + 1, complex)
    B[1:1024] = X[1:1024] / 2
    w = np.fft.irfft(B, CYCLE) * CYCLE
    peak = np.max(np.abs(w))
    rms = np.sqrt(np.mean(w * w))
    g = min(max(0.25 / max(rms / peak, 1e-6), 1.0), 3.5)
    return X * (g / peak)


def from_cycle(x):
    Y = np.fft.fft(x.astype(complex))
    X = np.zeros(1024, complex)
    X[1:1024] = Y[1:1024] * (2.0 / LONG)
    return X


def round_away(x):
    return np.sign(x) * np.floor(np.abs(x) + 0.5)


T = np.arange(LONG) / LONG
TH = 2 * np.pi * T


def fold(u):
    v = np.mod(u, 4.0)
    return np.where(v < 2, v - 1, 3 - v)


def square_pwm(p):
    X = np.zeros(1024, complex)
    d = 0.5 - 0.46 * p
    for k in range(1, 1024):
        phi = k * np.pi * d
        a = 2 * np.sin(phi) / k
        X[k] += a * (np.cos(phi) - 1j * np.sin(phi))
    return X


def duty_steps(p):
    x = 3 * p
    i = min(int(x), 2)
    f = x - i
    d = [0.5, 0.25, 0.125, 0.0625]
    duty = d[i] + f ** 3 * (d[i + 1] - d[i])
    return from_cycle(np.where(T < duty, 1.0, -1.0))


def crushed_saw(p):
    b = np.clip(8 + p * (2 - 8), 1, 12)
    L = 2.0 ** b / 2
    c = np.floor(T * 256) / 256 + 0.5 / 256
    return from_cycle(round_away((1 - 2 * c) * L) / L)


MODELS = [
    (2, square_pwm, [0.0, 1.0 / 3.0, 1.0]),
    (3, lambda p: from_cycle(fold((5 * p + 1) * (1 - 4 * np.abs(T - 0.5)) + 1)), [0.0, 0.5, 1.0]),
    (27, lambda p: from_cycle(np.sin(TH + 8 * p * np.sin(TH))), [0.0, 1.0 / 3.0, 1.0]),
    (48, lambda p: from_cycle(np.sin((11 * p + 1) * (np.pi / 2) * np.sin(TH))), [0.0, 0.5, 1.0]),
    (74, crushed_saw, [0.0, 1.0]),
    (156, duty_steps, [0.0, 1.0 / 3.0, 1.0]),
]


def write_reference_spectra():
    with open(os.path.join(DATA, "ulvo_reference_harmonics.csv"), "w") as out:
        out.write("# Normalised wavetable spectra from numpy models (float64), harmonics 1 to 64.\n")
        out.write("# index,position,harmonic,re,im\n")
        for index, model, positions in MODELS:
            for p in positions:
                p32 = float(np.float32(p))
                X = normalise(model(p32))
                for k in range(1, 65):
                    out.write(f"{index},{p32:.9g},{k},{X[k].real:.9g},{X[k].imag:.9g}\n")


if __name__ == "__main__":
    write_hash()
    write_base64()
    write_user_tables()
    write_reference_spectra()
