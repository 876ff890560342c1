/*
 * Checks a JSON library from both ends: parsing text into values, and writing values back as text.
 * The parser is driven through two entries, one returning a bare value and one returning a
 * document whose nodes also know their positions; a shared helper runs texts through both and
 * demands equal results. Options change what a parse keeps, counts, bounds or does with repeated
 * keys, and callbacks see the path to a value. Typed readers turn nodes into C++ values or
 * positioned errors. The writer is checked against fixed texts and by round trips over random
 * input, with brute-force digit counts as an independent measure of the shortest form.
 */
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/parse.h"
#include "json/read.h"
#include "json/write.h"

namespace {

namespace json = plenvor::json;
using json::Value;
using namespace std::string_literals;
using namespace std::string_view_literals;

// The message of a refused text, or "accepted".
std::string refusal(std::string_view text, const json::Options& options = {}) {
  // An empty options object gives the defaults, under which a repeated key is an error.
  auto parsed = json::parse(text, options);
  return parsed ? "accepted" : parsed.error().message();
}

// Both parsers must agree on every text: the same value or the same message. So must a parse
// that keeps nothing inside the root: values it only checks are refused exactly as built ones.
void expect_parsers_agree(std::string_view text) {
  auto plain = json::parse(text);
  auto document = json::parse_document(text);
  json::Options checking_only;
  checking_only.keep = [](std::span<const json::Step>) { return false; };
  auto checked = json::parse_document(text, checking_only);
  // The ok() comparisons are assertions because the code below dereferences all three results. A
  // failed one leaves only this helper, and the calling loop goes on with its next text.
  ASSERT_EQ(plain.ok(), document.ok()) << testing::PrintToString(std::string(text));
  ASSERT_EQ(plain.ok(), checked.ok()) << testing::PrintToString(std::string(text));
  if (plain) {
    EXPECT_EQ(*plain, document->root);
    EXPECT_EQ(plain->type(), checked->root.type());
    // The filter is not applied to the root itself. A scalar root therefore comes back whole,
    // while an array or object root keeps its type but loses all its members.
    if (!plain->is_structured()) {
      EXPECT_EQ(*plain, checked->root);
    } else {
      EXPECT_TRUE(checked->root.empty());
    }
  } else {
    EXPECT_EQ(plain.error().message(), document.error().message());
    EXPECT_EQ(plain.error().message(), checked.error().message());
  }
}

TEST(JsonParse, AcceptedDocuments) {
  struct Case {
    std::string_view text, compact;
  };
  // Each text is parsed and written compactly, so the second column also shows what is normalised:
  // whitespace goes, escapes are reduced to the necessary ones, and numbers take their shortest
  // form. Integers stay integers up to the 64-bit limits: 18446744073709551615 survives, while one
  // more becomes the double 1.8446744073709552e19.
  const Case cases[] = {
      {" {\"a\" : [1, -2, 3.5, true, false, null, \"x\"] }\r\n\t", R"({"a":[1,-2,3.5,true,false,null,"x"]})"},
      {R"({"b":1,"a":2,"c":{"b":1}})", R"({"b":1,"a":2,"c":{"b":1}})"},  // order kept, same key at depth
      {R"([[], {}, "", [[]]])", R"([[],{},"",[[]]])"},
      {R"("\u00e9\ud83c\udfb9\/\"\\\b\f\n\r\t\u0000\u001F")", "\"é🎹/\\\"\\\\\\b\\f\\n\\r\\t\\u0000\\u001f\""},
      {"\"é\xf0\x9f\x8e\xb9\x7f\"", "\"é🎹\x7f\""},
      {"1E2", "100.0"},
      {"-0", "-0.0"},
      {"0.5e-1", "0.05"},
      {"1e-400", "0.0"},  // below the smallest double: zero, as any decimal reader rounds it
      {"-1e-400", "-0.0"},
      {"123456789012345678901234567890", "1.2345678901234568e29"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"18446744073709551615", "18446744073709551615"},
      {"18446744073709551616", "1.8446744073709552e19"},
      {"-9223372036854775809", "-9.223372036854776e18"},
  };
  for (const auto& c : cases) {
    auto parsed = json::parse(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().message();
    EXPECT_EQ(json::write_compact(*parsed), c.compact) << c.text;
    expect_parsers_agree(c.text);
  }
  EXPECT_TRUE(json::parse("5")->is_number_unsigned());
  EXPECT_TRUE(json::parse("-5")->is_number_integer());
  EXPECT_TRUE(json::parse("5.0")->is_number_float());
  // A plain integer has no negative zero, so "-0" has to become a double for its sign to survive.
  EXPECT_TRUE(std::signbit(json::parse("-0")->get<double>()));
}

TEST(JsonParse, RefusedDocuments) {
  struct Case {
    std::string_view text, message;
  };
  // Positions count from 1 and point at the cause: a bad escape at its backslash, a repeated key
  // at the opening quote of its second use, a leading zero or an out-of-range value at the start
  // of the number, a stray character inside a number at that character. "nul" is a text that stops
  // too early, whereas "trux" can no longer become a literal and is refused at its start. The case
  // with an embedded NUL needs the sv suffix, since a plain literal would be cut at that byte.
  const Case cases[] = {
      {"", "the text is empty at line 1 column 1"},
      {" \n ", "the text is empty at line 2 column 2"},
      {R"({"a":1} x)", "trailing characters at line 1 column 9"},
      {R"({"a":1}{})", "trailing characters at line 1 column 8"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"[1,]", "expected a value at line 1 column 4"},
      {"[1,\n 2,\n x]", "expected a value at line 3 column 2"},
      {R"(["é", x])", "expected a value at line 1 column 7"},  // columns count characters
      {R"({"a":1,})", "expected a key in double quotes at line 1 column 8"},
      {"{'a':1}", "expected a key in double quotes at line 1 column 2"},
      {"{a:1}", "expected a key in double quotes at line 1 column 2"},
      {R"({"a" 1})", "expected ':' at line 1 column 6"},
      {"[1 2]", "expected ',' or ']' at line 1 column 4"},
      {R"({"a":1 "b":2})", "expected ',' or '}' at line 1 column 8"},
      {"01", "invalid number at line 1 column 1"},
      {"-01", "invalid number at line 1 column 1"},
      {"1.x", "invalid number at line 1 column 3"},
      {"1e+x", "invalid number at line 1 column 4"},
      {"-a", "invalid number at line 1 column 2"},
      {"+1", "expected a value at line 1 column 1"},
      {".5", "expected a value at line 1 column 1"},
      {"NaN", "expected a value at line 1 column 1"},
      {"-Infinity", "invalid number at line 1 column 2"},
      {"1e400", "number out of range at line 1 column 1"},
      {"[\n  -1e400]", "number out of range at line 2 column 3"},
      {"trux", "expected a value at line 1 column 1"},
      {"nul", "unexpected end of the text at line 1 column 4"},
      {R"("a\qb")", "invalid escape at line 1 column 3"},
      {R"("\u12G4")", "invalid \\u escape at line 1 column 2"},
      {R"("\ud83c")", "lone surrogate in a \\u escape at line 1 column 2"},
      {R"("\ud83cx")", "lone surrogate in a \\u escape at line 1 column 2"},
      {R"("\ud83c\n")", "lone surrogate in a \\u escape at line 1 column 2"},
      {R"("\ud83c\u0041")", "lone surrogate in a \\u escape at line 1 column 2"},
      {R"("x\udfb9")", "lone surrogate in a \\u escape at line 1 column 3"},
      {"\"a\tb\"", "unescaped control character in a string at line 1 column 3"},
      {"\"a\0b\""sv, "unescaped control character in a string at line 1 column 3"},
      {"\"\xff\"", "invalid UTF-8 at line 1 column 2"},
      {"\"é\xc3\x28\"", "invalid UTF-8 at line 1 column 3"},
      {"\"\xed\xa0\x80\"", "invalid UTF-8 at line 1 column 2"},   // an encoded surrogate
      {"\"\xc0\xaf\"", "invalid UTF-8 at line 1 column 2"},       // overlong
      {"\xef\xbb\xbf{}", "expected a value at line 1 column 1"},  // a byte order mark is no JSON
      {"[1] \x80", "trailing characters at line 1 column 5"},
      {R"({"a":1,"a":2})", "duplicate field `a` at line 1 column 8"},
      {"{\n  \"x\": [{\"b\": {\"d\": 1, \"d\": 2}}]\n}", "duplicate field `d` at line 2 column 24"},
      {R"({"a":{"a":1},"b":[],"a":2})", "duplicate field `a` at line 1 column 21"},
  };
  for (const auto& c : cases) {
    // PrintToString shows control and invalid bytes as escapes, which keeps a failure message
    // readable.
    EXPECT_EQ(refusal(c.text), c.message) << testing::PrintToString(std::string(c.text));
    expect_parsers_agree(c.text);
  }
}

// Every proper prefix of a document is refused as cut at the place where it ends, wherever the cut
// falls: inside a key, an escape, a surrogate pair, a UTF-8 sequence, a number or a literal.
TEST(JsonParse, TruncatedDocuments) {
  // The outermost value is an object, so it is complete only at its last byte. With a bare number,
  // a shorter cut could be a valid document of its own.
  const std::string doc =
      "{\n  \"name\": \"Café \\u00e9\\ud83c\\udfb9 🎹\",\n  \"n\": [-12.5e+3, 0, true, false, null],\n"
      "  \"o\": {\"k\": [{}, []]}\n}";
  ASSERT_TRUE(json::parse(doc));
  // The loop starts at one byte because an empty text has its own message.
  for (std::size_t n = 1; n < doc.size(); ++n) {
    std::string_view prefix(doc.data(), n);
    auto parsed = json::parse(prefix);
    ASSERT_FALSE(parsed) << prefix;
    EXPECT_EQ(parsed.error().what, "unexpected end of the text") << prefix;
    // The end lies on the line after as many newlines as the prefix contains; a prefix ending in a
    // newline is reported on the following, empty line.
    EXPECT_EQ(parsed.error().at.line, 1u + std::count(prefix.begin(), prefix.end(), '\n')) << prefix;
    expect_parsers_agree(prefix);
  }
}

TEST(JsonParse, NestingIsBounded) {
  // A million levels would exhaust the call stack of a parser that recursed without a limit. The
  // refusal has to come at the first bracket past the limit, whether or not the brackets are
  // closed later.
  const std::size_t deep = 1'000'000;
  EXPECT_EQ(refusal(std::string(deep, '[')), "nesting deeper than 128 levels at line 1 column 129");
  EXPECT_EQ(refusal(std::string(deep, '[') + std::string(deep, ']')),
            "nesting deeper than 128 levels at line 1 column 129");
  std::string objects;
  for (std::size_t i = 0; i < deep; ++i) objects += "{\"a\":";
  // Each level takes the five characters {"a": so the 129th brace stands at column 128 * 5 + 1 =
  // 641.
  EXPECT_EQ(refusal(objects), "nesting deeper than 128 levels at line 1 column 641");
  auto document = json::parse_document(objects);
  ASSERT_FALSE(document);
  EXPECT_EQ(document.error().at.column, 641u);

  // The limit itself is allowed; a caller may set another one.
  EXPECT_EQ(refusal(std::string(128, '[') + std::string(128, ']')), "accepted");
  json::Options shallow;
  // With a limit of 2, the object and the array in it use up both levels, and the inner bracket at
  // column 7 would be the third.
  shallow.max_depth = 2;
  EXPECT_EQ(refusal(R"({"a":[1]})", shallow), "accepted");
  EXPECT_EQ(refusal(R"({"a":[[1]]})", shallow), "nesting deeper than 2 levels at line 1 column 7");
}

TEST(JsonParse, HugeNumbersAndStrings) {
  const std::size_t n = 1'000'000;
  // These values exceed the largest double, about 1.8e308, whether through a million digits or
  // through an exponent that itself fits no integer type. They must be reported as out of range
  // without the exponent wrapping round.
  EXPECT_EQ(refusal("1" + std::string(n, '0')), "number out of range at line 1 column 1");
  EXPECT_EQ(refusal("-" + std::string(n, '9') + ".5"), "number out of range at line 1 column 1");
  EXPECT_EQ(refusal("1e" + std::string(n, '9')), "number out of range at line 1 column 1");
  // Long digit strings are read exactly, not cut: these are all 1.0.
  for (const auto& text :
       {"1" + std::string(n, '0') + "e-" + std::to_string(n),
        "0." + std::string(n, '0') + "1e" + std::to_string(n + 1), "1." + std::string(n, '0') + "e0"}) {
    // With n = 2 in place of a million the three texts would be 100e-2, 0.001e3 and 1.00e0. Digits
    // and exponent cancel, so neither may be judged out of range on its own.
    auto parsed = json::parse(text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->get<double>(), 1.0);
  }
  // Values too small for a double are accepted as zero, unlike those too large, even when the
  // negative exponent is a million digits long.
  EXPECT_EQ(json::parse("0." + std::string(n, '0') + "1")->get<double>(), 0.0);
  EXPECT_EQ(json::parse("1e-" + std::string(n, '9'))->get<double>(), 0.0);

  std::string big(10'000'000, 'x');
  big[123] = '\n';  // escaped below
  auto parsed = json::parse(json::write_compact(Value(big)));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->get_ref<const std::string&>(), big);
}

