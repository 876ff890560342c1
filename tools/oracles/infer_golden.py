#!/usr/bin/python3
"""Reference data for the learned-network runtime and the network-rate bridge.

Writes, into tests/data/infer:
  bridge.csv   for a 48 kHz network at several host rates: the half-widths and the latency C
               from the kernel rules, and the bridge's response to an impulse at host sample 0
               with an identity network (a float64 re-simulation of the polyphase stages over
               float32 tables, the window from scipy's Bessel I0);
  pluck_hp15.wav  the first 0.5 s of tests/data/tovrin_pluck.wav through the capture rig's only
               filter at default knobs, the tight high-pass at 15 Hz (cookbook, Q 0.707, designed
               and run in 32-bit floats as the rig's section is) by scipy.signal.lfilter: a capture played by the rig with its cabinet
               off is this through the capture's network, times the rig's level;
  nets.json    two seeded learned networks (a tcn with two inputs and a solo gru), their weights,
               a random input and the runtime's outputs computed here with numpy in float32,
               layer by layer: warm-up on silence, its last output subtracted.
Run from anywhere: python3 tools/oracles/infer_golden.py
"""
import json
import math
import os
import sys

import numpy as np
from scipy import signal, special
from scipy.io import wavfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cookbook  # noqa: E402

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data", "infer")
F32 = np.float32


def half_width(ratio):
    return int(math.ceil(16.0 * max(ratio, 1.0)))


def kernel(ratio):
    g = max(ratio, 1.0)
    h = half_width(ratio)
    rows = np.zeros((257, 2 * h))
    for i in range(257):
        o = np.arange(2 * h) - h + 1 - i / 256.0
        t = o / h
        w = np.where(np.abs(t) < 1, special.i0(9.0 * np.sqrt(np.clip(1 - t * t, 0, None))) / special.i0(9.0), 0.0)
        u = o / g
        rows[i] = w * np.sinc(u) / g
        rows[i] /= rows[i].sum()
    return h, rows.astype(F32)


class Stage:
    def __init__(self, fin, fout, offset):
        self.h, self.table = kernel(fin / fout)
        self.step = fin / fout
        self.offset = offset
        self.inputs = []
        self.produced = 0

    def ready(self):
        j = math.floor(self.produced * self.step - self.offset)
        return j + self.h < len(self.inputs)

    def next(self):
        p = self.produced * self.step - self.offset
        j = math.floor(p)
        f = p - j
        i = min(int(256.0 * f), 255)
        t = F32(256.0 * f - i)
        coef = (self.table[i] + t * (self.table[i + 1] - self.table[i])).astype(np.float64)
        y = 0.0
        for n in range(2 * self.h):
            at = j - self.h + 1 + n
            if at >= 0:
                y += coef[n] * self.inputs[at]
        self.produced += 1
        return y


def latency(f, n):
    h_in, h_out = half_width(f / n), half_width(n / f)
    return h_in, h_out, int(math.ceil((h_out + 1) * f / n + h_in))


def bridge_impulse(f, n, length):
    h_in, _, c = latency(f, n)
    st_in, st_out = Stage(f, n, h_in), Stage(n, f, (c - h_in) * n / f)
    out = []
    for k in range(length):
        st_in.inputs.append(1.0 if k == 0 else 0.0)
        while st_in.ready():
            st_out.inputs.append(st_in.next())
        out.append(st_out.next() if st_out.ready() else 0.0)
    return out


def write_bridge():
    with open(os.path.join(DATA, "bridge.csv"), "w") as o:
        o.write("# 48 kHz network bridges, re-simulated from the kernel and stage rules\n")
        o.write("# rate,h_in,h_out,latency,impulse response at host samples 0..(2C)\n")
        for f in (44100.0, 88200.0, 96000.0, 192000.0, 32000.0, 48000.6):
            h_in, h_out, c = latency(f, 48000.0)
            imp = bridge_impulse(f, 48000.0, 2 * c + 1) if f in (44100.0, 96000.0, 32000.0) else []
            o.write(",".join([repr(f), str(h_in), str(h_out), str(c)] + [f"{v:.9g}" for v in imp]) + "\n")


def tanh_p(x):
    x = np.clip(F32(x), F32(-4.97), F32(4.97)).astype(F32)
    b = x * x
    return (x * (b * (b * (b + F32(378)) + F32(17325)) + F32(135135))
            / (b * (b * (F32(28) * b + F32(3150)) + F32(62370)) + F32(135135))).astype(F32)


def sigma(v):
    return (F32(0.5) * tanh_p(F32(0.5) * v) + F32(0.5)).astype(F32)


