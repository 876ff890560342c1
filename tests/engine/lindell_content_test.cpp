// The rules the built-in chord sets and progressions keep, checked line by line over both texts;
// every offending line is reported at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>

#include "lindell/library.h"

namespace {

using namespace plenvor::lindell;
using library::ProgDef;
using library::SetDef;

// The fault messages say "one of the 13" in plain text, so adding or removing a mood here means
// changing those strings and the tests that search for them.
const std::set<std::string> MOODS = {"dark",      "dramatic", "dreamy", "euphoric", "happy", "hypnotic", "nostalgic",
                                     "romantic",  "sad",      "smooth", "tense",    "uplifting", "warm"};

// Order matters here, both of the genres and of the names inside each: the check walks the
// progressions text row by row and compares each row with the entry at the same position. The
// table holds 146 names, a total that the test of the checker also spells out, so a new
// progression has to be added at its exact place and that number raised.
const std::vector<std::pair<std::string, std::vector<std::string>>> PROGRESSION_NAMES = {
    {"house", {"Deep Stab Loop", "Dorian Lift", "Warehouse Walk", "Late Night Drift", "Piano House Anthem",
               "Chicago Organ", "Soulful House", "Rave Piano", "Nine to Eleven"}},
    {"garage", {"Two-Step Shuffle", "Organ Garage", "Speed Garage Bounce", "Late Bus Home", "Sweet Vocal Garage"}},
    {"r&b", {"Moody R&B", "Slow Jam", "Velvet ii-V", "Nineties R&B", "After Hours", "Bedroom Soul"}},
    {"neo-soul", {"Neo-Soul Turnaround", "Sunday Neo", "Passing Diminished", "Minor Neo Groove", "Slash Soul",
                  "Backdoor Neo", "Neo ii-V Glide"}},
    {"gospel", {"Gospel One-Four-Five", "Seven-Three-Six", "Church Turnaround", "Shout Changes", "Minor Gospel",
                "Amen Plagal", "Sunday Walk-Up"}},
    {"pop", {"Axis of Pop", "Sensitive Pop", "Doo-Wop", "Canon", "Pop Punk Drive", "Sus Lift", "Borrowed Four",
             "Royal Road", "Chorus Lift", "Minor Pop", "Anthem Pulse"}},
    {"ballad", {"Piano Ballad", "Heartbreak", "Hopeful Ballad", "Sad Minor Line", "Wedding Song", "Minor Plagal",
                "Line Cliché"}},
    {"rock", {"Mixolydian Rock", "Power Ballad", "Aeolian Rock", "Stadium Climb", "Twelve-Bar Blues", "Garage Riff",
              "Major Third Drop"}},
    {"indie", {"Indie Maj7", "Lydian Float", "Bedroom Indie", "Indie Anthem", "Sus Shimmer"}},
    {"trap", {"Phrygian Trap", "Trap Lament", "Harmonic Menace", "Cold Bells", "Melodic Trap", "Diminished Creep"}},
    {"drill", {"Drill Shadows", "Sliding Drill", "Drill Strings", "Night Drill", "Eerie Drill"}},
    {"lo-fi", {"Lo-fi ii-V-I", "Lazy Sunday", "Rainy Window", "Tape Memory", "Study Loop", "Minor Lo-fi"}},
    {"jazz", {"Major ii-V-I", "Minor ii-V-i", "Turnaround", "Rhythm Bridge", "Tritone Sub", "Falling Leaves Cycle",
              "Ragtime Circle", "Backdoor ii-V", "Modal Vamp", "Circle of Fifths"}},
    {"latin", {"Bossa Romance", "Minor Bossa", "Bolero"}},
    {"afrobeats", {"Afro Love", "Lagos Night", "Highlife Bounce", "Afro Swing", "Sunset Afro"}},
    {"amapiano", {"Log Drum Keys", "Private School", "Jazzy Piano", "Deep Amapiano", "Sunday Amapiano"}},
    {"edm", {"Festival Anthem", "Drop Lift", "Big Room Major", "Trance Gate", "Trance Breakdown", "Pluck Bed"}},
    {"future bass", {"Future Bass Bloom", "Supersaw Swell", "Kawaii Changes", "Emotional Drop"}},
    {"cinematic", {"Epic Rise", "Victory Cadence", "Andalusian Cadence", "Neapolitan Doom", "Picardy Ending",
                   "Chromatic Mediant", "Suspense Pulse", "Suspended Rise"}},
    {"country", {"Country Three", "Back Porch", "Country Heartache", "Nashville Lift", "Honky-Tonk"}},
    {"funk", {"One-Chord Funk", "Dorian Funk", "Dominant Vamp", "Disco Funk", "Slap Groove"}},
    {"synthwave", {"Night Drive", "Neon Sunset", "Retro Chase", "Arcade Hero", "Outrun Dream"}},
    {"ambient", {"Lydian Drift", "Still Water", "Glacier", "Quartal Haze", "Morning Light"}},
    {"techno", {"Phrygian Night", "Detroit Strings"}},
    {"city pop", {"Golden Hour Changes", "Tokyo Night"}},
};

// Rows written out in full where the progressions are first described; they stay word for word.
const std::vector<std::string> GIVEN_ROWS = {
    "Deep Stab Loop | house | dark hypnotic | A dorian | stab | i9 iv9 i9 iv9 | Two minor 9 stabs trading places: the "
    "deep house engine.",
    "Axis of Pop | pop | happy uplifting | C major | whole | I V vi IV | The four chords behind a thousand hits.",
    "Seven-Three-Six | gospel | uplifting | Ab major | half | vii\u00F87:2 III7#9:2 vi9:2 II9:2 ii9 V13 | The classic "
    "run of secondary dominants down the circle.",
    "Twelve-Bar Blues | rock | happy | A major | quarters | I7 I7 I7 I7 IV7 IV7 I7 I7 V7 IV7 I7 V7 | The twelve bars "
    "that started it all.",
    "Neo ii-V Glide | neo-soul | smooth warm romantic | Eb major | neo | ii9:2 V13:2 Imaj9 ii9:2 V13:2 Imaj9:2 "
    "#i\u00B07:2 | ii-V-I in ninths and thirteenths, with a passing diminished walking the bass back up to the ii.",
    "Piano Ballad | ballad | romantic | Eb major | whole | I V/7 vi I/5 IV I/3 ii7 V | The bass walks down under the "
    "tonic, then home.",
    "Ragtime Circle | jazz | happy nostalgic | C major | half | III7 VI7 II7 V7 I:4 | Secondary dominants falling "
    "around the circle of fifths to home.",
};

// Progressions whose names promise chords from outside every explaining scale, and why. (Tritone
// substitutes need no place here: each reads as the substitute dominant of a chord in the key.)
const std::map<std::string, std::string> COLOUR_ALLOWED = {
    {"Chromatic Mediant", "a minor chord a minor third above the tonic shares no scale with it"},
    {"Neapolitan Doom", "the Neapolitan chord turned minor belongs to no scale on the tonic"},
};

struct Line {
  // Counted from 1, so a fault points at the line an editor would show.
  size_t number;
  // The line without surrounding spaces, tabs or carriage returns; empty for a blank line.
  std::string text;
};

// Splits the text and keeps blank and comment lines in the result, because dropping them here
// would shift the numbers of the lines after them. Callers do their own skipping.
std::vector<Line> lines_of(std::string_view text) {
  std::vector<Line> out;
  std::istringstream in{std::string(text)};
  size_t n = 0;
  for (std::string line; std::getline(in, line);) {
    ++n;
    // Trimming the carriage return lets a text with Windows line endings match the given rows word
    // for word.
    const size_t a = line.find_first_not_of(" \t\r");
    const size_t b = line.find_last_not_of(" \t\r");
    // A blank line has no first character to keep; without this case, substr would be called with
    // npos and throw.
    out.push_back({n, a == std::string::npos ? "" : line.substr(a, b - a + 1)});
  }
  return out;
}

// Only chromatic colour is refused; whatever other kind classify returns, such as a substitute
// dominant, passes.
bool allowed(const theory::Func& f) { return f.kind != theory::Func::Kind::chromatic_colour; }

// The text must end in a full stop and have no sentence mark followed by a space. "Fine. Really."
// fails on the ". " inside it, while a final "!" or "?" fails for want of the full stop.
bool one_sentence(const std::string& s) {
  if (s.empty() || s.back() != '.') return false;
  return s.find(". ") == std::string::npos && s.find("! ") == std::string::npos && s.find("? ") == std::string::npos;
}

// Every rule broken by a progressions text, one line each.
std::vector<std::string> progression_faults(std::string_view text) {
  std::vector<std::string> faults;
  auto fault = [&faults](size_t line, const std::string& what) {
    faults.push_back("progressions.txt line " + std::to_string(line) + ": " + what);
  };
  // The table laid flat, so one running index covers all genres: house fills positions 0 to 8 and
  // position 9 is Two-Step Shuffle in garage.
  std::vector<std::pair<std::string, std::string>> expected;  // name, genre
  for (const auto& [genre, names] : PROGRESSION_NAMES)
    for (const auto& n : names) expected.emplace_back(n, genre);

  std::map<std::string, size_t> rhythm_use;
  std::set<std::string> given_seen;
  std::string group;
  // Position among the progression rows, not the line number. It moves on for a row that fails to
  // parse as well, so one broken row does not put the rows after it out of step with the expected
  // names.
  size_t index = 0;
  for (const Line& l : lines_of(text)) {
    // The marker is seven characters long, hence substr(7). This has to come before the skip
    // below, since a group heading is itself a comment line.
    if (l.text.starts_with("# ---- ")) group = l.text.substr(7);
    if (l.text.empty() || l.text[0] == '#') continue;
    // Each row is parsed on its own, so a row that fails to parse costs one fault and the rest are
    // still checked.
    const auto parsed = library::parse_progressions(l.text);
    if (!parsed || parsed->size() != 1) {
      fault(l.number, parsed ? "not one progression" : parsed.error().message);
      ++index;
      continue;
    }
    const ProgDef& p = parsed->front();
    // Rows beyond the end of the table have nothing to compare with; the count after the loop
    // reports them. A row left out in the middle makes the following ones report too, as each is
    // then one place early.
    if (index < expected.size() && (p.name != expected[index].first || p.genre != expected[index].second))
      fault(l.number, "expected " + expected[index].first + " (" + expected[index].second + ") here, found " + p.name);
    ++index;
    // The group is still empty before the first heading, so a row placed above it is reported
    // here.
    if (p.genre != group) fault(l.number, "genre " + p.genre + " under the group comment " + group);
    // Compares the whole trimmed line, so a change to a single mood or word leaves the name out of
    // given_seen and is reported after the loop.
    if (std::find(GIVEN_ROWS.begin(), GIVEN_ROWS.end(), l.text) != GIVEN_ROWS.end()) given_seen.insert(p.name);
    if (p.moods.empty()) fault(l.number, "no mood");
    for (const auto& m : p.moods)
      if (!MOODS.count(m)) fault(l.number, "mood '" + m + "' is not one of the 13");
    ++rhythm_use[std::string(p.rhythm->slug)];
    if (p.chords.empty()) fault(l.number, "no chords");
    double beats = 0;
    for (const auto& [numeral, length] : p.chords) {
      // Written as a negation so that a length that is not a number fails as well as zero and
      // negative ones.
      if (!(length > 0)) fault(l.number, numeral + " has no length");
      beats += length;
    }
    // A bar is four beats. In the faulty test row, "i9 IV9:2" in the whole rhythm gives 4 + 2 = 6,
    // which leaves 2 over. The test for zero is needed because fmod(0, 4) is 0 and a row without
    // chords would otherwise pass.
    if (beats <= 0 || std::fmod(beats, 4.0) != 0) fault(l.number, "lengths make " + std::to_string(beats) + " beats, not whole bars");
    if (!one_sentence(p.about)) fault(l.number, "about is not one sentence: " + p.about);
    bool colour = false;
    const auto chords = p.in_key();
    // The chords in key and p.chords are read by the same index: the first is classified, the
    // second gives the numeral as written for the message.
    for (size_t i = 0; i < chords.size(); ++i) {
      const auto f = theory::classify(chords[i].first, p.key);
      if (allowed(f)) continue;
      colour = true;
      if (!COLOUR_ALLOWED.count(p.name)) fault(l.number, p.chords[i].first + " in " + p.key.name() + " is chromatic colour");
    }
    // Keeps the exception list honest: once a listed progression no longer has a chromatic chord,
    // its entry must go, or it would excuse a later slip.
    if (COLOUR_ALLOWED.count(p.name) && !colour)
      fault(l.number, p.name + " is allowed colour but has none; take it off the list");
  }
  if (index != expected.size())
    faults.push_back(std::to_string(index) + " progressions, expected " + std::to_string(expected.size()));
  // A given row may be missing, reworded or unparsable; all three end up here, as none puts its
  // name in given_seen.
  for (const auto& row : GIVEN_ROWS) {
    const std::string name = row.substr(0, row.find(" |"));
    if (!given_seen.count(name)) faults.push_back("the row of " + name + " is not word for word");
  }
  // Must run before the lookups of "whole" below, because operator[] adds a missing key with a
  // count of 0 and the rhythm would then look used.
  for (const auto& r : library::RHYTHMS)
    if (!rhythm_use.count(std::string(r.slug))) faults.push_back("rhythm " + std::string(r.slug) + " is never used");
  // If "whole" is absent, the lookup inserts it during the loop; a std::map keeps its iterators
  // valid through that.
  for (const auto& [slug, n] : rhythm_use)
    if (slug != "whole" && n >= rhythm_use["whole"]) faults.push_back("rhythm " + slug + " is as common as whole");
  // An exact count, so adding or removing a row in the whole rhythm means changing this number and
  // the message that the next test looks for.
  if (rhythm_use["whole"] != 56) faults.push_back("whole is used " + std::to_string(rhythm_use["whole"]) + " times, not 56");
  return faults;
}

// One fault to a line, so a failing test prints the full list.
std::string report(const std::vector<std::string>& faults) {
  std::string r;
  for (const auto& f : faults) r += f + "\n";
  return r;
}

TEST(LindellContent, ProgressionsKeepTheRules) {
  const auto faults = progression_faults(library::PROGRESSIONS_TEXT);
  EXPECT_TRUE(faults.empty()) << report(faults);
}

TEST(LindellContent, TheProgressionCheckReportsEveryFaultAtOnce) {
  const std::string text =
      "# ---- house\n"
      "Deep Stab Loop | house | dark | A dorian | stab | i9 iv9 i9 iv9 | Two stabs.\n"
      "Dorian Lift | house | grumpy | D dorian | whole | i9 IV9:2 | The lift. And more.\n"
      "Warehouse Walk | house | dark | C major | whole | I #IV | A walk.\n"
      "Neapolitan Doom | garage | dark | C minor | whole | i | No colour at all.\n";
  const auto faults = progression_faults(text);
  const std::string r = report(faults);
  for (const char* expected : {
           "line 3: mood 'grumpy' is not one of the 13",
           "line 3: lengths make 6.000000 beats, not whole bars",
           "line 3: about is not one sentence: The lift. And more.",
           "line 4: #IV in C major is chromatic colour",
           "line 5: expected Late Night Drift (house) here, found Neapolitan Doom",
           "line 5: genre garage under the group comment house",
           "line 5: Neapolitan Doom is allowed colour but has none",
           "4 progressions, expected 146",
           "the row of Deep Stab Loop is not word for word",
           "rhythm half is never used",
           "whole is used 3 times, not 56",
       })
    EXPECT_NE(r.find(expected), std::string::npos) << expected << "\nin\n" << r;
}

// Every rule broken by a chord-set text, one line each.
std::vector<std::string> set_faults(std::string_view text) {
  std::vector<std::string> faults;
  // Name and key come from the last header line that parsed and are used for the main line below
  // it, so the header has to come first.
  std::string current;
  theory::Key key;
  for (const Line& l : lines_of(text)) {
    if (l.text.empty() || l.text[0] == '#') continue;
    auto where = [&](const std::string& what) {
      faults.push_back("sets.txt line " + std::to_string(l.number) + ": " + what);
    };
    if (l.text[0] == '@') {
      // The parser is given a complete set made of the real header and placeholder chords, seven
      // main and five colour, so the header can be judged apart from the chord lines that follow
      // it. The placeholders are never looked at.
      const auto one = library::parse_sets(l.text + "\nmain: I I I I I I I\ncolour: I I I I I");
      if (!one) {
        where(one.error().message);
        continue;
      }
      const SetDef& s = one->front();
      current = s.name;
      key = s.key;
      for (const auto& m : s.moods)
        if (!MOODS.count(m)) where("mood '" + m + "' is not one of the 13");
      if (!one_sentence(s.about)) where("about is not one sentence");
      continue;
    }
    // Colour lines are passed over on purpose: chords from outside the key are allowed there.
    if (!l.text.starts_with("main:")) continue;
    std::istringstream words(l.text.substr(5));
    for (std::string w; words >> w;) {
      // The word is still parsed and classified after this, so "!#IV" in C gives two faults: one
      // for the mark and one for the chord.
      if (w.starts_with("!")) where(w + " carries the chromatic mark");
      // The marks are cut off first, leaving "#IV" to be read as a numeral in the key of the set.
      const auto c = theory::parse_roman(std::string_view(w).substr(w.find_first_not_of('!')), key);
      if (!c) {
        where(c.error().message);
        continue;
      }
      const auto f = theory::classify(*c, key);
      if (!allowed(f)) where(w + " in " + current + " is " + f.describe());
    }
  }
  return faults;
}

TEST(LindellContent, SetsKeepTheRules) {
  const auto faults = set_faults(library::SETS_TEXT);
  EXPECT_TRUE(faults.empty()) << report(faults);
  // The line checks do not count sets, so a set that vanished whole would go unnoticed without
  // this.
  EXPECT_EQ(library::sets().size(), 31u);
}

TEST(LindellContent, TheSetCheckReportsEveryFaultAtOnce) {
  const auto faults = set_faults(
      "@ One | pop | happy grumpy | C | pop | Fine. Really.\n"
      "main: I ii iii IV V vi !#IV\n"
      "colour: #IV bII bIII bVI bVII\n"
      "@ Two | pop | sad | A minor | pop | Minor.\n"
      "main: i ii\u00B0 bIII iv v bVI #iv\n");
  const std::string r = report(faults);
  for (const char* expected : {
           "line 1: mood 'grumpy' is not one of the 13",
           "line 1: about is not one sentence",
           "line 2: !#IV carries the chromatic mark",
           "line 2: !#IV in One is chromatic colour",
           "line 5: #iv in Two is chromatic colour",
       })
    EXPECT_NE(r.find(expected), std::string::npos) << expected << "\nin\n" << r;
  // The exact count also proves that nothing else was reported, which the searches above cannot
  // show.
  EXPECT_EQ(faults.size(), 5u) << r;  // the colour chords of line 3 are allowed
}

TEST(LindellContent, GenresComeFromTheProgressionsList) {
  std::set<std::string> allowed;
  for (const auto& g : PROGRESSION_NAMES) allowed.insert(g.first);
  for (const auto& s : library::sets()) EXPECT_TRUE(allowed.count(s.genre)) << s.name << ": " << s.genre;
  // A std::set yields its names sorted and without repeats, so genres() must return them in that
  // order, with none missing or added.
  EXPECT_EQ(library::genres(), std::vector<std::string>(allowed.begin(), allowed.end()));
}

}  // namespace