// Random texts, pure noise and broken JSON alike: the parser answers a value or a message that
// points inside the text, never crashes, and whatever it accepts survives writing and reading back.
TEST(JsonParse, RandomInput) {
  // A fixed seed makes the run repeatable, so a failing text turns up again with the same standard
  // library.
  std::mt19937 rng(20240611);
  // Many pieces are deliberately incomplete, such as half an escape, a misspelt literal or a lone
  // UTF-8 byte, so that joining them forms tokens across piece borders.
  const std::string_view pieces[] = {"{",    "}",    "[",    "]",       ",",     ":",  "\"k\"", "\"",
                                     "\\",   "\\u",  "d83c", "\\udfb9", "0",     "-",  "1.5",   "e",
                                     "E+",   "9",    "true", "null",    "fals",  " ",  "\n",    "é",
                                     "\xff", "\xc3", "\x80", "\"a\":1", "[1,2]", "{}", "\t"};
  const std::string valid = R"({"a":[1,-2.5e3,{"b":null,"c":"\u00e9x"}],"d":true,"e":""})";
  int accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    switch (round % 3) {
      case 0:  // shuffled JSON tokens
        for (int k = std::uniform_int_distribution<int>(0, 30)(rng); k > 0; --k)
          text += pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(rng)];
        break;
      case 1:  // bytes
        for (int k = std::uniform_int_distribution<int>(0, 40)(rng); k > 0; --k)
          text += static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
        break;
      default: {  // a valid document with a few bytes changed, removed or added
        text = valid;
        // At most three bytes are removed from a much longer document, so the text is never empty
        // and size() - 1 cannot wrap.
        for (int k = std::uniform_int_distribution<int>(1, 3)(rng); k > 0; --k) {
          std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size() - 1)(rng);
          char byte = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
          switch (std::uniform_int_distribution<int>(0, 2)(rng)) {
            case 0: text[at] = byte; break;
            case 1: text.erase(at, 1); break;
            default: text.insert(at, 1, byte);
          }
        }
      }
    }
    auto parsed = json::parse(text);
    if (parsed) {
      ++accepted;
      // The second parse must give an equal value and the second writing the same bytes, so
      // writing is stable after one pass.
      std::string written = json::write_compact(*parsed);
      auto again = json::parse(written);
      ASSERT_TRUE(again) << testing::PrintToString(text);
      EXPECT_EQ(*again, *parsed) << testing::PrintToString(text);
      EXPECT_EQ(json::write_compact(*again), written);
    } else {
      const auto& at = parsed.error().at;
      auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
      EXPECT_GE(at.line, 1u);
      EXPECT_LE(at.line, lines + 1) << testing::PrintToString(text);
      EXPECT_GE(at.column, 1u);
      // An error at the end of the text is placed one past its last character, hence size() + 1.
      // Columns count characters, never more than the bytes, so the byte size is a valid upper
      // bound.
      EXPECT_LE(at.column, text.size() + 1) << testing::PrintToString(text);
    }
    // Random text also goes through the document parser and the checking-only parse, which must
    // reach the same verdict and message.
    expect_parsers_agree(text);
  }
  EXPECT_GT(accepted, 200);  // both ways through the checks are taken
}

