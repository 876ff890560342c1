#!/usr/bin/env node
// Reference data for the chord instrument's music theory, from the music theory library @tonaljs/tonal.
//
// Writes tests/data/chords_tonal.csv, one fact a line, fields separated by commas:
//   mask,<scale row>,<tonic pitch class>,<twelve digits, C first: 1 when the pitch class is in the scale>
//   midi,<note>,<tonal's name with flats>,<tonal's name with sharps>
//   spelled,<note>,<pitch>,<tonal's name of that pitch in the octave that sounds the note>
//   tonic,<pitch class>,<0 major or 1 minor>,<the spelling whose key signature has fewer signs, or "tie">
//   chord,<symbol>,<pitch classes as twelve digits, or "refused">,<bass pitch class>
//   keychord,<key>,<degree>,<tonal's triad>,<tonal's seventh chord>,<its notes separated by spaces>
//   roman,<tonic>,<chord symbol>,<tonal's Roman numeral of it in the tonic's key>
//   secondary,<key>,<tonal's secondary dominant>,<the grade it leads to>
// Rows are the positions of the engine's scale table. Key chords cover the major and natural minor
// keys (notes spelled) and the harmonic minor keys; slash chords go through tonal's getChord, since
// its symbol reader refuses them.
//
// Run from the repository root (CI uses the committed output and never runs npm):
//   npm install --prefix /tmp/tonal @tonaljs/tonal
//   NODE_PATH=/tmp/tonal/node_modules node tools/oracles/chords_tonal.js
const fs = require("fs");
const path = require("path");
const { Scale, Note, Chord, Key, Midi, Progression } = require("@tonaljs/tonal");

const ROWS = ["major", "minor", "harmonic minor", "melodic minor", "dorian", "phrygian", "lydian", "mixolydian",
              "major pentatonic", "minor pentatonic", "minor blues", "locrian"];
const FLATS = ["C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"];
const SHARPS = ["C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"];
const MAJOR_TONICS = ["C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"];
const MINOR_TONICS = ["C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"];

// Symbols read as chords; both spellings of each idea, common and rare.
const SYMBOLS = [
  "C", "Cm", "C7", "Cmaj7", "CM7", "Cm7", "Cm7b5", "Cø", "Cdim", "Cdim7", "Co7", "C°7", "Caug", "C+", "Csus2",
  "Csus4", "Csus", "C6", "Cm6", "C69", "C6/9", "Cm69", "C9", "Cm9", "Cmaj9", "Cm11", "C13", "Cm13", "C7b9", "C7#9",
  "C7#11", "C5", "Cadd9", "Cmadd9", "C7sus4", "C9sus4", "C13sus4", "CmMaj7", "C7#5", "C7b5", "Cmaj7#11", "Cmaj7#5",
  "C13b9", "C7b9#9", "C9#11", "C#m7", "Bbmaj7", "Ebm9", "F#7b9", "Abadd9", "G7sus4", "Dbmaj9", "E7#9", "Gb6",
  "C/E", "C/G", "Cmaj7/B", "Cm7/Eb", "G7/F", "D/F#", "Bb/C", "F/A",
  // Where the engine's grammar reads a symbol otherwise than tonal, or tonal refuses it.
  "C2", "C11", "C7alt", "C5b9", "CMaj7", "Cm6/9", "C#b5", "Cm(maj7)", "Cmmaj7", "C7b13", "C11sus4", "Cm11b5",
  "Am7/F#", "C/D",
];

const chroma = (n) => Note.chroma(n);
const digits = (pcs) => {
  const m = new Array(12).fill(0);
  for (const pc of pcs) m[pc] = 1;
  return m.join("");
};

const out = ["# Chord theory facts from @tonaljs/tonal (tools/oracles/chords_tonal.js)."];

ROWS.forEach((name, row) => {
  FLATS.forEach((tonic) => {
    const s = Scale.get(`${tonic} ${name}`);
    if (s.empty) throw new Error("tonal does not know " + name);
    out.push(`mask,${row},${chroma(tonic)},${digits(s.notes.map(chroma))}`);
  });
});