def run_tcn(w, inputs, width, kernel_size, dil, gains, x):
    wi, pos = w[: width * inputs].reshape(width, inputs), width * inputs
    bi = w[pos: pos + width]
    pos += width
    layers = []
    for d in dil:
        conv = w[pos: pos + width * width * kernel_size].reshape(width, width, kernel_size)
        pos += width * width * kernel_size
        layers.append((d, conv, w[pos: pos + width]))
        pos += width
    heads = w[pos: pos + len(dil) * width].reshape(len(dil), width)
    out_bias = w[pos + len(dil) * width]
    hist = [[] for _ in dil]

    def step(vals):
        h = (bi + wi @ (np.asarray(vals, F32) * gains)).astype(F32)
        y = out_bias
        for li, (d, conv, bias) in enumerate(layers):
            hist[li].append(h.copy())
            s = bias.copy()
            for n in range(kernel_size):
                back = (kernel_size - 1 - n) * d
                frame = hist[li][-1 - back] if back < len(hist[li]) else np.zeros(width, F32)
                s = (s + conv[:, :, n] @ frame).astype(F32)
            z = tanh_p(s)
            y = F32(y + F32(heads[li] @ z))
            h = (h + z).astype(F32)
        return y

    warm = 1 + (kernel_size - 1) * sum(dil) + 1
    off = F32(0)
    for _ in range(warm):
        off = step([0.0] * inputs)
    return [float(step(v) - off) for v in x]


def run_gru(w, inputs, width, gains, x):
    W, I = width, inputs
    wih = w[: 3 * W * I].reshape(3 * W, I)
    p = 3 * W * I
    whh = w[p: p + 3 * W * W].reshape(3 * W, W)
    p += 3 * W * W
    b = w[p: p + 3 * W]
    p += 3 * W
    bhn = w[p: p + W]
    head = w[p + W: p + 2 * W]
    ob = w[p + 2 * W]
    h = np.zeros(W, F32)

    def step(vals):
        nonlocal h
        xv = np.asarray(vals, F32) * gains
        gi = (wih @ xv).astype(F32)
        gh = (whh @ h).astype(F32)
        r = sigma(b[:W] + gi[:W] + gh[:W])
        u = sigma(b[W:2 * W] + gi[W:2 * W] + gh[W:2 * W])
        n = tanh_p(b[2 * W:] + gi[2 * W:] + r * (bhn + gh[2 * W:]))
        nh = ((F32(1) - u) * n + u * h).astype(F32)
        nh[np.abs(nh) < 1e-18] = 0
        h = nh
        return F32(ob + F32(head @ nh))

    off = F32(0)
    for _ in range(4096):
        off = step([0.0] * inputs)
    return [float(step(v) - off) for v in x]


def write_nets():
    rng = np.random.default_rng(52)
    nets = []
    tcn = {"kind": "tcn", "inputs": 2, "width": 4, "kernel": 3, "dilations": [1, 2, 4]}
    count = 4 * (2 + 3 * (4 * 3 + 2) + 1) + 1
    w = rng.uniform(-0.6, 0.6, count).astype(F32)
    gains = np.array([1.5, 0.75], F32)
    x = rng.uniform(-0.8, 0.8, (300, 2)).astype(F32)
    nets.append({"arch": tcn, "in_gain": gains.tolist(), "solo": False, "weights": w.tolist(),
                 "input": x.tolist(), "output": run_tcn(w, 2, 4, 3, [1, 2, 4], gains, x)})
    gru = {"kind": "gru", "inputs": 1, "width": 6, "kernel": 0, "dilations": []}
    count = 6 * (3 + 18 + 5) + 1
    w = rng.uniform(-0.7, 0.7, count).astype(F32)
    gains = np.array([2.0], F32)
    x = rng.uniform(-0.8, 0.8, (300, 1)).astype(F32)
    nets.append({"arch": gru, "in_gain": gains.tolist(), "solo": True, "weights": w.tolist(),
                 "input": x.tolist(), "output": run_gru(w, 1, 6, gains, x)})
    with open(os.path.join(DATA, "nets.json"), "w") as o:
        json.dump(nets, o)


def hp15_f32(rate):
    """The 15 Hz high-pass as the engine's 32-bit section designs it (cookbook formulas in f32)."""
    w0 = F32(6.2831855) * F32(15.0) / F32(rate)
    cs, sn = np.cos(w0, dtype=F32), np.sin(w0, dtype=F32)
    alpha = sn / (F32(2.0) * F32(0.707))
    a0 = F32(1.0) + alpha
    b = np.array([(F32(1.0) + cs) / F32(2.0), -(F32(1.0) + cs), (F32(1.0) + cs) / F32(2.0)], F32) / a0
    a = np.array([a0, F32(-2.0) * cs, F32(1.0) - alpha], F32) / a0
    return b.astype(F32), a.astype(F32)


def write_pluck_hp():
    rate, x = wavfile.read(os.path.join(DATA, "..", "tovrin_pluck.wav"))
    x = (x[:rate // 2].astype(np.float64) / 32768.0).astype(F32)
    # Run in float64 the same section lands up to ~5e-4 of the peak away from the rig's float32 one at
    # this low corner; the reference runs it as the rig does.
    b64, a64 = cookbook.design(1, float(rate), 15.0, 0.707, 0.0)
    b, a = hp15_f32(rate)
    assert np.allclose(b, b64, rtol=1e-5) and np.allclose(a, a64, rtol=1e-5)
    y = signal.lfilter(b, a, x)  # float32 in, float32 arithmetic
    assert y.dtype == F32
    wavfile.write(os.path.join(DATA, "pluck_hp15.wav"), rate, y)

if __name__ == "__main__":
    os.makedirs(DATA, exist_ok=True)
    write_pluck_hp()
    write_bridge()
    write_nets()