TEST(JsonParse, KeepingLaterDuplicates) {
  json::Options options;
  options.duplicates = json::Duplicates::keep_last;
  const std::string text =
      "{\"files\": {\"main\": \"a.wav\", \"room\": \"r.wav\",\n \"main\": \"b.wav\", \"main\": 3},\n"
      " \"x\": 1}";
  auto plain = json::parse(text, options);
  ASSERT_TRUE(plain);
  // "main" takes its last value, 3, but stays in the place of its first appearance, ahead of
  // "room".
  EXPECT_EQ(json::write_compact(*plain), R"({"files":{"main":3,"room":"r.wav"},"x":1})");

  auto document = json::parse_document(text, options);
  ASSERT_TRUE(document);
  json::Node root = document->node();
  // Repeats are recorded on the object that contains them, so the root, whose own keys are unique,
  // has none even though "files" does.
  EXPECT_EQ(root.duplicate(), nullptr);
  json::Node files = *root.find("files");
  ASSERT_NE(files.duplicate(), nullptr);
  EXPECT_EQ(json::duplicate_field(*files.duplicate()).message(), "duplicate field `main` at line 2 column 2");
  // The kept value carries the position of the value that won.
  EXPECT_EQ(files.find("main")->at(), (json::Position{2, 27}));
  EXPECT_EQ(files.find("room")->at(), (json::Position{1, 37}));
}

