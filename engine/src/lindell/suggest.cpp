/*
 * Ranks the chords of a set by how well each would follow the chord just played. `suggest()`
 * places the set in the wanted key, then adds up a score for each candidate from its root motion,
 * change of harmonic function, resolutions, shared notes and how often the genre's built-in
 * progressions make the same move. The list is sorted on those raw sums before they are scaled
 * against the best one and cut to length. `chord_arg()` turns typed text into the kind of chord
 * that `suggest()` takes as its starting point. The weights are constants and the genre table is
 * rebuilt on each call, so no results are kept between calls.
 */
#include "lindell/suggest.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace plenvor::lindell::suggest {
namespace {

using theory::ChordSym;
using theory::Key;

// The base score of a root movement with its default explanation. The reason points to a string
// literal, which lives as long as the program, and `suggest()` copies it into a std::string before
// later rules replace it.
struct Motion {
  double score;
  const char* reason;
};
// Indexed by the semitones from the last root up to the candidate's root, taken modulo 12, so the
// order of entries is the meaning. G to C is (0 - 7) mod 12 = 5, "root down a fifth", the
// strongest move at 1.0; index 6, the tritone, is the weakest at 0.15. Minor and major thirds
// share their values. All twelve entries must be present: an omitted one would have a null reason,
// from which a std::string cannot be built.
constexpr Motion ROOT_MOTION[12] = {
    {0.25, "same root, new colour"}, {0.35, "root up a half step"}, {0.6, "root up a step"},
    {0.45, "root up a third"},       {0.45, "root up a third"},     {1.0, "root down a fifth"},
    {0.15, "tritone away"},          {0.5, "root up a fifth (plagal)"}, {0.7, "root down a third"},
    {0.7, "root down a third"},      {0.55, "root down a step"},    {0.4, "root down a half step"},
};

// Rows are the function of the last chord and columns that of the candidate, both indexed by the
// integer value of `Function`. Reordering or extending that enum therefore means changing this
// table too. The fourth row and column are zero, leaving such moves to the other rules, and the
// single negative entry takes 0.1 off a move.
constexpr double FUNCTION_MOVE[4][4] = {
    {0.05, 0.3, 0.12, 0},
    {0.15, 0, 0.35, 0},
    {0.45, -0.1, 0, 0},
    {0, 0, 0, 0},
};

// Added on top of the root motion. For a dominant seventh falling a fifth it gives 1.0 + 0.6 =
// 1.6; for a diminished chord rising a half step it gives 0.35 + 0.6 = 0.95, which lifts an
// otherwise weak move close to the strongest plain one.
constexpr double RESOLUTION_BONUS = 0.6;
// Smaller than a real resolution: from V to vi the root goes up a step, so motion and bonus make
// 0.6 + 0.2 = 0.8, still below the 1.6 of the dominant seventh going home.
constexpr double DECEPTIVE_BONUS = 0.2;
// Counted per shared pitch class. C major and A minor triads share C and E, which adds 0.1, enough
// to separate close candidates but not to outweigh the root motion table's larger differences.
constexpr double COMMON_TONE = 0.05;
// Multiplies a share between 0 and 1, so the genre can add at most 0.8 to a candidate.
constexpr double GENRE_WEIGHT = 0.8;
// The share from which the genre takes over the explanation. It changes the reason only; the score
// grows with any share above zero.
constexpr double GENRE_STAPLE = 0.25;
// Already negative, so it is added rather than subtracted. It tips near ties toward the main
// chords.
constexpr double COLOUR_PENALTY = -0.12;
// Smallest divisor used when scaling scores, needed because the best raw sum is not guaranteed to
// be above zero.
constexpr double FLOOR = 0.000001;

// The remainder of a negative number is negative in C++, so 12 is added before the second
// remainder. For -7 the steps are -7, then 5, then 5. The result is always 0 to 11, which the
// table lookups below rely on.
int mod12(int v) { return ((v % 12) + 12) % 12; }
// Semitones of the root above the tonic, 0 to 11, not a scale step: E in C major gives 4 and G
// gives 7. The chord's quality and a slash bass play no part.
int degree_of(const ChordSym& c, const Key& key) { return mod12(c.root.pc() - key.tonic.pc()); }

// True when the scale contains the minor third (3 semitones) and lacks the major third (4). Modes
// such as Dorian and Phrygian therefore count as minor, while a scale holding both thirds does
// not.
bool minor_only(const Key& key) {
  const auto& iv = theory::SCALES[key.scale].intervals;
  return std::find(iv.begin(), iv.end(), 3) != iv.end() && std::find(iv.begin(), iv.end(), 4) == iv.end();
}

// Shares of the moves between root degrees in the built-in progressions of one genre.
using Shares = std::array<std::array<double, 12>, 12>;

Shares genre_moves(const std::string& genre) {
  // The empty braces set the counters to zero; without them the arrays would start with
  // indeterminate values.
  std::array<std::array<int, 12>, 12> pairs{};
  std::array<int, 12> from{};
  for (const auto& p : library::progressions()) {
    if (library::norm(p.genre) != genre) continue;
    // Only the chord, the first half of each pair, is used below, so a chord held for eight beats
    // weighs no more than one held for two.
    const auto chords = p.in_key();
    for (size_t i = 0; i < chords.size(); ++i) {
      const int a = degree_of(chords[i].first, p.key);
      // The index wraps so that the last chord leads back to the first, as it does when the
      // progression loops. I V vi IV gives 0 to 7, 7 to 9, 9 to 5 and also 5 to 0. An empty
      // progression never enters the loop, so the remainder is never taken by zero.
      const int b = degree_of(chords[(i + 1) % chords.size()].first, p.key);
      // Staying on a root is not a move, whether the chord repeats or only changes quality, as in
      // IV to iv. Skipping it before both counters keeps the shares a split of real moves, and
      // leaves the diagonal at zero. A progression of a single chord wraps onto itself and adds
      // nothing.
      if (a == b) continue;
      ++pairs[a][b];
      ++from[a];
    }
  }
  Shares shares{};
  // A nonzero pair count implies a nonzero `from[a]`, so the check also prevents a division by
  // zero. The cast to double comes before the division; with two integers most shares would be cut
  // to 0.
  for (int a = 0; a < 12; ++a)
    for (int b = 0; b < 12; ++b)
      if (pairs[a][b]) shares[a][b] = double(pairs[a][b]) / from[a];
  return shares;
}

// Roots are compared by pitch class, so C sharp and D flat count as the same, but the suffix has
// to match exactly and the bass must agree. C and C over E are thus different chords, and one may
// be suggested after the other.
bool same_chord(const ChordSym& a, const ChordSym& b) {
  return a.root.pc() == b.root.pc() && a.suffix == b.suffix && a.bass == b.bass;
}

}  // namespace

