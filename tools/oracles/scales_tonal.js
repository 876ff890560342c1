#!/usr/bin/env node
// Reference data for the scales, note masks and key names, from the music theory library
// @tonaljs/tonal.
//
// Writes tests/data/scales_tonal.csv with lines of four fields:
//   scale,<row>,<tonal's scale name>,<semitone steps separated by spaces>
//   mask,<row>,<tonic pitch class>,<twelve digits, C first: 1 when the pitch class is in the scale>
//   alias,<a name as a user types it>,<row of the scale tonal resolves it to>,
//   key,<a key name>,<its pitch class>,
// Rows are the positions of our scale table; the custom scale (row 13) has no tonal counterpart.
//
// Run from the repository root (CI uses the committed output and never runs npm):
//   npm install --prefix /tmp/tonal @tonaljs/tonal
//   NODE_PATH=/tmp/tonal/node_modules node tools/oracles/scales_tonal.js
const fs = require("fs");
const path = require("path");
const { Scale, Note, Interval } = require("@tonaljs/tonal");

// Our table's scale names in row order, as tonal spells them.
const ROWS = ["major", "minor", "chromatic", "dorian", "phrygian", "lydian", "mixolydian", "locrian",
              "major pentatonic", "minor pentatonic", "minor blues", "harmonic minor", "melodic minor"];
const TONICS = ["C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"];
// Names users type, resolved by tonal (it knows the modal and pentatonic aliases).
const ALIASES = ["major", "ionian", "minor", "aeolian", "chromatic", "dorian", "phrygian", "lydian",
                 "mixolydian", "locrian", "major pentatonic", "pentatonic", "minor pentatonic", "blues",
                 "minor blues", "harmonic minor", "melodic minor", "Harmonic Minor", "MIXOLYDIAN"];
const KEYS = ["C", "C#", "Db", "D", "D#", "Eb", "E", "F", "F#", "Gb", "G", "G#", "Ab", "A", "A#", "Bb",
              "B", "c#", "bb"];

const out = ["# Scales, masks, scale aliases and key names from @tonaljs/tonal (tools/oracles/scales_tonal.js)."];
ROWS.forEach((name, row) => {
  const s = Scale.get("C " + name);
  if (s.empty) throw new Error("tonal does not know " + name);
  const steps = s.intervals.map((i) => Interval.semitones(i));
  out.push(`scale,${row},${s.type},${steps.join(" ")}`);
  TONICS.forEach((tonic) => {
    const mask = new Array(12).fill(0);
    for (const n of Scale.get(`${tonic} ${name}`).notes) mask[Note.chroma(n)] = 1;
    out.push(`mask,${row},${Note.chroma(tonic)},${mask.join("")}`);
  });
});
for (const alias of ALIASES) {
  const type = Scale.get("C " + alias.toLowerCase()).type;
  const row = ROWS.indexOf(type);
  if (row < 0) throw new Error("tonal resolves " + alias + " to " + type);
  out.push(`alias,${alias},${row},`);
}
for (const key of KEYS) {
  const name = key[0].toUpperCase() + key.slice(1);
  out.push(`key,${key},${Note.chroma(name)},`);
}
const file = path.join(__dirname, "..", "..", "tests", "data", "scales_tonal.csv");
fs.writeFileSync(file, out.join("\n") + "\n");
console.log("wrote " + file);