// A filter keeps the values a reader wants; the others are checked but absent, and keys given
// twice are found among them too.
TEST(JsonParse, FilteredValues) {
  std::vector<std::string> asked;
  json::Options options;
  // Turns each path into text, a key as "/key" and an array item as "[]", so the first item of y
  // reads "/a/y[]". Every question is logged before it is answered, which makes the order of the
  // calls testable; the root is never asked about.
  options.keep = [&](std::span<const json::Step> path) {
    std::string p;
    for (const auto& step : path) p += step.item ? "[]" : "/" + std::string(step.key);
    asked.push_back(p);
    return p == "/a" || p == "/a/x" || p == "/b" || p == "/b[]" || p == "/a/y";
  };
  const std::string text =
      R"({"a":{"x":1,"z":{"deep":[1,2]},"y":[true]},"b":[1,[2]],"c":"dropped","c2":{"k":1}})";
  auto document = json::parse_document(text, options);
  ASSERT_TRUE(document) << document.error().message();
  // "y" and the inner list of "b" are kept while their items are not, so they remain as empty
  // arrays. Keeping a container does not keep what is in it.
  EXPECT_EQ(json::write_compact(document->root), R"({"a":{"x":1,"y":[]},"b":[1,[]]})");
  // Nothing is asked about inside what is not kept.
  EXPECT_EQ(asked, (std::vector<std::string>{"/a", "/a/x", "/a/z", "/a/y", "/a/y[]", "/b", "/b[]", "/b[]",
                                             "/b[][]", "/c", "/c2"}));
  // Positions of kept values stay right.
  EXPECT_EQ(document->node().find("b")->at(), (json::Position{1, 48}));

  const std::string refused[] = {
      R"({"a":1,"c":{"k":1,"k":2}})",  // a key given twice inside a dropped value
      R"({"a":1,"c":[1,2,]})",         // broken syntax inside a dropped value
      R"({"a":1,"c":"\x"})",           // a bad escape inside a dropped string
      R"({"a":1,"c":1e999})",          // a number out of range
      R"({"c":1,"a":2,"c":3})",        // a dropped key given twice
  };
  for (const auto& t : refused) {
    // Rules out a vacuous pass: if both parses accepted the text, the comparison on the next line
    // would hold as well.
    EXPECT_NE(refusal(t), "accepted") << t;
    EXPECT_EQ(refusal(t, options), refusal(t)) << t;
  }
  // Keeping later values: the one kept wins in the earlier place.
  options.duplicates = json::Duplicates::keep_last;
  // The filter is still set, so "c" and the new "q" are dropped while the second "a" replaces the
  // first.
  auto later = json::parse(R"({"a":{"x":1},"c":0,"a":{"x":2,"q":3}})", options);
  ASSERT_TRUE(later);
  EXPECT_EQ(json::write_compact(*later), R"({"a":{"x":2}})");
}