for (let note = 0; note < 128; ++note)
  out.push(`midi,${note},${Midi.midiToNoteName(note)},${Midi.midiToNoteName(note, { sharps: true })}`);

for (const letter of ["C", "D", "E", "F", "G", "A", "B"]) {
  for (const acc of ["bb", "b", "", "#", "##"]) {
    const pitch = letter + acc;
    for (let note = 0; note < 128; ++note) {
      if (note % 12 !== chroma(pitch)) continue;
      if (note % 36 >= 12 && note > 11 && note < 120) continue;  // a few octaves of each, ends included
      let name = null;
      for (let octave = -2; octave <= 10 && !name; ++octave)
        if (Note.midi(pitch + octave) === note) name = pitch + octave;
      if (!name) throw new Error("no octave of " + pitch + " sounds " + note);
      out.push(`spelled,${note},${pitch},${name}`);
    }
  }
}

const signs = (sig) => sig.length;
for (let pc = 0; pc < 12; ++pc) {
  for (const minor of [0, 1]) {
    const key = (t) => (minor ? Key.minorKey(t) : Key.majorKey(t));
    const sharp = signs(key(SHARPS[pc]).keySignature), flat = signs(key(FLATS[pc]).keySignature);
    const choice = SHARPS[pc] === FLATS[pc] ? SHARPS[pc] : sharp < flat ? SHARPS[pc] : flat < sharp ? FLATS[pc] : "tie";
    out.push(`tonic,${pc},${minor},${choice}`);
  }
}

for (const symbol of SYMBOLS) {
  const slash = symbol.indexOf("/", symbol.indexOf("6/9") >= 0 ? symbol.indexOf("6/9") + 3 : 0);
  let notes = null, bass = null;
  if (slash > 0) {
    const head = Chord.get(symbol.slice(0, slash));
    const c = head.empty ? head : Chord.getChord(head.type, head.tonic, symbol.slice(slash + 1));
    if (!c.empty && c.notes.length) {
      notes = c.notes;
      bass = chroma(c.root);
    }
  } else {
    const c = Chord.get(symbol);
    if (!c.empty) {
      notes = c.notes;
      bass = chroma(c.tonic);
    }
  }
  out.push(notes ? `chord,${symbol},${digits(notes.map(chroma))},${bass}` : `chord,${symbol},refused,`);
}

const keyChords = (name, k, spelled) => {
  k.triads.forEach((triad, i) => {
    const seventh = Chord.get(k.chords[i]);
    out.push(`keychord,${name},${i + 1},${triad},${k.chords[i]},${spelled ? seventh.notes.join(" ") : ""}`);
  });
};
for (const t of MAJOR_TONICS) keyChords(`${t} major`, Key.majorKey(t), true);
for (const t of MINOR_TONICS) {
  keyChords(`${t} minor`, Key.minorKey(t).natural, true);
  keyChords(`${t} harmonic minor`, Key.minorKey(t).harmonic, false);
}

// Numerals of the key chords and of chords borrowed or altered around them.
const CHROMATIC = ["bVII", "bIIImaj7", "bVI", "#IVm7b5", "bII", "bVIIm", "#Idim7", "IVm6", "II7", "III7", "VI7", "bV7"];
for (const t of MAJOR_TONICS) {
  const chords = [...Key.majorKey(t).chords, ...Progression.fromRomanNumerals(t, CHROMATIC)];
  Progression.toRomanNumerals(t, chords).forEach((numeral, i) => out.push(`roman,${t},${chords[i]},${numeral}`));
}

for (const t of MAJOR_TONICS) {
  const k = Key.majorKey(t);
  k.secondaryDominants.forEach((c, i) => c && out.push(`secondary,${t} major,${c},${k.grades[i]}`));
}
for (const t of MINOR_TONICS) {
  const k = Key.minorKey(t).natural;
  k.secondaryDominants.forEach((c, i) => c && out.push(`secondary,${t} minor,${c},${k.grades[i]}`));
}

const file = path.join(__dirname, "..", "..", "tests", "data", "chords_tonal.csv");
fs.writeFileSync(file, out.join("\n") + "\n");
console.log("wrote " + file + " (" + (out.length - 1) + " lines)");
