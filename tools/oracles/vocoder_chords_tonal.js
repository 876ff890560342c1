#!/usr/bin/env node
// Reference data for the vocoder's chord stacking and note snapping, from the music theory library
// @tonaljs/tonal: the scales' notes over a range of octaves and the chord shapes' intervals.
//
// Writes tests/data/vocoder_chords_tonal.csv with numeric lines:
//   0,<key>,<scale row>,<root>,<kind>,<count>,<tone 1>,<tone 2>,<tone 3>,<tone 4>   (unused tones 0)
//   1,<key>,<scale row>,<pitch x 100>,<nearest scale note>
// Kinds: 0 unison, 1 octave, 2 fifth, 3 triad, 4 seventh, 5 open. A scale of 5 to 8 notes stacks
// its own notes (triad: the 2nd and 4th scale notes above the root; seventh adds the 6th; open: the
// 4th, and the 2nd an octave up); any other scale takes tonal's major triad and major seventh, and
// the open fifth with a major tenth. Nearest: the scale note closest to the pitch, the lower on a tie.
//
// Run from the repository root (CI uses the committed output and never runs npm):
//   npm install --prefix /tmp/tonal @tonaljs/tonal
//   NODE_PATH=/tmp/tonal/node_modules node tools/oracles/vocoder_chords_tonal.js
const fs = require("fs");
const path = require("path");
const { Scale, Note, Chord, Interval } = require("@tonaljs/tonal");

const ROWS = ["major", "minor", "chromatic", "dorian", "phrygian", "lydian", "mixolydian", "locrian",
              "major pentatonic", "minor pentatonic", "minor blues", "harmonic minor", "melodic minor"];
const TONICS = ["C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"];
const semis = (names) => names.map((i) => Interval.semitones(i));

const out = ["# vocoder chord tones and nearest scale notes from @tonaljs/tonal (tools/oracles/vocoder_chords_tonal.js)"];
for (const key of [0, 9]) {
  ROWS.forEach((name, row) => {
    const scale = `${TONICS[key]} ${name}`;
    const size = Scale.get(scale).notes.length;
    // Every note of the scale from C1 to C9, as MIDI numbers.
    const notes = Scale.rangeOf(scale)("C1", "C9").map((n) => Note.midi(n));
    const above = (x, steps) => notes.filter((n) => n > x)[steps - 1];
    const diatonic = size >= 5 && size <= 8;
    for (let root = 48; root < 60; ++root) {
      const shapes = [
        [root],
        [root, root + Interval.semitones("8P")],
        [root, root + Interval.semitones("5P"), root + Interval.semitones("8P")],
        diatonic ? [root, above(root, 2), above(root, 4)] : semis(Chord.get("M").intervals).map((s) => root + s),
        diatonic ? [root, above(root, 2), above(root, 4), above(root, 6)]
                 : semis(Chord.get("maj7").intervals).map((s) => root + s),
        diatonic ? [root, above(root, 4), above(root, 2) + 12] : semis(["1P", "5P", "10M"]).map((s) => root + s),
      ];
      shapes.forEach((tones, kind) => {
        const padded = tones.concat([0, 0, 0, 0]).slice(0, 4);
        out.push(`0,${key},${row},${root},${kind},${tones.length},${padded.join(",")}`);
      });
    }
    for (let p = 4700; p <= 7300; p += 25) {
      const pitch = p / 100;
      let best = notes[0];
      for (const n of notes) if (Math.abs(n - pitch) < Math.abs(best - pitch) - 1e-9) best = n;
      out.push(`1,${key},${row},${p},${best}`);
    }
  });
}
const file = path.join(__dirname, "..", "..", "tests", "data", "vocoder_chords_tonal.csv");
fs.writeFileSync(file, out.join("\n") + "\n");
console.log("wrote " + file);
