// The wavetable synthesizer's state text and JSON patches: reading and writing the state, routes
// written by name, presets picked by name and category, and patches applied whole or not at all.
#include <gtest/gtest.h>

#include <string>

#include "dsp/ulvo/patch.h"
#include "dsp/ulvo/vocabulary.h"
#include "json/value.h"

namespace {

using namespace plenvor::dsp;
using namespace plenvor::dsp::ulvo;
using plenvor::json::Value;

// A filled user table whose fields, apart from the name, are fixed, so two tables are equal
// exactly when their names are.
recipes::UserTable table(std::string name) { return {std::move(name), "about", 2, 3, "AAAAAA=="}; }

// The text encode has to write for table("t"), with its keys in this order and no spaces. The
// values repeat those in table(), so change both together.
constexpr const char* TABLE_JSON = R"({"name":"t","about":"about","frames":2,"harm":3,"data":"AAAAAA=="})";

// Reads one parameter by name. The name must be in the vocabulary, because the answer of index is
// dereferenced without a check.
double at(const ParamMap& params, std::string_view name) { return value(params, *index(name)); }

// Nothing to keep means no text at all, and slots that are present but empty count as nothing. A
// null holds the place of an empty slot, so a table in the second slot is still second when read
// back.
TEST(UlvoState, EncodesOnlyWhatThereIsToKeep) {
  EXPECT_EQ(patch::State::encode({}), std::nullopt);
  EXPECT_EQ(patch::State::encode({std::nullopt, {std::nullopt, std::nullopt}}), std::nullopt);
  EXPECT_EQ(patch::State::encode({"Reese", {}}), R"({"preset":"Reese","user":[]})");
  EXPECT_EQ(patch::State::encode({std::nullopt, {std::nullopt, table("t")}}),
            std::string(R"({"preset":null,"user":[null,)") + TABLE_JSON + "]}");
}

// Text that can't be read as a state gives the default state, not an error: broken JSON, a
// repeated key, a field of the wrong type or a pair with one element. Unknown keys are passed
// over, and the order of the keys doesn't matter.
TEST(UlvoState, ReadsTheObjectOrThePairAndFallsBackToTheDefault) {
  // The table sits in the second slot, so both the hand-written pair and encode's own text must
  // bring back its position as well as its content.
  const patch::State with_table{"Pad", {std::nullopt, table("t")}};
  const std::pair<std::optional<std::string>, patch::State> cases[] = {
      {std::nullopt, {}},
      {"nonsense", {}},
      {"[null, []]", {}},
      {R"({"preset": "A", "preset": "B"})", {}},
      {R"({"preset": 3})", {}},
      {R"({"user": [{"name": 1}]})", {}},
      {R"([null])", {}},
      {R"({"preset": "A", "extra": [1, 2]})", {"A", {}}},
      {R"({"user": [], "preset": "A"})", {"A", {}}},
      {std::string(R"(["Pad", [null, )") + TABLE_JSON + "]]", with_table},
      {*patch::State::encode(with_table), with_table},
  };
  for (const auto& [text, state] : cases) EXPECT_EQ(patch::State::parse(text), state) << text.value_or("(none)");
}

// Slots are read by position: the empty second one stays empty and "c" stays third instead of
// moving up. Having no state text gives empty slots as well.
TEST(UlvoState, UserTablesAreExactlyThreeSlots) {
  const patch::State five{std::nullopt, {table("a"), std::nullopt, table("c"), table("d"), table("e")}};
  const auto slots = patch::user_tables(patch::State::encode(five));
  EXPECT_EQ(slots[0], table("a"));
  EXPECT_EQ(slots[1], std::nullopt);
  EXPECT_EQ(slots[2], table("c"));
  for (const auto& slot : patch::user_tables(std::nullopt)) EXPECT_EQ(slot, std::nullopt);
}

// set_mod answers with the number of the slot it touched, counted from 1. A route is known by its
// source and destination, so the later calls for lfo1 to cutoff rewrite slot 1 instead of taking a
// second one.
TEST(UlvoRoutes, WrittenRewrittenAndRemovedByName) {
  ParamMap params;
  EXPECT_EQ(*patch::set_mod(params, "lfo1", "cutoff", std::nullopt, 0.5), 1u);
  EXPECT_EQ(params, (ParamMap{{"mod1_amt", 0.5}, {"mod1_dst", 33}, {"mod1_src", 5}}));
  // An amount that is finite but out of range is clamped, so 1.7 is stored as 1, while the
  // infinite and NaN amounts below are refused.
  EXPECT_EQ(*patch::set_mod(params, "lfo1", "cutoff", "modwheel", 1.7), 1u);
  EXPECT_EQ(at(params, "mod1_amt"), 1.0);
  EXPECT_EQ(at(params, "mod1_via"), 12.0);
  EXPECT_EQ(*patch::set_mod(params, "lfo1", "cutoff", std::nullopt, -0.25), 1u);
  EXPECT_EQ(at(params, "mod1_via"), 12.0) << "a route keeps its via when none is given";
  // Amount 0 removes the route and reports the slot it stood in. The via entry has to go with it,
  // or the map would not be empty.
  EXPECT_EQ(*patch::set_mod(params, "lfo1", "cutoff", std::nullopt, 0.0), 1u);
  EXPECT_TRUE(params.empty());
  // Removing a route that isn't there is no error; slot number 0 says that nothing was touched.
  EXPECT_EQ(*patch::set_mod(params, "lfo1", "cutoff", std::nullopt, 0.0), 0u);

  const std::tuple<const char*, const char*, double, std::string> failures[] = {
      {"none", "cutoff", 0.5, "a modulation needs a source and a destination"},
      {"lfo1", "none", 0.5, "a modulation needs a source and a destination"},
      {"lfo1", "cutoff", std::nan(""), "amount must be a number between -1 and 1"},
      {"lfo1", "cutoff", HUGE_VAL, "amount must be a number between -1 and 1"},
  };
  for (const auto& [from, to, amount, message] : failures) {
    auto r = patch::set_mod(params, from, to, std::nullopt, amount);
    ASSERT_FALSE(r) << from << " " << to;
    EXPECT_EQ(r.error().message, message);
  }
  // An unknown source is refused too, and the check after it covers the whole run of failures:
  // none of them may leave a half-written slot.
  EXPECT_FALSE(patch::set_mod(params, "lfo9", "cutoff", std::nullopt, 0.5));
  EXPECT_TRUE(params.empty());
}

TEST(UlvoRoutes, AllThirtyTwoSlotsInUse) {
  ParamMap params;
  // Each pass keeps the source and takes another destination, which makes it a new route. They
  // fill the slots from the first upwards, so destination i lands in slot i + 1.
  for (size_t i = 0; i < MOD_SLOTS; ++i)
    ASSERT_EQ(*patch::set_mod(params, "lfo2", ULVO_PARAMS[dests()[i]].name, std::nullopt, 0.1), i + 1);
  // Entry 40 lies beyond the 32 destinations used above, so this is a new route that needs a free
  // slot.
  auto full = patch::set_mod(params, "lfo2", ULVO_PARAMS[dests()[40]].name, std::nullopt, 0.1);
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error().message, "all 32 modulation slots are in use; remove one by setting its amount to 0");
  // Destination 7 already has its route in slot 8. Rewriting it needs no free slot, so it must
  // work even when the table is full.
  EXPECT_EQ(*patch::set_mod(params, "lfo2", ULVO_PARAMS[dests()[7]].name, std::nullopt, -0.3), 8u);
  EXPECT_EQ(at(params, "mod8_amt"), -0.3);
  // A removed route frees its slot for the next new one.
  EXPECT_EQ(*patch::set_mod(params, "lfo2", ULVO_PARAMS[dests()[4]].name, std::nullopt, 0.0), 5u);
  EXPECT_EQ(*patch::set_mod(params, "env3", "pitch", std::nullopt, 0.2), 5u);
}

