/*
 * Searches for the MIDI notes that play a chord at the lowest cost. The entry point, voice, first
 * has the chord reduced to at most the wanted number of distinct tones, then stacks them from each
 * tone in turn according to the style and places each stack at eight octaves. Candidates are rated
 * by distance from the register, movement from the previous voicing, crowding in the low notes and
 * the top tone. One inside the range beats any outside it, whatever the costs. The bass is worked
 * out last, from the lowest note of the winner, so it plays no part in the rating.
 */
#include "lindell/voicing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plenvor::lindell::voicing {
namespace {

int mod12(int v) { return ((v % 12) + 12) % 12; }

// The chosen tones as parallel arrays, with intervals reduced to 0..11 and held once each. Until
// the final sort the order is the priority: the tones added last are the first to be cut.
struct ToneList {
  uint8_t interval[8] = {};
  uint8_t degree[8] = {};
  int count = 0;

  bool holds(int interval_) const {
    for (int i = 0; i < count; ++i)
      if (interval[i] == interval_) return true;
    return false;
  }
  // A repeated interval is dropped, so the degree added first keeps the slot.
  void add(int interval_, int deg) {
    if (count >= 8 || holds(interval_)) return;
    interval[count] = uint8_t(interval_);
    degree[count] = uint8_t(deg);
    ++count;
  }
};

// Adds tones by importance: thirds and suspensions, sixth or seventh, altered fifth, tensions from
// the highest, natural fifth, root. With the default settings Cmaj7 gives 4, 11, then 7; the root
// is left to the separate bass.
ToneList choose_tones(const Chord& chord, const VoiceCfg& cfg, int v) {
  ToneList list;
  const int n = chord.count;
  auto interval = [&](int i) { return chord.semis[i] % 12; };
  // Root and fifth alone are returned as they are, since v is at least 2.
  if (n == 2 && chord.has(5, 0)) {
    list.add(0, 1);
    list.add(7, 5);
    return list;
  }
  const bool shell = cfg.style == SHELL;
  // A natural eleventh lies a semitone above the major third once both are folded into an octave
  // (5 against 4), so the third gives way.
  const bool eleven_clash = chord.has(11, 0) && chord.has(3, 0);
  bool keep_root = true;
  // Chords of four or more tones give up the root when it is unwanted, covered by a bass or the
  // style is shell. A seventh lowered twice keeps it.
  if (n >= 4 && (cfg.rootless || cfg.bass > 0 || shell)) keep_root = chord.has(7, -2);

  for (int i = 0; i < n; ++i) {
    const int d = chord.degree[i];
    if (d == 3 && eleven_clash) continue;
    if (d >= 2 && d <= 4) list.add(interval(i), d);
  }
  for (int i = 0; i < n; ++i)
    if (chord.degree[i] == 6 || chord.degree[i] == 7) list.add(interval(i), chord.degree[i]);
  if (!(shell && list.count >= 2))
    for (int i = 0; i < n; ++i)
      if (chord.degree[i] == 5 && chord.alter[i] != 0) list.add(interval(i), 5);
  // The limit counts tones, not degrees. Shell takes one, and as the loop starts at 13 it is from
  // the highest degree present.
  const int limit = shell ? 1 : 8;
  int tensions = 0;
  for (int deg : {13, 11, 9})
    for (int i = 0; i < n; ++i)
      if (chord.degree[i] == deg && tensions < limit) {
        list.add(interval(i), deg);
        ++tensions;
      }
  for (int i = 0; i < n; ++i) {
    if (chord.degree[i] != 5 || chord.alter[i] != 0) continue;
    // The natural fifth goes into small chords and thin lists, otherwise only where a voice is
    // free. Shell leaves it out once three tones are held.
    if (n < 4 || list.count < 3 || (list.count < v && !shell)) list.add(interval(i), 5);
  }
  // Fewer than three tones bring the root back even when it was to be dropped. In a full list it
  // replaces the last tone that would survive the cut: a triad with two voices holds 4, 7 and
  // becomes 4, 0.
  if ((list.count < 3 || keep_root) && list.count < 8 && !list.holds(0)) {
    if (list.count < v) {
      list.add(0, 1);
    } else {
      list.interval[v - 1] = 0;
      list.degree[v - 1] = 1;
      list.count = v;
    }
  }
  // The cut must come before the sort, while position still means priority.
  list.count = std::min(list.count, v);
  // Sort by interval (intervals are distinct).
  for (int i = 1; i < list.count; ++i)
    for (int j = i; j > 0 && list.interval[j - 1] > list.interval[j]; --j) {
      std::swap(list.interval[j - 1], list.interval[j]);
      std::swap(list.degree[j - 1], list.degree[j]);
    }
  return list;
}

struct Candidate {
  int note[12] = {};
  uint8_t degree[12] = {};
  int count = 0;
};

// Ranks a step of d semitones for quartal stacking: a perfect fourth (5) is free, then come 6, 4,
// 7 and 3; other steps cost more.
int quartal_cost(int d) {
  switch (d) {
    case 3: return 4;
    case 4: return 2;
    case 5: return 0;
    case 6: return 1;
    case 7: return 3;
    default: return d + 5;
  }
}

// The voices of start tone s in the lowest octave, sorted (repeats kept, nothing clamped): every
// octave's candidate is this stack moved up by whole octaves.
struct Stack {
  int note[12] = {};
  uint8_t degree[12] = {};
  int count = 0;
};

// Builds the voices upwards from tone s, whose pitch class becomes the first note. Outside
// quartal, the sorted list is walked in a circle, giving close position: C major from E is 4, 7,
// 12. The style then moves single voices by octaves.
void stack(const ToneList& list, const Chord& chord, const VoiceCfg& cfg, int s, Stack& out) {
  const int k = list.count;
  int* note = out.note;
  uint8_t* deg = out.degree;
  int m = 0;
  note[m] = mod12(list.interval[s] + chord.root);
  deg[m++] = list.degree[s];
  if (cfg.style == QUARTAL) {
    bool used[8] = {};
    used[s] = true;
    int prev = s;
    for (int step = 1; step < k; ++step) {
      int best = -1, best_cost = 0, best_d = 0;
      for (int t = 0; t < k; ++t) {
        if (used[t]) continue;
        int d = mod12(list.interval[t] - list.interval[prev]);
        if (d == 0) d = 12;
        const int cost = quartal_cost(d);
        // Greedy choice of the next tone; on a tie the lower interval stays. Tones 0, 5, 10 from 0
        // stack as 0, 5, 10.
        if (best < 0 || cost < best_cost) {
          best = t;
          best_cost = cost;
          best_d = d;
        }
      }
      used[best] = true;
      note[m] = note[m - 1] + best_d;
      deg[m++] = list.degree[best];
      prev = best;
    }
  } else {
    for (int step = 1; step < k; ++step) {
      const int t = (s + step) % k, p = (s + step - 1) % k;
      int d = mod12(list.interval[t] - list.interval[p]);
      if (d == 0) d = 12;
      note[m] = note[m - 1] + d;
      deg[m++] = list.degree[t];
    }
    switch (cfg.style) {
      case OPEN:
        // Voices are counted from the bottom here, and from the top in the drop styles. Moves
        // break the ascending order, which the sort below restores: 0, 4, 7 becomes 0, 16, 7 and
        // then 0, 7, 16.
        if (k >= 3) note[1] += 12;
        if (k >= 5) note[3] += 12;
        break;
      case SPREAD:
        if (k >= 2)
          for (int i = 1; i < k; i += 2) note[i] += 12;
        break;
      case DROP2:
        if (k >= 4) note[k - 2] -= 12;
        break;
      case DROP3:
        if (k >= 4) note[k - 3] -= 12;
        break;
      default: break;
    }
    // An open or spread triad gets its lowest note again an octave up, so three tones sound as
    // four notes: 0, 7, 12, 16 for C major.
    if (((cfg.style == OPEN && (k == 3 || k == 4)) || cfg.style == SPREAD) && chord.count == 3 && k == 3) {
      int low = 0;
      for (int i = 1; i < m; ++i)
        if (note[i] < note[low]) low = i;
      note[m] = note[low] + 12;
      deg[m] = deg[low];
      ++m;
    }
  }
  // Stable insertion sort.
  for (int i = 1; i < m; ++i)
    for (int j = i; j > 0 && note[j - 1] > note[j]; --j) {
      std::swap(note[j - 1], note[j]);
      std::swap(deg[j - 1], deg[j]);
    }
  out.count = m;
}

// The stack at octave o: moved up, clamped and without repeats (clamping keeps the order, so a
// repeat is always the last note kept).
void place(const Stack& stack, int o, Candidate& c) {
  c.count = 0;
  for (int i = 0; i < stack.count; ++i) {
    // Stack notes start from pitch classes, so at octave 5 a lowest note of 4 becomes 64.
    const int v = std::clamp(stack.note[i] + 12 * o, 0, 127);
    if (c.count > 0 && c.note[c.count - 1] == v) continue;
    c.note[c.count] = v;
    c.degree[c.count++] = stack.degree[i];
  }
}

// Related degrees stand in for the wanted one: a second or fourth for the third, a sixth for the
// seventh or ninth.
bool top_suits(int top, int degree) {
  switch (top) {
    case 3: return degree >= 2 && degree <= 4;
    case 7: return degree == 7 || degree == 6;
    case 9: return degree > 8 || degree == 6;
    default: return degree == top;
  }
}

// Sum over the ascending notes `a` of the distance to the nearest of the ascending notes `b`.
int nearest_sum(const int* a, int na, const int* b, int nb) {
  // Both lists ascend, so j never has to move back and one pass is enough. The list b must not be
  // empty. For 60, 64 against 59, 67 the sum is 1 + 3 = 4.
  int sum = 0, j = 0;
  for (int i = 0; i < na; ++i) {
    while (j + 1 < nb && b[j + 1] <= a[i]) ++j;
    int d = std::abs(a[i] - b[j]);
    if (j + 1 < nb) d = std::min(d, std::abs(b[j + 1] - a[i]));
    sum += d;
  }
  return sum;
}

// The previous voicing as the scoring reads it: in its own order and sorted.
struct Previous {
  int notes[12] = {};
  int sorted[12] = {};
  int count = 0;
};

bool leads(const VoiceCfg& cfg, const Previous& previous) { return cfg.lead && previous.count > 0; }

// The cost of the candidate's distance from the register: the part of its score every other part
// only adds to, so no candidate scores below it.
float register_cost(const Candidate& c, const VoiceCfg& cfg, const Previous& previous) {
  float sum = 0;
  for (int i = 0; i < c.count; ++i) sum += float(c.note[i]);
  // The caller must have ruled out an empty candidate, or this divides by zero.
  const float mean = sum / float(c.count);
  const float dist = std::fabs(mean - float(cfg.register_));
  // With a previous voicing the register counts for less, leaving more say to the movement: 4
  // semitones off cost 1.4 instead of 6.
  return (leads(cfg, previous) ? 0.35f : 1.5f) * dist;
}

// The whole score, from the register's cost: voice leading, crowded low voices, the top tone.
float score(const Candidate& c, const VoiceCfg& cfg, const Previous& previous, float registered) {
  float cost = registered;
  if (leads(cfg, previous)) {
    float lead = 0;
    // Equal counts are compared voice by voice in the given order. Otherwise the nearest distances
    // are averaged over both directions, so that added and dropped voices both cost something.
    if (previous.count == c.count) {
      for (int i = 0; i < c.count; ++i) lead += float(std::abs(c.note[i] - previous.notes[i]));
    } else {
      const int a = nearest_sum(c.note, c.count, previous.sorted, previous.count);
      const int b = nearest_sum(previous.sorted, previous.count, c.note, c.count);
      lead = 0.5f * float(a + b);
    }
    cost += lead;
  }
  for (int i = 0; i + 1 < c.count; ++i) {
    const int a = c.note[i], g = c.note[i + 1] - a;
    // Narrow gaps cost more the lower they lie, and a semitone adds to that: 52 with 53 costs 3 +
    // 1.
    if (g < 5 && a < 55)
      cost += 3;
    else if (g < 3 && a < 60)
      cost += 2;
    if (g == 1 && a < 66) cost += 1;
  }
  // A wrong top tone is a cost, not a ban, so a much better voicing can still win with it.
  if (cfg.top != 0 && !top_suits(cfg.top, c.degree[c.count - 1])) cost += 14;
  return cost;
}

}  // namespace

