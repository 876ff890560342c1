// The process's budget for decoded samples: the compact store counts what it holds, and kits,
// instruments and recordings whose files declare more than the budget leaves are refused from
// their headers alone, before a sample is decoded.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commands/dispatch.h"
#include "dsp/chop/source.h"
#include "dsp/sample_budget.h"
#include "dsp/sampled/instrument.h"
#include "dsp/sampled/manifest.h"
#include "dsp/tonnell/kit/cache.h"
#include "dsp/tonnell/library/flac.h"
#include "dsp/tonnell/pcm.h"
#include "support/instrument_folder.h"
#include "support/kit_folder.h"
#include "support/scratch_file.h"

namespace plenvor::dsp {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A stereo FLAC file of `frames` whose stream header declares `total` frames. By default a tenth
// of a second declaring 2^28 frames: a few kilobytes on disk that would take 1032 MB in the
// compact store.
void lying_flac(const fs::path& file, uint64_t total = uint64_t{1} << 28,
                std::vector<float> samples = std::vector<float>(4800, 0.1f)) {
  std::vector<float> other = samples;
  for (float& v : other) v = -v;
  ASSERT_TRUE(tonnell::library::write_flac24(file, {samples, other}, 48000));
  std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ASSERT_EQ(std::string(bytes.data(), 4), "fLaC");
  // STREAMINFO's total samples: the low 4 bits of byte 21 and bytes 22 to 25, big-endian.
  bytes[21] = static_cast<char>((bytes[21] & 0xF0) | ((total >> 32) & 0x0F));
  for (int i = 0; i < 4; ++i) bytes[22 + i] = static_cast<char>((total >> (24 - 8 * i)) & 0xFF);
  f.seekp(0);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Sets PLENVOR_SAMPLE_MEMORY_MB while it lives.
struct BudgetOf {
  explicit BudgetOf(const char* mb) { ::setenv("PLENVOR_SAMPLE_MEMORY_MB", mb, 1); }
  ~BudgetOf() { ::unsetenv("PLENVOR_SAMPLE_MEMORY_MB"); }
};

TEST(SampleBudget, TheSettingAndItsDefault) {
  EXPECT_EQ(sample_budget(), DEFAULT_SAMPLE_BUDGET_MB << 20);
  for (const char* unusable : {"", "0", "-5", "12x", "lots"}) {
    BudgetOf b(unusable);
    EXPECT_EQ(sample_budget(), DEFAULT_SAMPLE_BUDGET_MB << 20) << unusable;
  }
  BudgetOf b("64");
  EXPECT_EQ(sample_budget(), uint64_t{64} << 20);
}

TEST(SampleBudget, StoredSamplesHoldTheirShareWhileTheyLive) {
  const uint64_t before = samples_held();
  {
    const tonnell::Pcm pcm =
        tonnell::Pcm::encode({std::vector<float>(1000, 0.5f), std::vector<float>(1000, -0.5f)}, 48000.0f);
    EXPECT_EQ(samples_held() - before, pcm.memory());
    EXPECT_EQ(pcm.memory(), stored_bytes(1000, 2, 48000.0, 48000.0));
    const tonnell::Pcm copy = pcm;  // a copy holds memory of its own
    EXPECT_EQ(samples_held() - before, 2 * pcm.memory());
    tonnell::Pcm moved = tonnell::Pcm(copy);
    tonnell::Pcm taken = std::move(moved);  // a move hands the share over
    EXPECT_EQ(samples_held() - before, 3 * pcm.memory());
  }
  EXPECT_EQ(samples_held(), before);
  // A file above the rate it is kept at is counted resampled down.
  EXPECT_EQ(stored_bytes(96000, 1, 96000.0, 48000.0), stored_bytes(48000, 1, 48000.0, 48000.0));
}

TEST(SampleBudget, AKitDeclaringAGigabyteIsRefusedBeforeDecoding) {
  test::KitFolder k("liar");
  lying_flac(k.path() / "big.flac");
  k.manifest(
      R"({"pads": [{"note": 36, "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "big.flac"}}]}]}]})");
  const uint64_t before = samples_held();
  const tonnell::kit::LoadSpec spec{k.path(), {}, {}, 48000.0};
  tonnell::kit::request(spec);
  const tonnell::kit::Status s = tonnell::kit::wait(spec.key(), 30s);
  const auto* failed = std::get_if<tonnell::kit::Failed>(&s);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->message,
            "the kit needs 1032.0 MB of decoded samples, more than the 512.0 MB sample memory budget "
            "(PLENVOR_SAMPLE_MEMORY_MB sets the budget)");
  EXPECT_EQ(samples_held(), before) << "nothing was decoded";
}

