#!/usr/bin/python3
"""Checks the synthesizer's built wavetables with numpy, on what plenvor-wavetable writes.

For every table asked for (default: all 160 factory tables), at every level L and frame:
  - nothing above harmonic H(L) (numpy rfft of the 2048-sample cycle): every such harmonic at least
    100 dB below the frame's strongest one; levels 18 to 20 hold the fundamental alone;
  - sample 2048 equals sample 0;
  - the harmonics a level keeps are those of level 0;
  - the loudness rule (re-implemented here): level 0 has peak min(max(0.25 peak/rms, 1), 3.5).
Then the recipe cases measured on the output:
  - "Flute to Full" (147): one sine partial at the first frame, nine equal drawbars at the last;
  - "Duty Steps" (156): pulses of duty 50 % (frame 0), 25 % (frame 5, position 1/3), 6.25 % (last);
  - "Crushed Saw" (74): 128 levels per unit at the first frame, 2 at the last (the step sizes of the
    numpy model's quantised saw, band-limited the same way, match the table's cycle);
  - "Bass Vowels" (103): no harmonic above 146;
  - "Drift A" (93): the same 24 partials in every frame (none lost as they drift, none added);
  - a time generator ("FM 1:1", 27) and a time-domain recipe ("Duty Steps") built in numpy: one
    16,384-sample cycle, numpy fft times 2/16384, the loudness rule, harmonics 1 to 1023 synthesised
    back: matches the table's level 0 at every frame;
  - the loudness rule on the square, crest-8 and spike cases (numpy re-implementation).
User tables: --user FILE.json writes slot 160 from that file and checks it the same way (a .jsonl
file: the "table" of every line).

Usage: wavetable_check.py TOOL [INDEX ...] [--user FILE.json]
       wavetable_check.py --bench   (numpy's time to build the levels of 16, 32 and 64 frames)
Exit status 1 and one line per failure when anything is off.
"""
import json
import os
import subprocess
import sys
import tempfile

import numpy as np

LEVELS = 21
POINTS = 2049
CYCLE = 2048
LONG = 16384
FLOOR_DB = -100.0
failures = []


def H(level):
    return max(int(np.floor(np.float32(1023.0) / np.float32(2.0) ** np.float32(level / 2.0))), 1)


def fail(what):
    failures.append(what)
    print("FAIL", what)