// Sorts a chord into its harmonic role in the key, mostly by root degree alone. Quality matters in
// two places: the diminished test that comes first, and the degree 4 case. A7 in C major, for
// instance, is still tonic because its root lies on degree 9.
Function function(const ChordSym& chord, const Key& key) {
  const bool m3 = chord.has(3, -1), M3 = chord.has(3, 0), b5 = chord.has(5, -1), b7 = chord.has(7, -1);
  // Runs before the switch so that a diminished chord leads onward as a dominant on any root. A
  // flat seventh excludes the half-diminished chord, which is then judged by its root: in C, D
  // diminished is dominant, while D half-diminished falls to case 2 and is subdominant.
  if (m3 && b5 && !b7) return Function::dominant;
  switch (degree_of(chord, key)) {
    case 0: return Function::tonic;
    case 1: return Function::subdominant;
    case 2: return Function::subdominant;
    case 3: return Function::tonic;
    // E7 in C major has a major third and a flat seventh, making it the dominant of A minor,
    // whereas E minor seventh lacks the major third and stays tonic.
    case 4: return M3 && b7 ? Function::dominant : Function::tonic;
    case 5: return Function::subdominant;
    case 6: return Function::other;
    case 7: return Function::dominant;
    case 8: return Function::subdominant;
    case 9: return Function::tonic;
    // The chord on the flat seventh depends on the mode: G in A minor acts as a dominant, while B
    // flat in C major counts as subdominant.
    case 10: return minor_only(key) ? Function::dominant : Function::subdominant;
    // Only degree 11 arrives here, since `degree_of()` returns 0 to 11 and the other values have
    // their own cases.
    default: return Function::dominant;
  }
}