TEST(JsonParse, CountedPlacesAndKeptValuesAreBoundedWhileParsing) {
  // One counter shared by every "rr" list, one for the root list; records by key or by place.
  json::Count rrs{3, "more than 3 round robins"};
  json::Count items{2, "more than 2 items"};
  json::Options options;
  // Returns the counter that an array's items are charged to, or null for no limit. The empty path
  // is the root list. Any list under the key "rr" and the second item of any list directly inside
  // the root share one counter, so their items add up.
  options.counts = [&](std::span<const json::Step> path) -> json::Count* {
    if (path.empty()) return &items;
    const json::Step& last = path.back();
    return last.key == "rr" || (last.item && last.index == 1 && path.size() == 2) ? &rrs : nullptr;
  };
  // Parsing uses up the counters' left fields, so both are set again before each text.
  auto refused_with = [&](std::string_view text, size_t left_rrs, size_t left_items) {
    rrs.left = left_rrs;
    items.left = left_items;
    return refusal(text, options);
  };
  EXPECT_EQ(refused_with(R"([{"rr":[1,2]},{"rr":[3]}])", 3, 2), "accepted");
  // The root's two items are charged to the other counter; the lists of two and one use up all
  // three here.
  EXPECT_EQ(rrs.left, 0u);
  // The fourth across the lists, placed at the bracket of the list that passed the limit.
  EXPECT_EQ(refused_with(R"([{"rr":[1,2]},{"rr":[3,4]}])", 3, 2), "more than 3 round robins at line 1 column 21");
  EXPECT_EQ(refused_with(R"([{"rr":[]},[0,[1,2,3,4]]])", 3, 2), "more than 3 round robins at line 1 column 15");
  EXPECT_EQ(refused_with(R"([1,2,3])", 3, 2), "more than 2 items at line 1 column 1");
  // Items not kept are not counted.
  options.keep = [](std::span<const json::Step> path) { return path.size() != 2; };
  // The "rr" list has a path of two steps, index 0 and then the key, so the filter drops it and
  // its five items use nothing of the limit of three.
  EXPECT_EQ(refused_with(R"([{"rr":[1,2,3,4,5]}])", 3, 2), "accepted");
  options.keep = nullptr;

  // A bound on everything kept: a million values are refused at the value past the bound.
  json::Options bounded;
  // The bound covers the whole tree, the root included, unlike the counters, which are tied to
  // chosen lists.
  bounded.max_values = 1000;
  std::string many = "[0";
  for (int i = 0; i < 1000000; ++i) many += ",0";
  many += "]";
  // The k-th zero stands at column 2k. The list itself is the first value and 999 zeros fill the
  // bound, so the 1000th zero, at column 2000, is one too many.
  EXPECT_EQ(refusal(many, bounded), "more than 1000 values at line 1 column 2000");
  std::string at_bound = "[0";  // the list and 999 items
  for (int i = 1; i < 999; ++i) at_bound += ",0";
  EXPECT_EQ(refusal(at_bound + "]", bounded), "accepted");
}