// A category given alone picks a preset from it, whatever the case of its letters. The result has
// two layers: an error, or a pointer that is null when the patch asks for no preset.
TEST(UlvoPresetPick, ByCategoryAndName) {
  EXPECT_EQ((*patch::pick_preset(Value{{"category", "Bass"}}))->name, "Sub Sine");
  EXPECT_EQ((*patch::pick_preset(Value{{"category", "edm"}}))->name, "Club Kick Short");
  EXPECT_EQ((*patch::pick_preset(Value{{"preset", "reese wide"}}))->name, "Reese Wide");
  // Inside a category: the lookup's answer when it lies there, else the category's best words.
  EXPECT_EQ((*patch::pick_preset(Value{{"preset", "reese"}, {"category", "dnb"}}))->name, "Classic Reese");
  // A category that isn't a string, or a patch that isn't an object, counts as asking for nothing,
  // so the answer is a null pointer and not an error.
  EXPECT_EQ(*patch::pick_preset(Value{{"category", 3}}), nullptr);
  EXPECT_EQ(*patch::pick_preset(Value(7)), nullptr);
  // Case is forgiven in a category but spacing is not: "Super Saw" does not stand for supersaw.
  // The message for a missing name depends on whether a category narrowed the search.
  const std::pair<Value, std::string> failures[] = {
      {{{"category", "Super Saw"}},
       "unknown category 'Super Saw'. Categories: bass, lead, supersaw, pluck, keys, pad, strings, brass, bell, "
       "arp, fx, drums, vocal, texture, huge, funk, house, electro, dubstep, dnb, drone, edm, synthwave"},
      {{{"preset", "zebra"}, {"category", "bass"}},
       "no 'bass' preset matches 'zebra' (synth_presets category=bass lists them)"},
      {{{"preset", "zebra"}}, "no preset named 'zebra'. synth_presets lists them by category"},
  };
  for (const auto& [patch_value, message] : failures) {
    auto r = patch::pick_preset(patch_value);
    ASSERT_FALSE(r) << patch_value.dump();
    EXPECT_EQ(r.error().message, message);
  }
}