// Returns up to `n` chords of the set, best first, to follow `last`, with at least one when there
// is any candidate. `last` is an absolute chord and need not belong to the set. Each suggestion
// carries its position in the set, a short reason and a score relative to the best candidate.
std::vector<Suggestion> suggest(const library::SetDef& set, const Key& key, const ChordSym& last, size_t n) {
  // The set is placed in the key passed in, not its own default key, so the degrees of its chords
  // and of `last` are measured from the same tonic.
  const library::SetChords chords = set.chords(key);
  // Built once before the candidates are scored, because it walks through all the built-in
  // progressions.
  const Shares shares = genre_moves(library::norm(set.genre));
  const Function last_fn = function(last, key);
  const int last_degree = degree_of(last, key);
  // Judged by the chord's own notes, not its place in the key. C7 in C major therefore also earns
  // the resolution bonus when F follows.
  const bool last_dom7 = last.has(3, 0) && last.has(7, -1);
  // Wider than the diminished test in `function()`: a flat seventh is allowed, so a
  // half-diminished chord can earn the half-step resolution too, as when B half-diminished goes to
  // C.
  const bool last_dim = last.has(3, -1) && last.has(5, -1);
  const uint16_t last_mask = last.pc_mask();
  const bool minor_key = minor_only(key);

  std::vector<Suggestion> out;
  // Scores one candidate and appends it. Contributions add up, but the reason is overwritten, so
  // the last rule that applies explains the suggestion and the order of the checks sets their
  // priority. From G7 to C major seventh, motion gives 1.0, the resolution 0.6 and the shared G
  // and B 0.1, making 1.7 before the function and genre parts.
  auto consider = [&](const ChordSym& c, size_t index) {
    // Leaves out the chord just played, while another chord on the same root stays in and scores
    // as "same root, new colour".
    if (same_chord(c, last)) return;
    // Always measured upward from the last root to the candidate; swapping the operands would turn
    // a fifth down into a fifth up and pick the wrong table entry.
    const int interval = mod12(c.root.pc() - last.root.pc());
    double score = ROOT_MOTION[interval].score;
    std::string reason = ROOT_MOTION[interval].reason;
    score += FUNCTION_MOVE[int(last_fn)][int(function(c, key))];
    // An interval of 5 semitones up is the same root movement as a fifth down.
    if (interval == 5 && last_dom7) {
      score += RESOLUTION_BONUS;
      reason = "the dominant resolves";
    }
    if (interval == 1 && last_dim) {
      score += RESOLUTION_BONUS;
      reason = "the diminished chord resolves up a half step";
    }
    const int degree = degree_of(c, key);
    // The test uses the last chord's function, so it does not require a seventh. Degree 9 is the
    // sixth step of a major key; minor keys are left out because their usual sixth step lies at 8.
    if (last_fn == Function::dominant && degree == 9 && !minor_key) {
      score += DECEPTIVE_BONUS;
      reason = "deceptive: V to vi";
    }
    // Each set bit in the combined mask is one pitch class found in both chords, so octaves do not
    // matter. The cast is needed because & on 16-bit values yields an int, and std::popcount
    // accepts unsigned types only.
    score += COMMON_TONE * std::popcount(unsigned(last_mask & c.pc_mask()));
    // Row and column are degrees in the current key, matching the way `genre_moves()` measured
    // each progression in its own key, which lets moves from different keys be compared.
    const double share = shares[last_degree][degree];
    if (share > 0) {
      score += GENRE_WEIGHT * share;
      // A share of 0.3 adds 0.24 and replaces even a resolution's reason; a share of 0.2 adds 0.16
      // but leaves the earlier reason standing.
      if (share >= GENRE_STAPLE) reason = "a genre staple";
    }
    // Indices 0 to 6 are main chords and those from 7 up are colour chords.
    if (index > 6) score += COLOUR_PENALTY;
    out.push_back({c, std::move(reason), index, score});
  };
  for (size_t i = 0; i < chords.main.size(); ++i) consider(chords.main[i], i);
  // The offset is a fixed 7, not the size of `main`, so that a colour chord's index means the same
  // in every set and the penalty above applies to it.
  for (size_t i = 0; i < chords.colour.size(); ++i) consider(chords.colour[i], 7 + i);

  // A stable sort keeps equal scores in set order, with main chords ahead of colour chords. It
  // compares the unrounded sums, so chords that later show the same score are still in their true
  // order.
  std::stable_sort(out.begin(), out.end(), [](const Suggestion& a, const Suggestion& b) { return a.score > b.score; });
  if (!out.empty()) {
    // Copied before the loop, which overwrites the first score as well. The floor keeps the
    // divisor positive when even the best sum is zero or negative.
    const double best = out.front().score < FLOOR ? FLOOR : out.front().score;
    // Scales to the best candidate and rounds to two decimals: with a best of 1.6, a sum of 1.2
    // becomes 0.75 and the best itself 1.
    for (auto& s : out) s.score = std::round(s.score / best * 100) / 100;
  }
  // A request for 0 is treated as 1. Taking the smaller of the two sizes means the list can only
  // shrink, so no blank suggestions are added and an empty list stays empty.
  out.resize(std::min(out.size(), std::max<size_t>(n, 1)));
  return out;
}

// Reads a chord given either as a name or as a Roman numeral. The name is tried first, so text
// that both parsers accept is taken as an absolute chord, and `key` matters only for the numeral.
Result<ChordSym> chord_arg(std::string_view text, const Key& key) {
  auto c = ChordSym::parse(text);
  if (c) return c;
  auto r = theory::parse_roman(text, key);
  if (r) return r;
  // When both attempts fail, the caller gets the error from the chord name parser; the one from
  // the numeral parser is dropped.
  return c;
}

}  // namespace plenvor::lindell::suggest