TEST(JsonDocument, PositionsOfValues) {
  const std::string text =
      "{\n"
      "  \"name\": \"Kit\",\n"
      "  \"pads\": [\n"
      "    {\"note\": 36, \"name\": \"Kick\"},\n"
      "    {\"note\": \"x\"}\n"
      "  ],\n"
      "  \"é\": null\n"
      "}";
  auto document = json::parse_document(text);
  ASSERT_TRUE(document);
  json::Node root = document->node();
  EXPECT_EQ(root.at(), (json::Position{1, 1}));
  // For an array or object, end() is the position of the closing bracket itself, not one past it.
  EXPECT_EQ(root.end(), (json::Position{8, 1}));
  ASSERT_EQ(root.size(), 3u);
  EXPECT_EQ(root.key(2), "é");
  // The key "é" takes two bytes but one column, which puts null at column 8; counting bytes would
  // give 9.
  EXPECT_EQ(root.item(2).at(), (json::Position{7, 8}));
  json::Node pads = root.item(1);
  EXPECT_EQ(pads.at(), (json::Position{3, 11}));
  EXPECT_EQ(pads.end(), (json::Position{6, 3}));
  EXPECT_EQ(pads.item(0).find("name")->at(), (json::Position{4, 26}));
  EXPECT_EQ(pads.item(1).find("note")->at(), (json::Position{5, 14}));
  EXPECT_EQ(pads.item(1).end(), (json::Position{5, 17}));
  EXPECT_FALSE(root.find("missing"));
  // Looking up a key in an array gives an empty result, the same as a missing key in an object.
  EXPECT_FALSE(pads.find("note"));
  // size() counts members, so a string has none whatever its length.
  EXPECT_EQ(root.find("name")->size(), 0u);
}

