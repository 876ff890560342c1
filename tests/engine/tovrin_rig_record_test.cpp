/*
 * Checks the JSON text of a rig record by writing rigs with rig_text, reading texts with parse_rig
 * and comparing the results. Many tests take the crunch starter's text, edit one member as plain
 * text and see whether the parser accepts it. An accepted text gives a rig whose fields are
 * checked or which is written out again, and a refused one gives an empty optional. The last test
 * covers parse_instrument, which is looser than the record's own instrument member.
 */
#include "tovrin/rig_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "json/write.h"
#include "support/process.h"
#include "dsp/tovrin/voicing.h"

namespace {

using namespace plenvor::tovrin;

std::string crunch_text() { return rig_text(starter(Instrument::guitar, "crunch")); }

// The crunch rig's text with one member's value replaced (or the member removed, for "").
std::string with(const std::string& key, const std::string& value) {
  std::string text = crunch_text();
  const std::string head = "\"" + key + "\":";
  const size_t at = text.find(head);
  // A key the crunch text lacks, such as "colour" or "report", is added as the last member, before
  // the closing brace.
  if (at == std::string::npos) return text.substr(0, text.size() - 1) + "," + head + value + "}";
  size_t end = at + head.size();
  int depth = 0;
  // Finds the end of the old value: the first comma or closing bracket outside any nested list or
  // object, so the commas within cab_db are passed over. Quotes are not tracked, which holds while
  // no string in the crunch text contains a comma or bracket.
  for (; end < text.size(); ++end) {
    const char c = text[end];
    if (c == '[' || c == '{') ++depth;
    if (c == ']' || c == '}') {
      if (depth == 0) break;
      --depth;
    }
    if (c == ',' && depth == 0) break;
  }
  if (value.empty()) return text.erase(at - 1, end - at + 1);  // with the comma before it
  return text.replace(at + head.size(), end - at - head.size(), value);
}

TEST(TovrinRigRecord, CrunchStarterIsWrittenInTheDeclaredForm) {
  std::string curve;
  for (float v : starter(Instrument::guitar, "crunch").cab_db)
    curve += (curve.empty() ? "" : ",") + plenvor::json::number_text(plenvor::json::from_float32(v));
  // The four optional parts (report, target, learned, nam) are absent from the text when unset,
  // not written as null.
  const std::string expected =
      "{\"format\":1,\"name\":\"Crunch guitar\",\"instrument\":\"guitar\",\"voicing\":\"crunch\","
      "\"gain_db\":30.0,\"tight_hz\":95.0,\"push_db\":5.0,\"sag\":0.3,\"low_clean\":0.0,\"cab_db\":[" +
      curve + "],\"level_db\":-4.0,\"target_rms\":0.0}";
  EXPECT_EQ(crunch_text(), expected);
}

TEST(TovrinRigRecord, StartingRigsReadBackAndKeepTheirTextThroughPython) {
  std::string lines;
  for (const Rig& rig : factory()) {
    const std::string text = rig_text(rig);
    const auto back = parse_rig(text);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(*back, rig);
    // One record per line, because the Python script parses its input line by line.
    lines += text + "\n";
  }
  const std::string file = ::testing::TempDir() + "tovrin_rigs.jsonl";
  FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(lines.c_str(), f);
  std::fclose(f);
  // Python parses each record and dumps it with the same compact separators and raw non-ASCII
  // characters. Equal output therefore means that key order and the spelling of numbers already
  // match Python's own.
  const auto out = plenvor::test::run(
      "/usr/bin/python3 -c 'import json,sys\n"
      "for l in open(sys.argv[1]): print(json.dumps(json.loads(l), separators=(\",\", \":\"), ensure_ascii=False))' " +
      file);
  // Removed before the assertions, since a failing ASSERT_EQ returns from the test at once and
  // would leave the file behind.
  std::remove(file.c_str());
  ASSERT_EQ(out.status, 0);
  EXPECT_EQ(out.out, lines);
}

TEST(TovrinRigRecord, MissingDefaultsReadAsZeroAndAreWrittenBack) {
  std::string text = with("low_clean", "");
  // target_rms is the last member, so cutting at its comma and closing the object again removes
  // it.
  text = text.substr(0, text.find(",\"target_rms\"")) + "}";
  ASSERT_EQ(text.find("low_clean"), std::string::npos);
  const auto rig = parse_rig(text);
  ASSERT_TRUE(rig) << text;
  EXPECT_EQ(rig->low_clean, 0.0);
  EXPECT_EQ(rig->target_rms, 0.0);
  EXPECT_FALSE(rig->report || rig->target || rig->learned || rig->nam);
  // The crunch rig holds 0.0 for both members, so filling in the defaults gives its full text
  // back.
  EXPECT_EQ(rig_text(*rig), crunch_text());
}

TEST(TovrinRigRecord, HostileTextsAreRefused) {
  const std::string crunch = crunch_text();
  // Both lists start with one zero and stay open, so the loops add 58 and 60 more and each use
  // appends the bracket. They sit one either side of the 60 points a curve must have.
  std::string list59 = "[0", list61 = "[0";
  for (int i = 1; i < 59; ++i) list59 += ",0";
  for (int i = 1; i < 61; ++i) list61 += ",0";
  std::string huge = "[0";
  huge.reserve(2'000'010);
  for (int i = 1; i < 1'000'000; ++i) huge += ",0";
  huge += "]";
  // Goes under an unknown key, whose value is otherwise ignored: "colour" with shallow nesting is
  // accepted in the next test.
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"duplicate key", crunch.substr(0, crunch.size() - 1) + ",\"sag\":0.1}"},
      {"gain as text", with("gain_db", "\"30\"")},
      {"format with a fraction", with("format", "1.5")},
      {"negative format", with("format", "-1")},
      {"format above 32 bits", with("format", "4294967296")},
      {"null amp value", with("sag", "null")},
      {"59 points", with("cab_db", list59 + "]")},
      {"61 points", with("cab_db", list61 + "]")},
      {"a text in the curve", with("cab_db", "[\"x\"" + list59.substr(2) + "]")},
      {"NaN", with("gain_db", "NaN")},
      {"trailing text", crunch + "x"},
      {"two records", crunch + crunch},
      {"10^6 points", with("cab_db", huge)},
      {"deep nesting", with("colour", deep)},
      {"missing format", with("format", "")},
      {"capital instrument", with("instrument", "\"Guitar\"")},
      {"empty report", with("report", "{}")},
      {"report not an object", with("report", "3")},
      {"learned of the wrong form", with("learned", "{\"arch\":{}}")},
      {"capture without weights", with("nam", "{\"name\":\"a\",\"architecture\":\"x\",\"config\":1,\"sample_rate\":1}")},
      {"not an object", "[1]"},
      {"empty", ""},
  };
  for (const auto& [what, text] : cases) EXPECT_FALSE(parse_rig(text)) << what;
  EXPECT_FALSE(parse_rig(std::nullopt));
}