// apply returns the preset it picked, or null when the patch succeeded without one. A patch that
// isn't an object succeeds too and changes nothing.
TEST(UlvoApply, PresetInitAndParams) {
  const ParamMap start{{"pitch", 3}};
  for (const Value& v : {Value(3), Value("x"), Value::array({1})}) {
    ParamMap params = start;
    EXPECT_EQ(*patch::apply(params, v), nullptr);
    EXPECT_EQ(params, start);
  }
  ParamMap params = start;
  EXPECT_EQ(*patch::apply(params, Value{{"init", true}}), nullptr);
  EXPECT_TRUE(params.empty());
  params = start;
  EXPECT_EQ(*patch::apply(params, Value{{"init", 1}}), nullptr) << "only the value true counts";
  EXPECT_EQ(params, start);
  // The preset's parameters are the whole result: the pitch of 3 from the start must not survive
  // beside them.
  const auto* reese = *patch::apply(params, Value{{"init", true}, {"preset", "Reese"}});
  ASSERT_NE(reese, nullptr);
  EXPECT_EQ(params, reese->params);

  params = start;
  ASSERT_TRUE(patch::apply(params, Value{{"params",
                                          {{"filter1_type", "moog"},
                                           {"osc1_table", 3},
                                           {"lfo1_sync", "1/8"},
                                           {"osc2_on", true},
                                           {"pitch", false},
                                           {"fine", "12.5"}}}}));
  // Choices are stored as their numbers (moog is 7, 1/8 is 10), true as 1 and numeric text as its
  // number. Setting pitch to false leaves no entry, though the start held 3, because a value equal
  // to the default is not kept.
  EXPECT_EQ(params, (ParamMap{{"filter1_type", 7}, {"fine", 12.5}, {"lfo1_sync", 10}, {"osc1_table", 3},
                              {"osc2_on", 1}}));
}