TEST(JsonRead, TypedValuesAndMessages) {
  // Thirty two-byte characters make 60 bytes, long enough for the message to shorten the quoted
  // string.
  std::string long_text;
  for (int i = 0; i < 30; ++i) long_text += "é";
  const std::string text =
      "{\"s\": \"x\", \"i\": 300, \"neg\": -1, \"f\": 2.0, \"big\": 18446744073709551615,\n"
      " \"b\": true, \"nul\": null, \"a\": [1, 2, 3],\n"
      " \"long\": \"" +
      long_text + "\"}";
  auto document = json::parse_document(text);
  ASSERT_TRUE(document);
  json::Node root = document->node();
  // Dereferences the lookup unchecked, so it may only be given keys that are in the text above.
  auto at = [&](std::string_view key) { return *root.find(key); };

  EXPECT_EQ(*json::string_of(at("s")), "x");
  EXPECT_EQ(*json::integer_of<int>(at("i")), 300);
  EXPECT_EQ(*json::integer_of<std::int8_t>(at("neg")), -1);
  EXPECT_EQ(*json::integer_of<std::uint64_t>(at("big")), 18446744073709551615u);
  // 2^64 - 1 has no exact double and rounds up to 2^64, so reading it as a number loses precision
  // where reading it as uint64_t does not.
  EXPECT_EQ(*json::number_of(at("big")), 18446744073709551616.0);
  EXPECT_EQ(*json::number_of(at("i")), 300.0);
  EXPECT_EQ(*json::bool_of(at("b")), true);
  EXPECT_EQ(json::field(root, "a")->size(), 3u);

  std::string cut_text;
  for (int i = 0; i < 20; ++i) cut_text += "é";  // 40 bytes of whole characters
  struct Case {
    json::Error error;
    std::string message;
  };
  // A value of the wrong kind is an "invalid type", a right kind outside the range an "invalid
  // value". The number 2.0 counts as the wrong kind for an integer, whole or not. Most errors
  // point at the start of the value; a missing field and a wrong length point at the closing
  // bracket, where the absent part would have been: column 42 for the root and 39 for the list.
  const Case cases[] = {
      {json::string_of(at("i")).error(),
       "invalid type: integer `300`, expected a string at line 1 column 17"},
      {json::integer_of<std::uint8_t>(at("i")).error(),
       "invalid value: integer `300`, expected an integer from 0 to 255 at line 1 column 17"},
      {json::integer_of<std::uint8_t>(at("neg")).error(),
       "invalid value: integer `-1`, expected an integer from 0 to 255 at line 1 column 29"},
      {json::integer_of<std::uint8_t>(at("f")).error(),
       "invalid type: floating point `2.0`, expected an integer from 0 to 255 at line 1 column 38"},
      {json::integer_of<std::int64_t>(at("big")).error(),
       "invalid value: integer `18446744073709551615`, expected an integer from -9223372036854775808 to "
       "9223372036854775807 at line 1 column 50"},
      {json::number_of(at("s")).error(), "invalid type: string \"x\", expected a number at line 1 column 7"},
      {json::bool_of(at("nul")).error(), "invalid type: null, expected a boolean at line 2 column 20"},
      {json::number_of(at("a")).error(), "invalid type: array, expected a number at line 2 column 31"},
      {json::number_of(at("long")).error(),
       "invalid type: string \"" + cut_text + "...\", expected a number at line 3 column 10"},
      {json::type_error(root, "struct Manifest"),
       "invalid type: object, expected struct Manifest at line 1 column 1"},
      {json::field(root, "note").error(), "missing field `note` at line 3 column 42"},
      {json::invalid_length(at("a"), "struct PadDef with 6 elements"),
       "invalid length 3, expected struct PadDef with 6 elements at line 2 column 39"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.message(), c.message);
}

TEST(JsonWrite, Numbers) {
  struct Case {
    double value;
    std::string_view text;
  };
  // A double is written with a point or an exponent, which is what lets it come back as a double
  // and not an integer. 9007199254740993 lies between two doubles, so the literal is already
  // rounded to ...992 before the writer sees it.
  const Case cases[] = {
      {0.1, "0.1"},
      {1e300, "1e300"},
      {-0.0, "-0.0"},
      {0.0, "0.0"},
      {5e-324, "5e-324"},
      {1.0, "1.0"},
      {120.0, "120.0"},
      {-2.5, "-2.5"},
      {123456.789, "123456.789"},
      {1e15, "1000000000000000.0"},
      {9007199254740993.0, "9007199254740992.0"},
      {1e16, "1e16"},  // the exponent begins at 1e16 ...
      {123456789012345678.0, "1.2345678901234568e17"},
      {1e21, "1e21"},
      {1e-5, "0.00001"},  // ... and below 1e-5
      {0.000123, "0.000123"},
      {9.5e-6, "9.5e-6"},
      {1.5e-7, "1.5e-7"},
      {-1e-7, "-1e-7"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {std::numeric_limits<double>::min(), "2.2250738585072014e-308"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json::write_compact(Value(c.value)), c.text) << c.value;
    auto back = json::parse(c.text);
    ASSERT_TRUE(back && back->is_number_float()) << c.text;
    // Bits are compared because == would take -0.0 and 0.0 for the same number.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(back->get<double>()), std::bit_cast<std::uint64_t>(c.value))
        << c.text;
  }

  // Integers stay integers, at the full 64-bit range.
  const Value integers =
      Value::array({Value(std::uint64_t{123456789012345678}), Value(std::numeric_limits<std::int64_t>::min()),
                    Value(std::numeric_limits<std::uint64_t>::max()), Value(0), Value(-7)});
  const std::string text = "[123456789012345678,-9223372036854775808,18446744073709551615,0,-7]";
  EXPECT_EQ(json::write_compact(integers), text);
  EXPECT_EQ(*json::parse(text), integers);
  // This integer is above 2^53, so a detour through double would change its last digits.
  EXPECT_EQ(json::parse(text)->at(0).get<std::uint64_t>(), 123456789012345678u);

  // JSON has no infinities or NaN: they are written as null, so the writer never fails.
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(json::write_compact(Value::array({1.0, std::nan(""), inf, -inf})), "[1.0,null,null,null]");
}

// The fewest significant digits that read back as the value, found by trying every precision.
int shortest_digits(double x) {
  char buf[64];
  // %e prints one digit before the point, so p significant digits need a precision of p - 1.
  // Seventeen are enough to identify any finite double.
  for (int p = 1; p <= 17; ++p) {
    std::snprintf(buf, sizeof buf, "%.*e", p - 1, x);
    if (std::strtod(buf, nullptr) == x) return p;
  }
  return 17;
}

// The overload for float needs at most nine digits. It reads back with strtof, because a text has
// only to hit the nearest float: one digit is enough for 0.1f, while the same value as a double
// needs many more.
int shortest_digits(float x) {
  char buf[64];
  for (int p = 1; p <= 9; ++p) {
    std::snprintf(buf, sizeof buf, "%.*e", p - 1, static_cast<double>(x));
    if (std::strtof(buf, nullptr) == x) return p;
  }
  return 9;
}

// Significant digits of a written number: its mantissa without sign, point and outer zeros.
int written_digits(std::string_view text) {
  std::string digits;
  for (char c : text.substr(0, text.find('e')))
    if (c >= '0' && c <= '9') digits += c;
  // Zeros at either end only place the point. "1000.0" leaves 10000 and counts as 1 digit;
  // "0.000123" leaves 0000123 and counts as 3.
  std::size_t first = digits.find_first_not_of('0'), last = digits.find_last_not_of('0');
  // A number made up of zeros has no digit to find and counts as one, as it does in
  // shortest_digits.
  return first == std::string::npos ? 1 : static_cast<int>(last - first + 1);
}

TEST(JsonWrite, ShortestRoundTripOfRandomDoubles) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 50000; ++i) {
    // Random bits spread the values over all exponents, where a uniform range would yield hardly
    // any tiny numbers. Infinities and NaN come up too and are skipped, as they have no number
    // text.
    double x = std::bit_cast<double>(rng());
    if (!std::isfinite(x)) continue;
    std::string text = json::number_text(x);
    double back = 0;
    ASSERT_EQ(std::from_chars(text.data(), text.data() + text.size(), back).ec, std::errc()) << text;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(x)) << text;
    // Reading back exactly would also hold for a text with too many digits, so the length is
    // compared with the brute-force minimum.
    EXPECT_EQ(written_digits(text), shortest_digits(x)) << text;
    bool exponent = text.find('e') != std::string::npos;
    // The exponent form is used from 1e16 upwards and below 1e-5, with both borders as tested
    // here: 1e16 has an exponent and 1e-5 has none.
    EXPECT_EQ(exponent, std::abs(x) >= 1e16 || std::abs(x) < 1e-5) << text;
    if (!exponent) {
      EXPECT_NE(text.find('.'), std::string::npos) << text;
    }
  }
}

