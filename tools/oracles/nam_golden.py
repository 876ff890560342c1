#!/usr/bin/python3
"""Tiny seeded capture files and what their networks play, from an independent numpy model.

The model reads the published capture layout (a JSON document with "architecture", "config",
"weights" and "sample_rate") and runs the whole signal at once, layer by layer over the time axis,
rather than sample by sample:

  WaveNet  layer arrays of dilated causal convolutions (tap k of K looks (K-1-k)*d samples back),
           an input mixin of the network's input in every layer, gated or plain activations,
           residual 1x1 convolutions and a summed head; a later array starts its head sum from
           the previous array's head output and takes the previous array's residual as input;
           the output is the last weight times the last head.
  LSTM     stacked layers with gates in the order input, forget, cell, output and one bias
           vector per layer, started from the file's h0 and c0; a linear head.
  Linear   a plain FIR: the newest sample times the last of the taps.

Every tanh and sigmoid is the (7, 6) Pade approximant of tanh on inputs clamped to +-4.97.
The settled state a player starts from is the response to silence: receptive_field samples of
silence before a WaveNet's input, half a second at the capture's rate before an LSTM's, none for
a Linear model; those samples are dropped from the output.

Writes into tests/data/nam: <case>.nam (the capture) and <case>.csv (rows: input, output).
Run from anywhere: python3 tools/oracles/nam_golden.py
"""
import json
import os

import numpy as np

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "data", "nam")
SAMPLES = 800


# ---- activations -------------------------------------------------------------------------------

def pade_tanh(x):
    x = np.clip(x, -4.97, 4.97)
    s = x * x
    p = x * (s * (s * (s + 378.0) + 17325.0) + 135135.0)
    q = 135135.0 + s * (s * (28.0 * s + 3150.0) + 62370.0)
    return np.clip(p / q, -1.0, 1.0)


def pade_sigmoid(x):
    return 0.5 + 0.5 * pade_tanh(0.5 * x)


def activation(name, v):
    if name in ("Tanh", "Fasttanh"):
        return pade_tanh(v)
    if name == "Hardtanh":
        return np.clip(v, -1.0, 1.0)
    if name == "ReLU":
        return np.maximum(v, 0.0)
    if name in ("LeakyReLU", "PReLU"):
        return np.where(v > 0, v, 0.01 * v)
    if name == "Sigmoid":
        return pade_sigmoid(v)
    if name == "SiLU":
        return v * pade_sigmoid(v)
    if name in ("LeakyHardtanh", "LeakyHardTanh"):
        return np.where(v > 1, 1 + 0.01 * (v - 1), np.where(v < -1, -1 + 0.01 * (v + 1), v))
    raise ValueError(name)


def activation_name(a):
    return a if isinstance(a, str) else a.get("type", a.get("name"))


# ---- the model ---------------------------------------------------------------------------------

class Weights:
    def __init__(self, values):
        self.w = np.asarray(values, dtype=np.float32).astype(np.float64)
        self.i = 0

    def take(self, *shape):
        n = int(np.prod(shape))
        out = self.w[self.i:self.i + n].reshape(shape)
        assert out.size == n, "short of weights"
        self.i += n
        return out


def delayed(r, back):
    """r (channels x time) delayed by `back` samples, zeros before the start."""
    if back == 0:
        return r
    out = np.zeros_like(r)
    out[:, back:] = r[:, :-back]
    return out


def wavenet(config, weights, x):
    w = Weights(weights)
    arr_in, head_prev = x[None, :], None
    for a in config["layers"]:
        c, k = a["channels"], a["kernel_size"]
        gated = a.get("gated") is True or a.get("gating_mode") == "gated"
        width = 2 * c if gated else c
        act = activation_name(a["activation"])
        rechannel = w.take(c, a["input_size"])
        r = rechannel @ arr_in[:a["input_size"]]
        head = np.zeros((c, x.size)) if head_prev is None else head_prev.copy()
        for d in a["dilations"]:
            conv = w.take(width, c, k)
            bias = w.take(width)
            mixin = w.take(width, 1)
            out_w = w.take(c, c)
            out_b = w.take(c)
            z = bias[:, None] + mixin @ x[None, :]
            for tap in range(k):
                z = z + conv[:, :, tap] @ delayed(r, (k - 1 - tap) * d)
            if gated:
                z = activation(act, z[:c]) * pade_sigmoid(z[c:])
            else:
                z = activation(act, z)
            head = head + z
            r = r + out_b[:, None] + out_w @ z
        head_w = w.take(a["head_size"], c)
        head_b = w.take(a["head_size"]) if a.get("head_bias") is True else np.zeros(a["head_size"])
        head_prev = head_w @ head + head_b[:, None]
        arr_in = r
    scale = w.take(1)[0]
    assert w.i == w.w.size, "weights left over"
    return scale * head_prev[0]


def lstm(config, weights, x):
    w = Weights(weights)
    h_size = config["hidden_size"]
    layers = []
    for i in range(config["num_layers"]):
        inputs = 1 if i == 0 else h_size
        layers.append(dict(w=w.take(4 * h_size, inputs + h_size), b=w.take(4 * h_size),
                           h=w.take(h_size).copy(), c=w.take(h_size).copy()))
    head_w, head_b = w.take(h_size), w.take(1)[0]
    assert w.i == w.w.size, "weights left over"
    out = np.zeros(x.size)
    for t, sample in enumerate(x):
        v = np.array([sample])
        for layer in layers:
            g = layer["w"] @ np.concatenate([v, layer["h"]]) + layer["b"]
            i, f, gg, o = np.split(g, 4)
            layer["c"] = pade_sigmoid(f) * layer["c"] + pade_sigmoid(i) * pade_tanh(gg)
            layer["h"] = pade_sigmoid(o) * pade_tanh(layer["c"])
            v = layer["h"]
        out[t] = head_b + head_w @ v
    return out


