// The parameters extension as a host calls it: information, values, value texts both ways, and
// the flush while inactive and while active.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "clap/c_text.h"
#include "clap/driver.h"
#include "clap/param_callbacks.h"
#include "clap/params.h"
#include "clap/test_processors.h"
#include "dsp/value_range.h"

namespace {

using namespace plenvor::clap;
using namespace plenvor::test;

// The host names a parameter by these ids, while the instance and the editor use table positions:
// 0 for the threshold, 1 for the range and 5 for the sidechain switch.
constexpr clap_id THRESHOLD = 0x586AE9E3;
constexpr clap_id RANGE = 0x10F3DF51;
constexpr clap_id SC_EXTERNAL = 0x008E6B83;
// Belongs to no entry of the gate, so each callback must refuse or skip it.
constexpr clap_id UNKNOWN = 0x12345678;

class ParamCallbacks : public ::testing::Test {
 protected:
  void SetUp() override { use_test_processors(); }

  const clap_plugin_params& ext(Driver& d) {
    auto* p = static_cast<const clap_plugin_params*>(d.plugin->get_extension(d.plugin, CLAP_EXT_PARAMS));
    EXPECT_NE(p, nullptr);
    return *p;
  }
};

TEST_F(ParamCallbacks, TheGateListsSixEntriesWithTheSidechainSwitchLast) {
  Driver d("gate");
  const auto& p = ext(d);
  ASSERT_EQ(p.count(d.plugin), 6u);
  clap_param_info info;
  // Filled with a non-zero pattern so that the empty module, the null cookie and the 0.0 values
  // below pass only if get_info wrote them.
  std::memset(&info, 0x55, sizeof info);
  ASSERT_TRUE(p.get_info(d.plugin, 5, &info));
  EXPECT_EQ(info.id, SC_EXTERNAL);
  EXPECT_STREQ(info.name, "External Sidechain");
  EXPECT_STREQ(info.module, "");
  EXPECT_EQ(info.flags, CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_STEPPED);
  EXPECT_EQ(info.cookie, nullptr);
  EXPECT_EQ(info.min_value, 0.0);
  EXPECT_EQ(info.max_value, 1.0);
  EXPECT_EQ(info.default_value, 0.0);
  ASSERT_TRUE(p.get_info(d.plugin, 0, &info));
  EXPECT_EQ(info.id, THRESHOLD);
  EXPECT_STREQ(info.name, "Threshold");
  EXPECT_EQ(info.flags, CLAP_PARAM_IS_AUTOMATABLE);
  EXPECT_EQ(info.min_value, -80.0);
  EXPECT_EQ(info.max_value, 0.0);
  EXPECT_EQ(info.default_value, -45.0);
  // Positions run from 0 to count - 1, so 6 is the first one refused.
  EXPECT_FALSE(p.get_info(d.plugin, 6, &info));
  EXPECT_FALSE(p.get_info(d.plugin, 0, nullptr));
}

TEST_F(ParamCallbacks, FlagsFollowTheKind) {
  EXPECT_EQ(param_flags(ParamKind::Continuous), CLAP_PARAM_IS_AUTOMATABLE);
  EXPECT_EQ(param_flags(ParamKind::Whole), CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_STEPPED);
  EXPECT_EQ(param_flags(ParamKind::Switch), CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_STEPPED);
  EXPECT_EQ(param_flags(ParamKind::Choice),
            CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM);
}

// Every row: each entry's information matches its table entry and its value right after
// creation is its default.
TEST_F(ParamCallbacks, EveryRowReportsItsTableAndDefaults) {
  for (const Def& row : defs()) {
    Driver d(row.id);
    const auto& p = ext(d);
    const Table& table = d.inst().table;
    ASSERT_EQ(p.count(d.plugin), table.defs.size()) << row.id;
    for (uint32_t pos = 0; pos < table.defs.size(); ++pos) {
      const ParamDef& def = table.defs[pos];
      clap_param_info info{};
      ASSERT_TRUE(p.get_info(d.plugin, pos, &info)) << row.id;
      EXPECT_EQ(info.id, def.id) << def.name;
      // The expected name is cut to one byte less than the field, which leaves room for the
      // terminator.
      EXPECT_EQ(info.name, def.display_name.substr(0, CLAP_NAME_SIZE - 1)) << def.name;
      EXPECT_EQ(info.module, def.module.substr(0, CLAP_PATH_SIZE - 1)) << def.name;
      double value = -1234.5;
      ASSERT_TRUE(p.get_value(d.plugin, def.id, &value)) << def.name;
      // A few-value parameter's host value is its position (see below).
      const HostView shown = table.host_view(pos);
      EXPECT_EQ(value, shown.def) << def.name;
      EXPECT_EQ(info.default_value, shown.def) << def.name;
      // Without steps the host sees the default as it is; with steps it sees the default's
      // position, such as 1 for the buscomp ratio whose second value is 4:1.
      EXPECT_EQ(shown.def, def.steps.empty() ? def.def : table.to_host(pos, def.def)) << def.name;
    }
  }
}

TEST_F(ParamCallbacks, ValuesOfUnknownIdsOrWithoutDestinationAreRefused) {
  Driver d("gate");
  const auto& p = ext(d);
  // The value survives only if a refused call leaves the destination alone.
  double value = 7.0;
  EXPECT_FALSE(p.get_value(d.plugin, UNKNOWN, &value));
  EXPECT_EQ(value, 7.0);
  EXPECT_FALSE(p.get_value(d.plugin, THRESHOLD, nullptr));
  // Stored by table position and read back by id, which shows that both lead to the same entry.
  d.shared().set_value(1, -12.0);
  ASSERT_TRUE(p.get_value(d.plugin, RANGE, &value));
  EXPECT_EQ(value, -12.0);
}

TEST_F(ParamCallbacks, TextsAreCutToTheBufferAtACharacterBoundary) {
  struct Case {
    const char* text;
    size_t capacity;
    const char* written;
  };
  // Capacity includes the terminator: "-45.0 dB" has eight bytes, so 9 holds it whole and 8 loses
  // the last letter. A character that does not fit whole is dropped whole.
  const Case cases[] = {
      {"-45.0 dB", 100, "-45.0 dB"},
      {"-45.0 dB", 9, "-45.0 dB"},
      {"-45.0 dB", 8, "-45.0 d"},
      {"-45.0 dB", 4, "-45"},
      {"-45.0 dB", 1, ""},
      {"ab\xC3\xA9xy", 4, "ab"},          // the fourth byte ends a two-byte character
      {"ab\xC3\xA9xy", 5, "ab\xC3\xA9"},  // the whole character fits
      {"a\xE2\x82\xAC", 4, "a"},          // three-byte character, one byte short
      {"\xF0\x9F\x8E\xB9z", 4, ""},       // four-byte character cut: nothing before it
      {"\xF0\x9F\x8E\xB9z", 5, "\xF0\x9F\x8E\xB9"},
  };
  for (const auto& c : cases) {
    char buffer[128];
    std::memset(buffer, '#', sizeof buffer);
    size_t n = write_c_text(c.text, buffer, c.capacity);
    // The count returned leaves out the terminator.
    EXPECT_EQ(n, std::strlen(c.written)) << c.text << " in " << c.capacity;
    EXPECT_STREQ(buffer, c.written) << c.text << " in " << c.capacity;
  }
  char untouched = '#';
  // With no room even for a terminator nothing may be written, so the single byte keeps its mark.
  EXPECT_EQ(write_c_text("abc", &untouched, 0), 0u);
  EXPECT_EQ(untouched, '#');
}

TEST_F(ParamCallbacks, ToTextWritesTheValuesTextOrNothing) {
  Driver d("gate");
  const auto& p = ext(d);
  char text[64];
  ASSERT_TRUE(p.value_to_text(d.plugin, THRESHOLD, -45.0, text, sizeof text));
  EXPECT_STREQ(text, "-45.0 dB");
  std::memset(text, '#', sizeof text);
  ASSERT_TRUE(p.value_to_text(d.plugin, THRESHOLD, -45.0, text, 4));
  EXPECT_STREQ(text, "-45");
  // Capacity 4 covers three characters and the terminator, so index 4 is the first byte beyond the
  // stated buffer and must keep its mark, although the array itself is larger.
  EXPECT_EQ(text[4], '#');
  ASSERT_TRUE(p.value_to_text(d.plugin, THRESHOLD, 1e9, text, sizeof text));  // cleaned first
  EXPECT_STREQ(text, "0.0 dB");
  ASSERT_TRUE(p.value_to_text(d.plugin, SC_EXTERNAL, 1.0, text, sizeof text));
  EXPECT_STREQ(text, "On");
  std::memset(text, '#', sizeof text);
  EXPECT_FALSE(p.value_to_text(d.plugin, THRESHOLD, -45.0, text, 0));
  EXPECT_FALSE(p.value_to_text(d.plugin, UNKNOWN, -45.0, text, sizeof text));
  // Neither the zero capacity nor the unknown id may touch the buffer, not even to write an empty
  // string.
  EXPECT_EQ(text[0], '#');
  EXPECT_FALSE(p.value_to_text(d.plugin, THRESHOLD, -45.0, nullptr, sizeof text));
}

TEST_F(ParamCallbacks, FromTextReadsTypedValues) {
  Driver d("gate");
  const auto& p = ext(d);
  struct Case {
    clap_id id;
    const char* text;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {THRESHOLD, "-30 dB", true, -30.0}, {THRESHOLD, "-500", true, -80.0},  // clamped
      {SC_EXTERNAL, "On", true, 1.0},     {SC_EXTERNAL, "Off", true, 0.0},
      {THRESHOLD, "loud", false, 0.0},    {THRESHOLD, "-3\xFF", false, 0.0},  // not UTF-8
      {UNKNOWN, "-30", false, 0.0},
  };
  for (const auto& c : cases) {
    double value = 99.0;
    EXPECT_EQ(p.text_to_value(d.plugin, c.id, c.text, &value), c.ok) << c.text;
    // A refused text leaves the 99.0 in place, so a host that ignores the result does not pick up
    // a stray value.
    EXPECT_EQ(value, c.ok ? c.value : 99.0) << c.text;
  }
  double value = 99.0;
  EXPECT_FALSE(p.text_to_value(d.plugin, THRESHOLD, nullptr, &value));
  EXPECT_FALSE(p.text_to_value(d.plugin, THRESHOLD, "-30", nullptr));
}

// A parameter of a few uneven allowed values is a choice over their positions for the host: every
// value a host can hold shows a text that reads back as that same value, a typed number reads as
// the nearest allowed value, and the instance keeps the values themselves.
TEST_F(ParamCallbacks, FewValueParametersReadBackEveryValueAHostCanHold) {
  // The texts stand in position order and def is a position, not a value: 4 for attack_ms means
  // "10.0 ms".
  const struct {
    const char* row;
    const char* name;
    std::vector<std::string> texts;
    double def;
  } declared[] = {
      {"fet", "ratio", {"4:1", "8:1", "12:1", "20:1"}, 0},
      {"buscomp", "ratio", {"2:1", "4:1", "10:1"}, 1},
      {"buscomp", "attack_ms", {"0.1 ms", "0.3 ms", "1.0 ms", "3.0 ms", "10.0 ms", "30.0 ms"}, 4},
      {"buscomp", "release_s", {"0.10 s", "0.30 s", "0.60 s", "1.20 s"}, 2},
  };
  for (const auto& c : declared) {
    Driver d(c.row);
    const auto& p = ext(d);
    const uint32_t pos = *d.inst().table.index_by_name(c.name);
    const ParamDef& def = d.inst().table.defs[pos];
    clap_param_info info{};
    ASSERT_TRUE(p.get_info(d.plugin, pos, &info)) << c.row;
    EXPECT_EQ(info.flags, CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM) << c.name;
    EXPECT_EQ(info.min_value, 0.0) << c.name;
    // Positions count from 0, so four texts give a maximum of 3.
    EXPECT_EQ(info.max_value, static_cast<double>(c.texts.size() - 1)) << c.name;
    EXPECT_EQ(info.default_value, c.def) << c.name;
    double held = -1;
    ASSERT_TRUE(p.get_value(d.plugin, def.id, &held));
    EXPECT_EQ(held, c.def) << c.name;
    for (size_t k = 0; k < c.texts.size(); ++k) {
      char text[64];
      // The value passed is the position k, not the allowed value: 2 on the fet ratio must show
      // "12:1".
      ASSERT_TRUE(p.value_to_text(d.plugin, def.id, static_cast<double>(k), text, sizeof text));
      EXPECT_EQ(text, c.texts[k]) << c.row << " " << c.name;
      double back = -1;
      ASSERT_TRUE(p.text_to_value(d.plugin, def.id, text, &back)) << text;
      EXPECT_EQ(back, static_cast<double>(k)) << c.row << " " << c.name << " \"" << text << "\"";
      // The host's value reaches the instance as the allowed value it names.
      HostEvents host;
      host.param(0, def.id, static_cast<double>(k));
      p.flush(d.plugin, host.queue(), d.output.queue());
      // The instance holds the allowed value and not the position: k = 2 on the fet ratio is
      // stored as 12, and get_value below turns it back into 2.
      EXPECT_DOUBLE_EQ(d.shared().value(pos), plenvor::dsp::to_step(def.steps, def.steps[k])) << text;
      ASSERT_TRUE(p.get_value(d.plugin, def.id, &held));
      EXPECT_EQ(held, static_cast<double>(k)) << text;
    }
  }
  // A typed number between allowed values reads as the nearest; an editor's value reaches the host
  // as its position.
  Driver fet("fet");
  const auto& p = ext(fet);
  const uint32_t ratio = *fet.inst().table.index_by_name("ratio");
  const clap_id id = fet.inst().table.defs[ratio].id;
  double back = -1;
  // 7 lies between 4 and 8 and is nearer to 8, which is position 1. A typed number is thus read as
  // a ratio and never as a position.
  ASSERT_TRUE(p.text_to_value(fet.plugin, id, "7", &back));
  EXPECT_EQ(back, 1.0);
  // Beyond the last allowed value the nearest is still 20:1, position 3.
  ASSERT_TRUE(p.text_to_value(fet.plugin, id, "100:1", &back));
  EXPECT_EQ(back, 3.0);
  // The editor speaks in the instance's own values, so it sends 12.0, and the flush must turn that
  // into position 2 for the host.
  fet.editor({GuiEv::SET, 0, 0, ratio, 12.0});
  p.flush(fet.plugin, nullptr, fet.output.queue());
  ASSERT_EQ(fet.output.events.size(), 1u);
  EXPECT_EQ(fet.output.events[0].param.value, 2.0);
}

// Every parameter of every row whose host values are positions survives the host's round trip.
TEST_F(ParamCallbacks, EveryDeclaredFewValueParameterSurvivesTheTextRoundTrip) {
  for (const Def& row : defs()) {
    Driver d(row.id);
    const auto& p = ext(d);
    for (uint32_t pos = 0; pos < d.inst().table.defs.size(); ++pos) {
      const ParamDef& def = d.inst().table.defs[pos];
      // Entries without steps show the host their values directly, and their texts may round, so
      // an exact round trip is asked only of positions.
      if (def.steps.empty()) continue;
      clap_param_info info{};
      ASSERT_TRUE(p.get_info(d.plugin, pos, &info));
      // Minimum and maximum are whole positions, so steps of 1.0 are exact and the last position
      // is reached.
      for (double v = info.min_value; v <= info.max_value; v += 1.0) {
        char text[64];
        double back = -1;
        ASSERT_TRUE(p.value_to_text(d.plugin, def.id, v, text, sizeof text));
        ASSERT_TRUE(p.text_to_value(d.plugin, def.id, text, &back)) << text;
        EXPECT_EQ(back, v) << row.id << " " << def.name << " \"" << text << "\"";
      }
    }
  }
}

TEST_F(ParamCallbacks, AnInactiveFlushStoresCleanedHostValuesForTheNextActivation) {
  Driver d("gate");
  const auto& p = ext(d);
  HostEvents host;
  // The threshold is far above its maximum and is cleaned to 0.0. The unknown id and the note are
  // passed over without stopping the flush before the range value.
  host.param(0, THRESHOLD, 1e9).param(3, UNKNOWN, 1.0).note(CLAP_EVENT_NOTE_ON, 0, 60, 0, 1.0);
  host.param(7, RANGE, -10.0);
  p.flush(d.plugin, host.queue(), d.output.queue());
  EXPECT_EQ(d.shared().value(0), 0.0);
  EXPECT_EQ(d.shared().value(1), -10.0);
  // Values that came from the host are not echoed back to it.
  EXPECT_TRUE(d.output.events.empty());
  ASSERT_TRUE(d.activate());
  EXPECT_EQ(d.rt().core->params.at("threshold_db"), 0.0);
  d.run(64);
  // The activation built the core from the stored values, so the first block has no difference to
  // report to the processor.
  for (const Call& c : dynamic_cast<Probe&>(*d.rt().core->processor).calls())
    EXPECT_NE(c.kind, Call::REAL) << "no change is left for the processor";
}

// A gesture on "range_db" with a note and an out-of-table value inside it, a stop, and then a
// value of "threshold_db" for the next flush.
void queue_edit_then_stop(Driver& d) {
  d.editor({GuiEv::GESTURE_BEGIN, 0, 0, 1, 0.0});
  d.editor({GuiEv::SET, 0, 0, 1, -20.0});
  d.editor({GuiEv::NOTE_ON, 60, 100, 0, 0.0});
  // Position 99 must be skipped without ending the gesture or the flush.
  d.editor({GuiEv::SET, 0, 0, 99, -20.0});  // outside the table
  d.editor({GuiEv::GESTURE_END, 0, 0, 1, 0.0});
  d.editor({GuiEv::STOP, 0, 0, 0, 0.0});
  d.editor({GuiEv::SET, 0, 0, 0, -30.0});
}

TEST_F(ParamCallbacks, AnInactiveFlushReportsEditorGesturesAndValuesUpToAStop) {
  Driver d("gate");
  const auto& p = ext(d);
  queue_edit_then_stop(d);
  p.flush(d.plugin, nullptr, d.output.queue());
  // Five events stand before the stop, but the note and the out-of-table value give the host
  // nothing, which leaves begin, value and end.
  ASSERT_EQ(d.output.events.size(), 3u);
  EXPECT_EQ(d.output.events[0].header.type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
  EXPECT_EQ(d.output.events[0].gesture.param_id, RANGE);
  EXPECT_EQ(d.output.events[1].header.type, CLAP_EVENT_PARAM_VALUE);
  EXPECT_EQ(d.output.events[1].param.param_id, RANGE);
  EXPECT_EQ(d.output.events[1].param.value, -20.0);
  EXPECT_EQ(d.output.events[2].header.type, CLAP_EVENT_PARAM_GESTURE_END);
  // The editor stores its values itself; the flush does not.
  EXPECT_EQ(d.shared().value(1), -40.0);
  // The event after the stop waits for the next flush.
  p.flush(d.plugin, nullptr, d.output.queue());
  // The output keeps the three earlier events, so the threshold value is the fourth.
  ASSERT_EQ(d.output.events.size(), 4u);
  EXPECT_EQ(d.output.events[3].param.param_id, THRESHOLD);
}

TEST_F(ParamCallbacks, AnInactiveFlushWithoutOutputDiscardsEditorEventsUpToAStop) {
  Driver d("gate");
  const auto& p = ext(d);
  queue_edit_then_stop(d);
  // With nowhere to report to, the queue must still be emptied as far as the stop, or old gestures
  // would reach the host at a later flush.
  p.flush(d.plugin, nullptr, nullptr);
  // Read straight from the editor's queue: the first event left is the one queued behind the stop,
  // so the stop itself was consumed too.
  auto after_stop = d.inst().gui_consumer.pop();
  ASSERT_TRUE(after_stop);
  EXPECT_EQ(after_stop->value, -30.0);
  EXPECT_FALSE(d.inst().gui_consumer.pop());
  EXPECT_TRUE(d.output.events.empty());
}

TEST_F(ParamCallbacks, AnActiveFlushHandsChangesToTheProcessor) {
  Driver d("gate");
  const auto& p = ext(d);
  ASSERT_TRUE(d.activate());
  auto& probe = dynamic_cast<Probe&>(*d.rt().core->processor);
  // Drops the calls recorded during activation, so the flush alone accounts for the single call
  // expected below.
  probe.forget();
  HostEvents host;
  host.param(100, RANGE, -12.0);
  p.flush(d.plugin, host.queue(), d.output.queue());
  ASSERT_EQ(probe.calls().size(), 1u);
  EXPECT_EQ(probe.calls()[0].kind, Call::REAL);
  EXPECT_EQ(probe.calls()[0].value, -12.0);
  // The core's own parameter map, keyed by name, has to follow the change as well as the
  // processor.
  EXPECT_EQ(d.rt().core->params.at("range_db"), -12.0);
}

}  // namespace