TEST(TovrinRigRecord, LenientPartsAreAccepted) {
  // The format number is kept as read and not compared with a known version.
  const auto format7 = parse_rig(with("format", "7"));
  ASSERT_TRUE(format7);
  EXPECT_EQ(format7->format, 7u);
  EXPECT_TRUE(parse_rig(crunch_text() + " \n\t"));
  EXPECT_TRUE(parse_rig(with("colour", "[1,[2],{\"a\":null}]")));
  // Makes 60 points, the required count, with values far outside any sensible curve: the parser
  // checks how many there are, not their range.
  std::string wild = "[1e30";
  for (int i = 1; i < 60; ++i) wild += ",-500";
  const auto big_curve = parse_rig(with("cab_db", wild + "]"));
  ASSERT_TRUE(big_curve);
  EXPECT_EQ(big_curve->cab_db[1], -500.0f);
  // An unknown voicing is kept as text and written back, whereas an unknown instrument spelling is
  // refused.
  const auto odd_voicing = parse_rig(with("voicing", "\"clean2\""));
  ASSERT_TRUE(odd_voicing);
  EXPECT_NE(rig_text(*odd_voicing).find("\"voicing\":\"clean2\""), std::string::npos);
  // Null counts as absent for an optional part, though it is refused for an amp value such as sag.
  const auto no_report = parse_rig(with("report", "null"));
  ASSERT_TRUE(no_report);
  EXPECT_FALSE(no_report->report);
}