def linear(config, weights, x):
    n = config["receptive_field"]
    w = np.asarray(weights, dtype=np.float32).astype(np.float64)
    bias = w[n] if config.get("bias") is True else 0.0
    # np.convolve flips its kernel: the last file weight meets the newest sample.
    return np.convolve(x, w[:n][::-1])[:x.size] + bias


def play(capture, x):
    arch, config, weights = capture["architecture"], capture["config"], capture["weights"]
    rate = capture.get("sample_rate", 48000)
    if arch == "WaveNet":
        settle = 1 + sum((a["kernel_size"] - 1) * d for a in config["layers"] for d in a["dilations"])
        return wavenet(config, weights, np.concatenate([np.zeros(settle), x]))[settle:]
    if arch == "LSTM":
        settle = int(rate * 0.5)
        return lstm(config, weights, np.concatenate([np.zeros(settle), x]))[settle:]
    return linear(config, weights, x)


# ---- the generator -----------------------------------------------------------------------------

def array_config(input_size, channels, head_size, dilations, act="Tanh", gated=False, head_bias=False,
                 kernel=3, **extra):
    a = dict(input_size=input_size, condition_size=1, head_size=head_size, channels=channels,
             kernel_size=kernel, dilations=dilations, activation=act, gated=gated, head_bias=head_bias)
    a.update(extra)
    return a


def wavenet_count(layers):
    n = 0
    for a in layers:
        c = a["channels"]
        gated = a.get("gated") is True or a.get("gating_mode") == "gated"
        width = 2 * c if gated else c
        n += c * a["input_size"] + a["head_size"] * c
        n += len(a["dilations"]) * (c * width * a["kernel_size"] + 2 * width + c * c + c)
        n += a["head_size"] if a.get("head_bias") is True else 0
    return n + 1


def seeded(seed, n, scale):
    rng = np.random.default_rng(seed)
    return [float(np.float32(v)) for v in rng.normal(0.0, scale, n)]


def standard_pair(channels, act="Tanh", gated=False):
    """The two-array shape of the published sizes, with fewer layers."""
    head = channels // 2
    return [array_config(1, channels, head, [1, 2, 4], act, gated),
            array_config(channels, head, 1, [8, 16, 32], act, gated, head_bias=True)]


def wavenet_capture(seed, layers, scale, rate=48000):
    return dict(version="0.5.4", architecture="WaveNet", config=dict(layers=layers, head=None, head_scale=0.02),
                weights=seeded(seed, wavenet_count(layers), scale), sample_rate=rate,
                metadata=dict(name="seeded %d" % seed, gear_type="amp"))


def cases():
    out = {
        "nano": wavenet_capture(1, standard_pair(4), 0.35),
        "feather": wavenet_capture(2, standard_pair(8), 0.3),
        "standard": wavenet_capture(3, standard_pair(16), 0.25),
        "gated_pair": wavenet_capture(4, standard_pair(4, "Tanh", True), 0.35),
        "gating_mode": wavenet_capture(5, [array_config(1, 3, 1, [1, 3], "SiLU", gating_mode="gated",
                                                        head_bias=True)], 0.5),
    }
    for i, act in enumerate(["Hardtanh", "ReLU", "LeakyReLU", "Sigmoid", "SiLU", "LeakyHardtanh"]):
        written = {"type": act} if act == "ReLU" else act
        out["act_" + act.lower()] = wavenet_capture(10 + i, [array_config(1, 5, 1, [1, 2, 5], written,
                                                                          head_bias=True)], 0.6)
    h, layers = 6, 2
    count = sum(4 * h * ((1 if i == 0 else h) + h) + 6 * h for i in range(layers)) + h + 1
    out["lstm"] = dict(version="0.5.4", architecture="LSTM",
                       config=dict(num_layers=layers, input_size=1, hidden_size=h),
                       weights=seeded(20, count, 0.5), sample_rate=8000)
    out["linear"] = dict(version="0.5.4", architecture="Linear", config=dict(receptive_field=24, bias=True),
                         weights=seeded(21, 25, 0.3), sample_rate=44100)
    return out


def test_signal():
    """A decaying pluck-like tone with some noise, loud enough to drive the nonlinearities."""
    t = np.arange(SAMPLES) / 48000.0
    rng = np.random.default_rng(99)
    x = 0.8 * np.exp(-t * 20) * np.sin(2 * np.pi * 220 * t) + 0.05 * rng.normal(size=SAMPLES)
    x[400:] += 1.5 * np.sin(2 * np.pi * 97 * t[400:])
    return np.asarray(x, dtype=np.float32).astype(np.float64)


def main():
    os.makedirs(OUT, exist_ok=True)
    x = test_signal()
    for name, capture in cases().items():
        with open(os.path.join(OUT, name + ".nam"), "w") as f:
            json.dump(capture, f, separators=(",", ":"))
        with open(os.path.join(OUT, name + ".nam")) as f:
            y = play(json.load(f), x)
        with open(os.path.join(OUT, name + ".csv"), "w") as f:
            f.write("# %s: input, output of the numpy model (tools/oracles/nam_golden.py)\n" % name)
            for a, b in zip(x, y):
                f.write("%s,%.9g\n" % (repr(np.float32(a)).replace("np.float32(", "").rstrip(")"), b))
        print("%-18s peak %.4f" % (name, np.max(np.abs(y))))


if __name__ == "__main__":
    main()