TEST(UlvoApply, FailuresLeaveTheSetAsItWas) {
  // The start holds a plain parameter and a route, so a patch that clears, replaces or picks a
  // preset before it fails has something to lose.
  const ParamMap start{{"pitch", 3}, {"mod1_src", 5}, {"mod1_dst", 33}, {"mod1_amt", 0.5}};
  // Where a mod has several spellings of one key, the first one found decides: "amt" holds text,
  // so the mod is refused although "depth" is a number. The unit "fx_" is reported as '' because
  // its prefix is taken off before the lookup.
  const std::pair<Value, std::string> cases[] = {
      {{{"params", {{"nope", "x"}}}}, "Ulvo has no parameter 'nope'"},
      {{{"params", {{"voices", nullptr}}}}, "voices must be a number or a name"},
      {{{"params", {{"voices", Value::array()}}}}, "voices must be a number or a name"},
      {{{"params", {{"voices", "many"}}}}, "voices needs a number"},
      {{{"params", 3}}, "'params' must be an object of parameter name to number or name"},
      {{{"mods", 3}}, "'mods' must be an array of { from, to, amount, via? }"},
      {{{"mods", {Value::object()}}}, "each mod needs \"from\" (a source such as lfo1, env2, velocity, macro1)"},
      {{{"mods", {{{"src", "lfo1"}}}}}, "each mod needs \"to\" (a parameter name such as filter1_cutoff)"},
      {{{"mods", {{{"src", "lfo1"}, {"dst", "pitch"}, {"amt", "1"}, {"depth", 1}}}}},
       "each mod needs a numeric \"amount\" (-1 to 1; 0 removes it)"},
      {{{"fx_order", "delay"}}, "'fx_order' must be an array of unit names"},
      {{{"fx_order", {1}}}, "fx_order takes unit names"},
      {{{"fx_order", {"delay", "chorusx"}}},
       "unknown effects unit 'chorusx'. Units: dist, filter, chorus, phaser, flanger, eq, comp, delay, reverb, "
       "shimmer, dimension, shifter, resonator, gate, tape, wah, pump"},
      // A preset picked, then a failure: nothing of the preset stays.
      {{{"preset", "Reese"}, {"mods_replace", true}, {"params", {{"nope", "x"}}}}, "Ulvo has no parameter 'nope'"},
      {{{"init", true}, {"fx_order", {"wah", "fx_"}}}, "unknown effects unit ''. Units: dist, filter, chorus, "
                                                       "phaser, flanger, eq, comp, delay, reverb, shimmer, "
                                                       "dimension, shifter, resonator, gate, tape, wah, pump"},
  };
  for (const auto& [patch_value, message] : cases) {
    ParamMap params = start;
    auto r = patch::apply(params, patch_value);
    ASSERT_FALSE(r) << patch_value.dump();
    EXPECT_EQ(r.error().message, message);
    EXPECT_EQ(params, start) << patch_value.dump();
  }
  // With a number in place of text, the same unknown name gets the longer message that goes on to
  // list the sections. Only its beginning is compared, so the list can grow.
  ParamMap params = start;
  auto r = patch::apply(params, Value{{"params", {{"nope", 1}}}});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().message.starts_with("Ulvo has no parameter 'nope'. Sections: ")) << r.error().message;
}

TEST(UlvoApply, RoutesAndEffectsOrder) {
  // The old route sits in slot 3, so mods_replace shows in two ways: that route is gone, and the
  // new ones start again from slot 1. The second mod uses the other spellings of the keys.
  ParamMap params{{"mod3_src", 6}, {"mod3_dst", 2}, {"mod3_amt", 0.4}};
  ASSERT_TRUE(patch::apply(params, Value{{"mods_replace", true},
                                         {"mods",
                                          {{{"from", "lfo1"}, {"to", "cutoff"}, {"amount", 0.5}, {"via", "modwheel"}},
                                           {{"source", "env2"}, {"destination", "pitch"}, {"depth", -0.25}}}}}));
  EXPECT_EQ(params, (ParamMap{{"mod1_amt", 0.5}, {"mod1_dst", 33}, {"mod1_src", 5}, {"mod1_via", 12},
                              {"mod2_amt", -0.25}, {"mod2_dst", static_cast<double>(*dest_id(*index("pitch")))}, {"mod2_src", 2}}));

  // Delay first, reverb second, the other fifteen after them in their present order (the pump
  // shares place 1 with the distortion and follows it).
  params = {{"fx_pump_pos", 1}};
  // Case and the fx_ prefix are ignored in unit names, and a unit named again keeps its first
  // place: three names fill two places here, leaving reverb second.
  ASSERT_TRUE(patch::apply(params, Value{{"fx_order", {"FX_Delay", "reverb", "delay"}}}));
  const fx::Order order = patch::chain_order(params);
  const fx::Order expected = {fx::DELAY,  fx::REVERB,  fx::DIST,   fx::PUMP,  fx::FILTER, fx::CHORUS,
                              fx::PHASER, fx::FLANGER, fx::EQ,     fx::COMP,  fx::SHIMMER, fx::DIMENSION,
                              fx::SHIFTER, fx::RESONATOR, fx::GATE, fx::TAPE, fx::WAH};
  EXPECT_EQ(order, expected);
  // Places are numbered from 1, so the last of the seventeen units stands at 17.
  EXPECT_EQ(at(params, "fx_delay_pos"), 1.0);
  EXPECT_EQ(at(params, "fx_wah_pos"), 17.0);
  // The prefix may even be doubled, and units answer to longer names such as Compressor. This call
  // starts from the order the previous one left.
  ASSERT_TRUE(patch::apply(params, Value{{"fx_order", {"fx_fx_delay", "Compressor", "distortion"}}}));
  EXPECT_EQ(patch::chain_order(params)[1], fx::COMP);
  EXPECT_EQ(patch::chain_order(params)[2], fx::DIST);
}

}  // namespace