// The slicer checks the part of a file it would keep against the budget from the file's header,
// before decoding it, and writes no recording for a refused one.
TEST(SampleBudget, TheSlicerRefusesFromTheDeclaredLengthAndKeepsNoRefusedRecording) {
  const fs::path chops = test::scratch_file("budget", "chops");
  fs::remove_all(chops);
  ::setenv("PLENVOR_CHOPS_DIR", chops.c_str(), 1);
  BudgetOf budget("1");
  auto chop_of = [](const fs::path& file) {
    model::Plugin snapshot;
    snapshot.kind = "chop";
    const answer::CommandAnswer a = commands::plugin_command("chop", json::Value{{"source", file.string()}}, snapshot);
    const auto* message = std::get_if<std::string>(&a);
    return message ? *message : std::string("(cut)");
  };
  // Four 220 Hz notes a second apart, ten seconds in all: 1.8 MB in the store.
  std::vector<float> notes(480000, 0.0f);
  for (size_t i = 0; i < notes.size(); ++i)
    if (i % 48000 < 24000) notes[i] = 0.5f * std::sin(6.283185307f * 220.0f * float(i % 48000) / 48000.0f);
  const fs::path folder = test::scratch_file("budget", "slicer");
  fs::create_directories(folder);

  // Declaring 2^28 frames: the first 120 s would take 22.1 MB. Refused without decoding a sample
  // (the tenth of a second it holds would fit).
  lying_flac(folder / "declares_more.flac");
  EXPECT_NE(chop_of(folder / "declares_more.flac")
                .find("the recording needs 22.1 MB of decoded samples, more than the 1.0 MB sample memory budget"),
            std::string::npos);
  // Ten seconds declared truthfully: refused the same way, and no recording is written.
  lying_flac(folder / "true.flac", 480000, notes);
  EXPECT_NE(chop_of(folder / "true.flac").find("the recording needs 1.8 MB"), std::string::npos);
  EXPECT_FALSE(fs::exists(chops) && !fs::is_empty(chops)) << "a refused recording stayed in " << chops;
  ::unsetenv("PLENVOR_CHOPS_DIR");
}

