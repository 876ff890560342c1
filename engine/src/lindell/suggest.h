// Next-chord suggestions: the active set's main and colour chords ranked as successors of the last
// chord, from root motion, harmonic function, common tones, classic resolutions and how often the
// set's genre makes the same move in the built-in progressions. Runs on the editor's thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "lindell/library.h"
#include "lindell/theory.h"
#include "result/result.h"

namespace plenvor::lindell::suggest {

enum class Function { tonic = 0, subdominant = 1, dominant = 2, other = 3 };

struct Suggestion {
  theory::ChordSym chord;
  std::string reason;
  size_t index = 0;  // 0..6 the set's main chords, 7..11 its colour chords
  double score = 0;  // the best is 1, rounded to hundredths
};

std::vector<Suggestion> suggest(const library::SetDef& set, const theory::Key& key, const theory::ChordSym& last,
                                size_t n);
Function function(const theory::ChordSym& chord, const theory::Key& key);
// A chord argument of a command: a chord symbol, else a Roman numeral in the key.
Result<theory::ChordSym> chord_arg(std::string_view text, const theory::Key& key);

}  // namespace plenvor::lindell::suggest
