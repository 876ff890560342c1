#!/usr/bin/python3
"""Where the notes of the starter phrase start, by aubio.

The starter recording (plenvor-starter's plenvor-starter-phrase.wav: eight synth notes, one a
beat at 120 BPM) made into a scratch folder and given to aubioonset (its default hfc detector with
a 256-sample window and a 32-sample hop, for 0.7 ms steps at 48 kHz). Writes into tests/data:
  starter_phrase_onsets_aubio.csv  one onset a line, in seconds.
Needs the Debian package aubio-tools and a built plenvor-starter. Run from anywhere:
  python3 tools/oracles/starter_onsets_aubio.py [path/to/plenvor-starter]
"""
import os
import subprocess
import sys
import tempfile

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
DATA = os.path.join(TOP, "tests", "data")
ARGS = ["-B", "256", "-H", "32", "-T", "seconds"]


def main():
    starter = sys.argv[1] if len(sys.argv) > 1 else os.path.join(TOP, "build", "default", "tools", "starter",
                                                                 "plenvor-starter")
    with tempfile.TemporaryDirectory() as tmp:
        env = dict(os.environ)
        env.pop("PLENVOR_PACKS_URL", None)
        for variable, folder in (("PLENVOR_KITS_DIR", "kits"), ("PLENVOR_INSTRUMENTS_DIR", "instruments"),
                                 ("PLENVOR_CHOPS_DIR", "chops")):
            env[variable] = os.path.join(tmp, folder)
        subprocess.run([starter], env=env, check=True, capture_output=True)
        phrase = os.path.join(tmp, "chops", "plenvor-starter-phrase.wav")
        out = subprocess.run(["aubioonset", "-i", phrase] + ARGS, check=True, capture_output=True, text=True).stdout
    onsets = [float(line) for line in out.split()]
    with open(os.path.join(DATA, "starter_phrase_onsets_aubio.csv"), "w") as f:
        f.write("# aubioonset " + " ".join(ARGS) + " on plenvor-starter-phrase.wav "
                "(tools/oracles/starter_onsets_aubio.py)\n# onset_s\n")
        for t in onsets:
            f.write(f"{t:.6f}\n")


if __name__ == "__main__":
    main()
