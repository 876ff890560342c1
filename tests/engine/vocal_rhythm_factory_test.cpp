// The vocal and rhythm module's factory: its ids exactly as written, each processor ready for
// 48 kHz with its defaults.
#include <gtest/gtest.h>

#include <string>

#include "dsp/factory.h"
#include "dsp/tap.h"
#include "dsp/vocal_rhythm/factory.h"

namespace {

namespace vocal_rhythm = plenvor::dsp::vocal_rhythm;

TEST(VocalRhythmFactory, BuildsItsIdsByExactName) {
  for (const char* id : {"voice", "resonance", "rider", "halftime"}) {
    auto p = vocal_rhythm::create(id);
    ASSERT_NE(p, nullptr) << id;
    EXPECT_EQ(p->tap()->sr(), 48000.0f) << id;
    EXPECT_NE(plenvor::dsp::create(id), nullptr) << id << " through the engine's factory";
  }
  for (const char* id : {"Rider", "resonance ", "HALFTIME", "Voice", "ride", "", "tune"})
    EXPECT_EQ(vocal_rhythm::create(id), nullptr) << '"' << id << '"';
}

}  // namespace
