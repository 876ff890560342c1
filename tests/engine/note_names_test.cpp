/*
 * Checks the two readers of note text against tables: a key name gives 0 for C up to 11 for B, a
 * note gives its number, and text that is neither gives no value.
 */
#include <gtest/gtest.h>

#include "analysis/note_names.h"

namespace plenvor::analysis {
namespace {

TEST(NoteNames, KeyIndexReadsBlackKeysBothWays) {
  const struct {
    const char* name;
    int want;  // -1: none
  } cases[] = {{"C", 0},  {" f# ", 6}, {"Db", 1},  {"db", 1},  {"DB", 1},   {"Bb", 10},
               {"B", 11}, {"H", -1},   {"E#", -1}, {"Cb", -1}, {"C##", -1}, {"", -1}};
  for (const auto& c : cases) EXPECT_EQ(key_index(c.name).value_or(-1), c.want) << c.name;
}

TEST(NoteNames, ParseNoteTakesNumbersAndNamesWithOctave) {
  const struct {
    const char* text;
    // The mark for none lies far below -3, which is a valid result. Octaves start at 12 * (octave
    // + 1), so Bb3 is 12 * 4 + 10 = 58.
    float want;  // -1000: none
  } cases[] = {{"60", 60},
               {"61.5", 61.5f},
               {"-3", -3},
               {"C4", 60},
               {"A4", 69},
               {"C-1", 0},
               {"Bb3", 58},
               {"C 4", 60},
               {"C", -1000},
               {"C+4", -1000},
               {"H4", -1000},
               {"C4x", -1000},
               {"C99999999999", -1000},
               {"C-", -1000},
               {"  G9 ", 127}};
  for (const auto& c : cases) EXPECT_EQ(parse_note(c.text).value_or(-1000), c.want) << c.text;
}

}  // namespace
}  // namespace plenvor::analysis