TEST(TovrinRigRecord, ReportWithOnlyItsRequiredKeysTakesDefaults) {
  const std::string report =
      "{\"score\":0.8,\"confidence\":0.5,\"env_err_db\":1,\"dyn_err_db\":2,\"density_err_db\":3,"
      "\"eq_only_loss\":4,\"loss\":5,\"isolation\":\"di\",\"fitted_with\":\"x\",\"used_seconds\":6,"
      "\"source\":\"song.wav\",\"fit_seconds\":7}";
  const auto rig = parse_rig(with("report", report));
  ASSERT_TRUE(rig);
  ASSERT_TRUE(rig->report);
  const Report& r = *rig->report;
  // An absent "scored" reads as true, unlike the zero and empty defaults below.
  EXPECT_TRUE(r.scored);
  EXPECT_TRUE(r.target_env.empty() && r.limits.empty() && r.engine.empty());
  EXPECT_EQ(r.learn_steps, 0u);
  EXPECT_EQ(r.source, "song.wav");
  // Written back with all 27 keys, and read again to the same record.
  const std::string text = rig_text(*rig);
  EXPECT_NE(text.find("\"scored\":true,\"closeness\":\"\""), std::string::npos);
  EXPECT_EQ(parse_rig(text), rig);
  auto unscored = report;
  // Inserted before the report's closing brace. The number is 2^64 - 1, which a double would round
  // to 2^64, so it has to be read as an integer.
  unscored.insert(unscored.size() - 1, ",\"scored\":false,\"learn_steps\":18446744073709551615");
  const auto second = parse_rig(with("report", unscored));
  ASSERT_TRUE(second && second->report);
  EXPECT_FALSE(second->report->scored);
  EXPECT_EQ(second->report->learn_steps, UINT64_MAX);
  unscored.insert(unscored.size() - 1, ",\"learn_steps\":1.0");
  EXPECT_FALSE(parse_rig(with("report", unscored)));
}

TEST(TovrinRigRecord, NonFiniteValuesAreWrittenAsNullAndNoLongerRead) {
  Rig rig = starter(Instrument::guitar, "edge");
  // JSON has no NaN, so the writer puts null, and the reader then refuses the record because
  // gain_db must be a number.
  rig.gain_db = std::nan("");
  const std::string text = rig_text(rig);
  EXPECT_NE(text.find("\"gain_db\":null"), std::string::npos);
  EXPECT_FALSE(parse_rig(text));
}

TEST(TovrinRigRecord, TextsAreEscapedOnlyWhereJsonNeedsIt) {
  Rig rig = starter(Instrument::bass, "grit");
  // Quote, backslash, newline and control character 1 come back escaped, while the slash, 0x7f and
  // é stay raw. A hex escape takes in every hex digit after it, so the slash and the space also
  // end the two escapes.
  rig.name = "a\"b\\c\n\x01/\x7f é";
  const std::string text = rig_text(rig);
  EXPECT_NE(text.find("\"name\":\"a\\\"b\\\\c\\n\\u0001/\x7f é\""), std::string::npos) << text;
  EXPECT_EQ(parse_rig(text)->name, rig.name);
}

TEST(TovrinRigRecord, InstrumentArgumentsAreLenient) {
  // Case and surrounding white space are ignored, including the Unicode space U+2003. "electric"
  // is accepted before guitar but not before bass.
  const std::vector<std::pair<std::string, std::optional<Instrument>>> cases = {
      {" Guitar ", Instrument::guitar}, {"Electric Guitar", Instrument::guitar}, {"gtr", Instrument::guitar},
      {"BASS GUITAR", Instrument::bass},  {"\u2003bass\n", Instrument::bass},    {"electric bass", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(parse_instrument(text), want) << text;
}

}  // namespace