bool Chord::has(int deg, int alteration) const {
  // The bound of 8 keeps the loop inside the arrays whatever count says.
  for (int i = 0; i < count && i < 8; ++i)
    if (degree[i] == deg && alter[i] == alteration) return true;
  return false;
}

Notes Voiced::all() const {
  Notes out;
  auto put = [&](uint8_t n) {
    if (out.count >= 12) return;
    for (int i = 0; i < out.count; ++i)
      if (out.notes[i] == n) return;
    out.notes[out.count++] = n;
  };
  // The bass goes in first so that the limit of 12 cannot push it out.
  if (bass != 0) put(bass);
  for (int i = 0; i < count; ++i) put(notes[i]);
  std::sort(out.notes, out.notes + out.count);
  return out;
}

Voiced voice(const Chord& chord, const VoiceCfg& cfg, const Notes& previous) {
  // At most 6 voices, plus the doubling for triads, keep every stack within its 12 slots.
  const int v = std::clamp<int>(cfg.voices, 2, 6);
  const ToneList list = choose_tones(chord, cfg, v);
  // Widens a narrow range to at least 6 semitones beyond each given end: 60..62 is searched as
  // 56..66.
  const int lo = std::min<int>(cfg.range_lo, std::max(cfg.range_hi - 6, 0));
  const int hi = std::max<int>(cfg.range_hi, cfg.range_lo + 6);

  Previous prev;
  prev.count = std::min<int>(previous.count, 12);
  for (int i = 0; i < prev.count; ++i) prev.notes[i] = prev.sorted[i] = previous.notes[i];
  // nearest_sum needs ascending input, while the voice by voice comparison reads the unsorted
  // copy.
  std::sort(prev.sorted, prev.sorted + prev.count);
  Candidate best_in, best_out, c;
  float in_cost = std::numeric_limits<float>::infinity(), out_cost = in_cost;
  bool have_in = false, have_out = false;
  Stack base;
  // Every start tone at every octave. A candidate is scored only when it could still win: one
  // outside the range never does once one inside it was found, and none whose register cost
  // alone (its score's lower bound) already reaches the best so far.
  for (int s = 0; s < list.count; ++s) {
    stack(list, chord, cfg, s, base);
    for (int o = 1; o <= 8; ++o) {
      place(base, o, c);
      if (c.count == 0 || c.note[0] > 110 || c.note[c.count - 1] < 30) continue;
      const int low = c.note[0], top = c.note[c.count - 1];
      const bool inside = low >= lo && top <= hi;
      if (!inside && have_in) continue;
      const float registered = register_cost(c, cfg, prev);
      if (inside) {
        if (have_in && !(registered < in_cost)) continue;
        const float cost = score(c, cfg, prev, registered);
        // Only a strictly lower cost replaces the best, so ties go to the earlier start tone and
        // the lower octave.
        if (!have_in || cost < in_cost) {
          best_in = c;
          in_cost = cost;
          have_in = true;
        }
      } else {
        // Each semitone outside the range costs 10, both ends added: 50..86 against 52..84 costs
        // 40. It is known before scoring, so it can join the lower bound.
        const float penalty = 10.0f * float(std::max(lo - low, 0) + std::max(top - hi, 0));
        if (have_out && !(registered + penalty < out_cost)) continue;
        const float ranked = score(c, cfg, prev, registered) + penalty;
        if (!have_out || ranked < out_cost) {
          best_out = c;
          out_cost = ranked;
          have_out = true;
        }
      }
    }
  }
  const Candidate& chosen = have_in ? best_in : best_out;
  Voiced out;
  if (!have_in && !have_out) return out;
  int notes[12];
  int count = chosen.count;
  for (int i = 0; i < count; ++i) notes[i] = chosen.note[i];
  const int l = notes[0];
  const int bass_pc = chord.bass % 12;
  if (cfg.bass > 0) {
    const int target = std::min(l, 57) - 12 * int(cfg.bass) + 7;
    // The highest note of the bass's pitch class at or below the target. With l = 52 and one
    // octave down the target is 47, which gives 36 for C.
    int b = target - mod12(target - bass_pc);
    while (b < 28) b += 12;
    // Lifting the bass to 28 or above can bring it up to the chord's lowest note, so it steps back
    // below.
    if (b >= l) b -= 12;
    out.bass = uint8_t(std::clamp(b, 0, 127));
  } else if (chord.slash && mod12(l) != bass_pc) {
    // Without a separate bass, a slash chord gets its bass as an extra voice just under the lowest
    // note, even below the range: C/G with 60 at the bottom gains 55.
    const int b = std::clamp(l - 1 - mod12(l - 1 - bass_pc), 0, 127);
    if (count < 12) {
      // Shifts from the top down so that no note is overwritten before it has moved, and the
      // result stays ascending.
      for (int i = count; i > 0; --i) notes[i] = notes[i - 1];
      notes[0] = b;
      ++count;
    }
  }
  out.count = uint8_t(count);
  for (int i = 0; i < count; ++i) out.notes[i] = uint8_t(notes[i]);
  return out;
}

}  // namespace plenvor::lindell::voicing