TEST(SampleBudget, KitsInstrumentsAndRecordingsFitWhatTheBudgetLeaves) {
  BudgetOf budget("1");  // 1 MiB: two files of 200000 frames fit (0.8 MB), three do not
  test::KitFolder k("three");
  for (const char* name : {"a.wav", "b.wav", "c.wav"}) k.wav(name, 200000);
  const std::string rr = R"({"files": {"main": "a.wav"}}, {"files": {"main": "b.wav"}})";
  k.manifest(R"({"pads": [{"note": 36, "layers": [{"vel": [1, 127], "rr": [)" + rr + "]}]}]}");
  const auto two = tonnell::kit::Manifest::read(k.path());
  ASSERT_TRUE(two);
  EXPECT_TRUE(tonnell::kit::fits_sample_budget(k.path(), *two, {}, 48000.0));
  k.manifest(R"({"pads": [{"note": 36, "layers": [{"vel": [1, 127], "rr": [)" + rr +
                 R"(, {"files": {"main": "c.wav"}}]}]}]})",
             1'700'000'100);
  const auto three = tonnell::kit::Manifest::read(k.path());
  ASSERT_TRUE(three);
  const Status refused = tonnell::kit::fits_sample_budget(k.path(), *three, {}, 48000.0);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("the kit needs 1.2 MB of decoded samples, more than the 1.0 MB"),
            std::string::npos)
      << refused.error().message;
  // A muted mic's files are not decoded and so cost nothing.
  EXPECT_TRUE(tonnell::kit::fits_sample_budget(k.path(), *three, {"MAIN"}, 48000.0));

  // What is held already counts: with one file's worth held, two no longer fit.
  const tonnell::Pcm held = tonnell::Pcm::encode({std::vector<float>(200000, 0.1f)}, 48000.0f);
  const Status crowded = tonnell::kit::fits_sample_budget(k.path(), *two, {}, 48000.0);
  ASSERT_FALSE(crowded);
  EXPECT_NE(crowded.error().message.find("held already"), std::string::npos) << crowded.error().message;

  // A recording goes by the same budget: with two files' worth held, a third does not fit.
  const tonnell::Pcm more = tonnell::Pcm::encode({std::vector<float>(200000, 0.1f)}, 48000.0f);
  auto recording = chop::load_source((k.path() / "a.wav").string());
  ASSERT_FALSE(recording);
  EXPECT_NE(recording.error().message.find("the recording needs"), std::string::npos)
      << recording.error().message;
}

TEST(SampleBudget, KitsNoInstancePlaysGiveWayToANewOne) {
  BudgetOf budget("1");  // room for one kit of two files of 200000 frames, not for two
  test::KitFolder a("first"), b("second");
  for (test::KitFolder* k : {&a, &b}) {
    for (const char* name : {"x.wav", "y.wav"}) k->wav(name, 200000);
    k->manifest(R"({"pads": [{"note": 36, "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "x.wav"}}, {"files": {"main": "y.wav"}}]}]}]})");
  }
  auto ready = [](const tonnell::kit::LoadSpec& spec, std::shared_ptr<const tonnell::kit::Kit>* out) {
    tonnell::kit::request(spec);
    const tonnell::kit::Status s = tonnell::kit::wait(spec.key(), 30s);
    const auto* r = std::get_if<tonnell::kit::Ready>(&s);
    if (out && r) *out = r->kit;
    return r != nullptr;
  };
  const tonnell::kit::LoadSpec first{a.path(), {}, {}, 48000.0}, second{b.path(), {}, {}, 48000.0};
  std::shared_ptr<const tonnell::kit::Kit> playing;
  ASSERT_TRUE(ready(first, &playing));
  EXPECT_GT(samples_held(), uint64_t{700000});
  // While an instance plays the first kit, the second does not fit beside it.
  const tonnell::kit::Status refused = [&] {
    tonnell::kit::request(second);
    return tonnell::kit::wait(second.key(), 30s);
  }();
  ASSERT_TRUE(std::holds_alternative<tonnell::kit::Failed>(refused));
  EXPECT_NE(std::get<tonnell::kit::Failed>(refused).message.find("held already"), std::string::npos);
  // Once no one plays it, it gives way (another rate is another request).
  playing.reset();
  const tonnell::kit::LoadSpec again{b.path(), {}, {}, 44100.0};
  EXPECT_TRUE(ready(again, nullptr));
}

TEST(SampleBudget, AnInstrumentDeclaringAGigabyteIsRefused) {
  test::InstrumentRoot root;
  const fs::path folder =
      root.instrument("Liar", R"({"articulations": [{"id": "sus", "kind": "sustain", "zones": [
      {"root": 60, "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "big.flac"}}]}]}]}]})");
  lying_flac(folder / "big.flac");
  auto manifest = sampled::Manifest::read(folder);
  ASSERT_TRUE(manifest) << manifest.error().message;
  const Status refused = sampled::load::fits_sample_budget(folder, *manifest, 48000.0);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message.rfind("the instrument needs 1032.0 MB of decoded samples", 0), 0u)
      << refused.error().message;
}

}  // namespace
}  // namespace plenvor::dsp