def read_float_wav(path):
    data = open(path, "rb").read()
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE"
    pos = 12
    fmt = None
    while pos + 8 <= len(data):
        cid = data[pos:pos + 4]
        size = int.from_bytes(data[pos + 4:pos + 8], "little")
        body = data[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            fmt = int.from_bytes(body[0:2], "little"), int.from_bytes(body[2:4], "little"), int.from_bytes(body[14:16], "little")
        elif cid == b"data":
            assert fmt is not None and fmt[1] == 1 and fmt[2] == 32, fmt
            return np.frombuffer(body, dtype="<f4").astype(np.float64)
        pos += 8 + size + (size & 1)
    raise ValueError("no data chunk in " + path)


def table(tool, index, user=None):
    with tempfile.TemporaryDirectory() as d:
        out = os.path.join(d, "t.wav")
        cmd = [tool, "write", str(index), out] + (["--user", user] if user else [])
        subprocess.run(cmd, check=True)
        x = read_float_wav(out)
    frames = len(x) // (LEVELS * POINTS)
    return x.reshape(LEVELS, frames, POINTS)


def round_away(x):
    """Rounding to nearest with halves away from zero (numpy's own rounds halves to even)."""
    return np.sign(x) * np.floor(np.abs(x) + 0.5)


def harmonics(cycle):
    return np.fft.rfft(cycle[:CYCLE]) * (2.0 / CYCLE)


def loudness_peak(w):
    """The peak the loudness rule gives a waveform w (scale-invariant)."""
    peak = np.max(np.abs(w))
    rms = np.sqrt(np.mean(w * w))
    crest = max(rms / peak, 1e-6)
    return min(max(0.25 / crest, 1.0), 3.5)


def normalise(X):
    """numpy model of the normalisation: X holds bins 0..1023."""
    X = X.copy()
    X[0] = 0
    w = synth(X, 1023)
    peak = np.max(np.abs(w))
    if peak < 1e-9:
        Y = np.zeros(1024, complex)
        Y[1] = -1j
        return Y
    return X * (loudness_peak(w) / peak)


def synth(X, m):
    B = np.zeros(CYCLE // 2 + 1, complex)
    B[1:m + 1] = X[1:m + 1] / 2
    return np.fft.irfft(B, CYCLE) * CYCLE


def long_cycle_spectrum(samples):
    Y = np.fft.fft(samples.astype(complex))
    X = np.zeros(1024, complex)
    X[1:1024] = Y[1:1024] * (2.0 / LONG)
    return X


def check_table(name, t):
    frames = t.shape[1]
    for f in range(frames):
        base = harmonics(t[0, f])
        strongest = np.max(np.abs(base[1:]))
        if abs(base[0]) > 1e-5 * strongest:
            fail(f"{name} frame {f}: DC {abs(base[0]):.3g}")
        w0 = t[0, f, :CYCLE]
        got = np.max(np.abs(w0))
        want = loudness_peak(w0)
        if abs(got - want) > 1e-4 * want:
            fail(f"{name} frame {f}: peak {got:.6f}, loudness rule {want:.6f}")
        for level in range(LEVELS):
            c = t[level, f]
            if c[CYCLE] != c[0]:
                fail(f"{name} level {level} frame {f}: sample 2048 {c[CYCLE]} != sample 0 {c[0]}")
            X = harmonics(c)
            h = H(level)
            above = np.max(np.abs(X[h + 1:])) if h + 1 < len(X) else 0.0
            if above > 0 and 20 * np.log10(above / strongest) > FLOOR_DB:
                fail(f"{name} level {level} frame {f}: {20 * np.log10(above / strongest):.1f} dB above H={h}")
            if np.max(np.abs(X[1:h + 1] - base[1:h + 1])) > 1e-5 * strongest:
                fail(f"{name} level {level} frame {f}: harmonics 1..{h} differ from level 0")


def positions(frames):
    return [0.0] * frames if frames < 2 else [np.float32(i) / np.float32(frames - 1) for i in range(frames)]


def compare_model(name, t, model):
    """model(p) -> 16,384 samples of one cycle; compares the whole level-0 cycle of every frame."""
    for f, p in enumerate(positions(t.shape[1])):
        want = synth(normalise(long_cycle_spectrum(model(float(p)))), 1023)
        err = np.max(np.abs(want - t[0, f, :CYCLE]))
        if err > 2e-4 * np.max(np.abs(want)):
            fail(f"{name} frame {f}: numpy model differs by {err:.3g}")


def recipe_cases(tool):
    tt = np.arange(LONG) / LONG
    th = 2 * np.pi * tt
    # Flute to Full
    t = table(tool, 147)
    X = harmonics(t[0, 0])
    if np.max(np.abs(X[2:])) > 1e-5 * abs(X[1]):
        fail("Flute to Full frame 0 is not a single sine partial")
    X = np.abs(harmonics(t[0, -1]))
    bars = X[[1, 2, 3, 4, 6, 8, 10, 12, 16]]
    if np.max(bars) - np.min(bars) > 1e-5 * np.max(bars):
        fail(f"Flute to Full last frame drawbars unequal: {bars}")
    # Duty Steps: the zeros of a pulse of duty d fall on multiples of 1/d; the model matches.
    t = table(tool, 156)
    for f, d in [(0, 0.5), (5, 0.25), (15, 0.0625)]:
        X = np.abs(harmonics(t[0, f]))
        period = int(round(1 / d))
        zeros = X[period:1024:period]
        if np.max(zeros) > 1e-4 * np.max(X):
            fail(f"Duty Steps frame {f}: harmonics at multiples of {period} not silent")
    def duty(p):
        x = 3 * np.float32(p)
        i = min(int(x), 2)
        fr = x - i
        dd = [0.5, 0.25, 0.125, 0.0625]
        d = dd[i] + fr ** 3 * (dd[i + 1] - dd[i])
        return np.where(tt < d, 1.0, -1.0)
    compare_model("Duty Steps", t, duty)
    # FM 1:1, a time generator
    compare_model("FM 1:1", table(tool, 27), lambda p: np.sin(th + 8 * p * np.sin(th)))
    # Crushed Saw: the numpy quantised saw (8 bits to 2, 256 steps)
    t = table(tool, 74)
    def crushed(p):
        b = np.clip(8 + p * (2 - 8), 1, 12)
        L = 2.0 ** b / 2
        c = np.floor(tt * 256) / 256 + 0.5 / 256
        return round_away((1 - 2 * c) * L) / L
    compare_model("Crushed Saw", t, crushed)
    for f, levels in [(0, 128), (t.shape[1] - 1, 2)]:
        # the step between neighbouring plateaus of the model is 1/levels
        p = positions(t.shape[1])[f]
        steps = np.unique(np.round(np.abs(np.diff(crushed(float(p)))), 9))
        if np.min(steps[steps > 0]) != 1.0 / levels:
            fail(f"Crushed Saw frame {f}: model steps {steps[:4]}")
    # Bass Vowels: nothing above harmonic 146
    t = table(tool, 103)
    for f in range(t.shape[1]):
        X = np.abs(harmonics(t[0, f]))
        if np.max(X[147:]) > 1e-5 * np.max(X):
            fail(f"Bass Vowels frame {f}: content above harmonic 146")
    # Drift A: the same 24 partials in every frame. A partial may drift down to -120 dB, so the
    # present ones are told from absent ones against the float noise floor (about -145 dB).
    t = table(tool, 93)
    for f in range(t.shape[1]):
        X = np.abs(harmonics(t[0, f]))
        present = np.nonzero(X > 10 ** (-135 / 20) * np.max(X))[0]
        if list(present) != list(range(1, 25)):
            fail(f"Drift A frame {f}: partials {list(present)}")


def loudness_cases():
    n = np.arange(CYCLE)
    theta = 2 * np.pi * n / CYCLE
    square = np.where(n < CYCLE // 2, 1.0, -1.0)
    crest8 = sum(np.cos(k * theta) for k in range(1, 33))
    spike = sum(np.cos(k * theta) for k in range(1, 201))
    for name, w, peak, rms in [("square", square, 1.0, None), ("crest 8", crest8, 2.0, 0.25),
                               ("spike", spike, 3.5, 0.175)]:
        X = np.zeros(1024, complex)
        X[1:1024] = (np.fft.rfft(w) * (2.0 / CYCLE))[1:1024]
        y = synth(normalise(X), 1023)
        if abs(np.max(np.abs(y)) - peak) > 1e-9 or (rms is not None and abs(np.sqrt(np.mean(y * y)) - rms) > 1e-9):
            fail(f"loudness rule, {name}: peak {np.max(np.abs(y))}, rms {np.sqrt(np.mean(y * y))}")


def bench_numpy():
    """ms for numpy to build the 21 levels of 16, 32 and 64 frames (beside bench_wavetables)."""
    import time
    rng = np.random.default_rng(1)
    for frames in (16, 32, 64):
        X = rng.standard_normal((frames, 1024)) + 1j * rng.standard_normal((frames, 1024))
        best = 1e9
        for _ in range(5):
            start = time.perf_counter()
            out = np.zeros((LEVELS, frames, POINTS), np.float32)
            for level in range(LEVELS):
                B = np.zeros((frames, CYCLE // 2 + 1), complex)
                h = H(level)
                B[:, 1:h + 1] = X[:, 1:h + 1] / 2
                w = np.fft.irfft(B, CYCLE, axis=1) * CYCLE
                out[level, :, :CYCLE] = w
                out[level, :, CYCLE] = w[:, 0]
            best = min(best, time.perf_counter() - start)
        print(f"numpy build of {frames} frames x 21 levels: {best * 1000:.1f} ms")


def main(argv):
    if len(argv) >= 2 and argv[1] == "--bench":
        bench_numpy()
        return 0
    if len(argv) < 2:
        print(__doc__)
        return 2
    tool = argv[1]
    rest = argv[2:]
    users = []
    while "--user" in rest:
        i = rest.index("--user")
        users.append(rest[i + 1])
        del rest[i:i + 2]
    indexes = [int(a) for a in rest] or list(range(160))
    for i in indexes:
        check_table(f"table {i}", table(tool, i))
    user_count = 0
    for u in users:
        if u.endswith(".jsonl"):
            # one {"table": {...}} per line, as tests/data/ulvo_user_tables.jsonl holds them
            with open(u) as lines, tempfile.TemporaryDirectory() as d:
                for n, line in enumerate(lines):
                    path = os.path.join(d, f"{n}.json")
                    with open(path, "w") as one:
                        json.dump(json.loads(line)["table"], one)
                    check_table(f"user table {u}:{n + 1}", table(tool, 160, path))
                    user_count += 1
        else:
            check_table(f"user table {u}", table(tool, 160, u))
            user_count += 1
    if not rest:
        recipe_cases(tool)
        loudness_cases()
    print(f"{len(indexes)} tables, {user_count} user tables checked: {len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
