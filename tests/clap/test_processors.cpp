#include "clap/test_processors.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "dsp/factory.h"

namespace plenvor::test {

void Probe::set_params(const dsp::ParamMap& params) {
  auto it = params.find(std::string_view("threshold_db"));
  // NaN marks a map without the key. It compares unequal even to itself, so a test has to look for
  // it with isnan.
  log({Call::MAP, 0, it == params.end() ? std::numeric_limits<double>::quiet_NaN() : it->second});
}

void Probe::process(std::span<float> left, std::span<float> right, const dsp::ProcessCtx& ctx) {
  log({Call::PROCESS, static_cast<uint32_t>(left.size()), 0.0, ctx.sidechain.has_value()});
  for (auto& v : left) v *= gain;
  for (auto& v : right) v *= gain;
}

// Walks frames and events together, so an event takes effect on its own frame: a note-off at frame
// 10 leaves frames 0 to 9 sounding. Events at or past the block's end are not applied, only
// counted below.
void Tone::process(std::span<float> left, std::span<float> right, const dsp::ProcessCtx& ctx) {
  size_t next = 0;
  uint32_t last = 0;
  for (size_t i = 0; i < left.size(); ++i) {
    for (; next < ctx.midi.size() && ctx.midi[next].frame <= i; ++next) {
      const auto& e = ctx.midi[next];
      uint8_t kind = e.data[0] & 0xF0;
      // A note-on with velocity 0 is a note-off in MIDI; controllers 120 and 123 are all sound off
      // and all notes off. The note number is not compared, so a note-off for any key silences the
      // tone.
      bool off = kind == 0x80 || (kind == 0x90 && e.data[2] == 0) ||
                 (kind == 0xB0 && (e.data[1] == 120 || e.data[1] == 123));
      if (off) sounding = false;
      if (kind == 0x90 && e.data[2] > 0) {
        sounding = true;
        ++note_ons;
      }
    }
    left[i] = right[i] = sounding ? level : 0.0f;
  }
  // A second pass, since the first stops at the block's end. Equal frames are in order; in a block
  // of 64, events at 70 and then 10 count twice, one beyond the block and one going backwards.
  for (const auto& e : ctx.midi) {
    if (e.frame >= left.size() || e.frame < last) ++misplaced;
    last = e.frame;
  }
}

TestPrebuilt::~TestPrebuilt() { ++prebuilts_freed; }

bool PassNotes::install_prebuilt(dsp::Prebuilt& object) {
  if (!kept.take(object)) return false;
  ++installed;
  return true;
}

std::unique_ptr<dsp::Prebuilt> prebuild_test_object(std::string_view id, const dsp::ParamMap&,
                                                    std::optional<std::string_view> state) {
  if (id != "lindell") return nullptr;
  ++prebuilds_made;
  // A missing state is recorded as an empty string, so the two cannot be told apart here.
  last_prebuild_state = std::string(state.value_or(""));
  auto object = std::make_unique<TestPrebuilt>();
  object->state = last_prebuild_state;
  return dsp::hand_over(std::move(object));
}

dsp::ProcessorBox make_test_processor(std::string_view id) {
  if (id == "synth") return std::make_unique<Tone>();
  if (id == "lindell") return std::make_unique<PassNotes>();
  return std::make_unique<Probe>();
}

void use_test_processors() {
  dsp::set_test_maker(make_test_processor);
  next_build = {};
}

namespace {
// The seams are process-wide: a test that installs one would otherwise hand its stand-ins to every
// later test in the same process (ctest runs each test alone, a whole test binary does not).
class SeamsEndWithTheTest : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    dsp::set_test_maker(nullptr);
    dsp::set_test_prebuilder(nullptr);
  }
};
// The variable exists for its initializer, which registers the listener during static
// initialization, before any test runs. GoogleTest owns the appended listener and deletes it.
const bool seams_end_with_the_test = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new SeamsEndWithTheTest);
  return true;
}();
}  // namespace

}  // namespace plenvor::test