TEST(JsonWrite, Float32Values) {
  // Widening 0.1f directly would give a double that prints as 0.10000000149011612. from_float32
  // instead returns a double whose shortest text is that of the float.
  EXPECT_EQ(json::write_compact(Value(json::from_float32(0.1f))), "0.1");
  EXPECT_EQ(json::write_compact(Value(json::from_float32(-3.0f))), "-3.0");
  EXPECT_EQ(json::write_compact(Value(json::from_float32(1e-7f))), "1e-7");
  EXPECT_EQ(json::write_compact(Value(json::from_float32(std::numeric_limits<float>::max()))),
            "3.4028235e38");
  EXPECT_EQ(json::write_compact(Value(json::from_float32(-0.0f))), "-0.0");
  EXPECT_TRUE(std::isnan(json::from_float32(std::nanf(""))));

  std::mt19937 rng(11);
  for (int i = 0; i < 50000; ++i) {
    float x = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
    if (!std::isfinite(x)) continue;
    std::string text = json::number_text(json::from_float32(x));
    double back = 0;
    std::from_chars(text.data(), text.data() + text.size(), back);
    // The text is read as a double and then narrowed, the way a reader storing floats would use
    // it, and must give back the original bits.
    ASSERT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(back)), std::bit_cast<std::uint32_t>(x))
        << text;
    // x is a float here, so the overload that tries at most nine digits sets the expected length.
    EXPECT_EQ(written_digits(text), shortest_digits(x)) << text;
  }
}

// Broken bytes are replaced one for one: the three bytes of an encoded surrogate give three
// U+FFFD, and a sequence cut at the end gives one. The literals are split after such bytes because
// a hex escape in C++ takes in every hex digit that follows, so "\xffb" would not be a byte and a
// letter.
TEST(JsonWrite, Strings) {
  EXPECT_EQ(json::write_compact(Value("a\"b\\c\n\r\t\b\f\x01\x1f/\x7f é🎹")),
            "\"a\\\"b\\\\c\\n\\r\\t\\b\\f\\u0001\\u001f/\x7f é🎹\"");
  // Bytes that are not UTF-8 become U+FFFD, so that the written text is always valid.
  EXPECT_EQ(json::write_compact(Value("a\xff"
                                      "b\xed\xa0\x80"
                                      "c\xc3")),
            "\"a\xef\xbf\xbd"
            "b\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
            "c\xef\xbf\xbd\"");
  Value object = Value::object();
  // Keys go through the same escaping as string values.
  object["k\"\n"] = 1;
  EXPECT_EQ(json::write_compact(object), "{\"k\\\"\\n\":1}");
}

TEST(JsonWrite, PrettyAndCompactForms) {
  // Members are written in the order they are added here, which both expected texts rely on.
  Value v = Value::object();
  v["name"] = "x";
  v["tags"] = Value::array();
  v["mix"] = Value::object();
  v["vel"] = Value::array({1, 127});
  Value pad = Value::object();
  pad["note"] = 36;
  pad["gain"] = -3.0;
  v["pads"] = Value::array({pad});
  v["state"] = nullptr;
  // Empty containers stay on one line, every other member or item gets its own line with two
  // spaces per level, and no newline follows the last bracket.
  const std::string pretty =
      "{\n"
      "  \"name\": \"x\",\n"
      "  \"tags\": [],\n"
      "  \"mix\": {},\n"
      "  \"vel\": [\n"
      "    1,\n"
      "    127\n"
      "  ],\n"
      "  \"pads\": [\n"
      "    {\n"
      "      \"note\": 36,\n"
      "      \"gain\": -3.0\n"
      "    }\n"
      "  ],\n"
      "  \"state\": null\n"
      "}";
  const std::string compact =
      R"({"name":"x","tags":[],"mix":{},"vel":[1,127],"pads":[{"note":36,"gain":-3.0}],"state":null})";
  EXPECT_EQ(json::write_pretty(v), pretty);
  EXPECT_EQ(json::write_compact(v), compact);
  // The layouts differ only in whitespace, so both must read back as the same value, with 36 still
  // an integer and -3.0 still a double.
  EXPECT_EQ(*json::parse(pretty), v);
  EXPECT_EQ(*json::parse(compact), v);
  EXPECT_EQ(json::write_pretty(Value(1.0)), "1.0");
  EXPECT_EQ(json::write_pretty(Value::array()), "[]");
}

}  // namespace
