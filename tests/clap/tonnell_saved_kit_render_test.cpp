// A user kit saved from a shaped state (pad overrides, a chosen mix, a muted mic, samples the user
// put on a pad and a new pad) plays as the state it came from: both states, written as the
// plug-in's saved state, render the same notes through the bundle with plenvor-host, the
// difference at least 80 dB under the source's peak. With 2 mics and with 8.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "assets/wav_writer.h"
#include "clap/saved_state.h"
#include "dsp/tonnell/state/state.h"
#include "host/wav.h"
#include "support/file_bytes.h"
#include "support/kit_folder.h"
#include "support/process.h"
#include "support/tonnell_commands.h"

namespace {

namespace fs = std::filesystem;
using plenvor::json::Value;
using plenvor::test::command;
using plenvor::test::reply_of;

// A kit of `mics` mics: a kick with settings of its own, a two-layer snare, a hat, two mixes.
void write_kit(const fs::path& dir, size_t mics) {
  // Both strings become JSON fragments for kit.json. With 2 mics `files` is `"m0": "@-m0.wav",
  // "m1": "@-m1.wav"`, where @ stands for the pad until `rr` fills it in.
  std::string names, files;
  for (size_t m = 0; m < mics; ++m) {
    names += std::string(m ? ", " : "") + "\"m" + std::to_string(m) + "\"";
    files += std::string(m ? ", " : "") + "\"m" + std::to_string(m) + "\": \"@-m" + std::to_string(m) + ".wav\"";
  }
  for (const char* pad : {"kick", "snare-soft", "snare-hard", "hat"})
    for (size_t m = 0; m < mics; ++m) {
      // Peaks run 0.30, 0.35, 0.40, 0.45 and then repeat, so m4 has m0's peak again. Only the
      // first argument of `kit_tone` still tells those two apart: 9600 for m0, 14400 for m4.
      const float peak = 0.3f + 0.05f * float(m % 4);
      const std::vector<std::vector<float>> tone{plenvor::test::kit_tone(9600 + 1200 * m, 48000.0, 0, peak)};
      // A failed ASSERT returns from this helper alone, before kit.json is written; the calling
      // test carries on.
      ASSERT_TRUE(plenvor::assets::write_wav((dir / (std::string(pad) + "-m" + std::to_string(m) + ".wav")).string(),
                                             tone, 24, 48000.0));
    }
  auto rr = [&](const std::string& pad) {
    std::string f = files;
    // Each search starts again from the front and ends when no @ is left, so a pad name must not
    // contain one or the loop would not end.
    for (size_t at; (at = f.find('@')) != std::string::npos;) f.replace(at, 1, pad);
    return "{\"files\": {" + f + "}}";
  };
  // The snare's layers meet at 80 and 81: of the rendered notes on 38, velocities 60 and 70 fall
  // in the first layer and 120 in the second. Note 60 has no pad here, so the one added later is
  // new. The stream is a temporary, closed at the end of this statement, so the file is complete
  // when the function returns.
  std::ofstream(dir / "kit.json") << R"({"id": "drums", "name": "Drums", "mics": [)" << names << R"(],
    "pads": [{"note": 36, "name": "Kick", "settings": {"decay_ms": 120, "tune_st": -1}, "layers": [{"vel": [1, 127], "rr": [)" << rr("kick") << R"(]}]},
             {"note": 38, "name": "Snare", "layers": [{"vel": [1, 80], "rr": [)" << rr("snare-soft") << R"(]},
                                                      {"vel": [81, 127], "rr": [)" << rr("snare-hard") << R"(]}]},
             {"note": 42, "name": "Hat", "layers": [{"vel": [1, 127], "rr": [)" << rr("hat") << R"(]}]}],
    "mix": {"m0": {"pan": -0.3}},
    "mixes": [{"name": "Plain"},
              {"name": "Punch", "pads": {"Snare": {"level_db": -3, "comp_ratio": 4}}, "mics": {"m1": {"level_db": -6}},
               "bus": {"glue": 0.4, "room": 0.2}}]})";
}

// `tag` keeps the state and audio files of one render apart from those of the next, while
// notes.txt is rewritten with the same text each time. The checks are EXPECT because ASSERT cannot
// be used in a function that returns a value; an unreadable output gives an empty result, which
// `peak_of` then reports.
std::vector<std::vector<float>> render(const plenvor::model::Plugin& snap, const fs::path& scratch, const std::string& tag) {
  const fs::path state = scratch / (tag + ".state"), notes = scratch / "notes.txt", out = scratch / (tag + ".wav");
  plenvor::test::write_bytes(state, plenvor::clap::Saved::make("com.plenvor.tonnell", snap.params, snap.state).encode());
  // The list strikes 36, 38 and 42, the kit's own pads, and 60, which only the first test adds.
  plenvor::test::write_bytes(notes, "0 0.2 36 100\n0.15 0.2 38 60\n0.3 0.2 38 120\n0.45 0.2 42 90\n0.6 0.2 60 100\n"
                                    "0.75 0.2 38 70\n0.9 0.2 36 127\n");
  const std::string cmd = std::string(PLENVOR_HOST_EXE) + " render " + plenvor::test::bundle_path("tonnell") +
                          " --state " + state.string() + " --notes " + notes.string() + " --out " + out.string() +
                          " --tail 0.5";
  EXPECT_EQ(plenvor::test::run(cmd).status, 0) << cmd;
  auto audio = plenvor::host::read_wav(out.string());
  EXPECT_TRUE(audio) << (audio ? "" : audio.error().message);
  return audio ? audio->channels : std::vector<std::vector<float>>{};
}

// The largest absolute difference between two renders (the peak of `a` when `b` is `a`).
float peak_of(const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b) {
  EXPECT_EQ(a.size(), 2u);
  EXPECT_EQ(b.size(), a.size());
  float out = 0.0f;
  // The smaller size bounds both loops, so renders of different shape are reported by the checks
  // without reading past an end.
  for (size_t c = 0; c < std::min(a.size(), b.size()); ++c) {
    EXPECT_EQ(a[c].size(), b[c].size());
    // The addresses are compared, not the contents: the same object passed twice gives its own
    // peak, while two equal renders in separate objects give 0.
    for (size_t i = 0; i < std::min(a[c].size(), b[c].size()); ++i)
      out = std::max(out, std::fabs(&a == &b ? a[c][i] : a[c][i] - b[c][i]));
  }
  return out;
}

TEST(TonnellSavedKit, RendersAsTheStateItCameFrom) {
  // The edits below name only m0 and m1, so they work on both kits.
  for (const size_t mics : {2u, 8u}) {
    SCOPED_TRACE(mics);
    plenvor::test::KitsRoot root;
    const fs::path dir = root.path() / "drums";
    fs::create_directories(dir);
    write_kit(dir, mics);
    const fs::path own = root.outside("own.wav");
    const std::vector<std::vector<float>> tone{plenvor::test::kit_tone(7200, 48000.0, 0, 0.45f)};
    ASSERT_TRUE(plenvor::assets::write_wav(own.string(), tone, 24, 48000.0));

    auto snap = plenvor::test::tonnell_snapshot();
    // Each command changes `snap` in place, and the next one works on the result. The kit comes
    // first because the later commands name its pads, mics and mix.
    reply_of(command("tonnell_kit_load", {{"kit", "drums"}}, snap));
    reply_of(command("tonnell_pad_set", {{"pad", "Kick"}, {"set", {{"tune_st", "+3"}, {"level_db", -2.5}}}}, snap));
    reply_of(command("tonnell_pad_set", {{"pad", 42}, {"set", {{"pan", 0.4}, {"decay_ms", 90}}}}, snap));
    // The mix is asked for in lower case; the state is checked further down to hold the kit's own
    // spelling, Punch.
    reply_of(command("tonnell_mix", {{"mix", "punch"}, {"bus", {{"level_db", "-1"}}}}, snap));
    reply_of(command("tonnell_mic_set", {{"mic", "m1"}, {"mute", true}}, snap));
    reply_of(command("tonnell_mic_set", {{"mic", "m0"}, {"level_db", -4}}, snap));
    reply_of(command("tonnell_sample_assign", {{"pad", "Snare"}, {"file", own.string()}, {"mode", "rr"}, {"layer", 2}}, snap));
    reply_of(command("tonnell_sample_assign", {{"pad", "+60"}, {"file", own.string()}}, snap));

    // This render has to come before the save: `tonnell_kit_save` rewrites the state in `snap` to
    // name the new kit, so a later render would compare the copy with itself.
    const auto source = render(snap, root.outside(""), "source");
    const Value saved = reply_of(command("tonnell_kit_save", {{"name", "Shaped Drums"}}, snap));
    EXPECT_EQ(saved["id"], "shaped-drums");
    // Kick, Snare and Hat, and the pad made on note 60.
    EXPECT_EQ(saved["pads"], 4);
    const auto state = plenvor::dsp::tonnell::state::State::parse(snap.state);
    EXPECT_EQ(state.kit, (root.path() / "user" / "shaped-drums").string());
    // With no assigned samples left in the state, the copy can match only if the saved kit brings
    // the user's sounds itself.
    EXPECT_TRUE(state.samples.empty());
    EXPECT_EQ(state.mix, "Punch");
    const auto copy = render(snap, root.outside(""), "saved");

    // The kit as it comes, without the user's changes: the shaping is what the comparison hears.
    auto plain_snap = plenvor::test::tonnell_snapshot();
    reply_of(command("tonnell_kit_load", {{"kit", "drums"}}, plain_snap));
    const auto plain = render(plain_snap, root.outside(""), "plain");

    const float peak = peak_of(source, source);
    // Two silent renders would differ by 0 and pass the next check, so the source must be heard
    // first.
    EXPECT_GT(peak, 0.05f) << "the kit did not play";
    const float diff = peak_of(source, copy);
    // A factor of 1e-4 is 80 dB down: a peak of 0.5 allows a difference of 0.00005.
    EXPECT_LE(diff, peak * 1e-4f) << "difference " << 20 * std::log10(diff / peak) << " dB under the peak";
    // The edits must move the output by more than 5% of the peak; otherwise a save that dropped
    // them could still come close to the source.
    EXPECT_GT(peak_of(source, plain), peak * 0.05f);
  }
}

// Every editing command is heard in the next render.
TEST(TonnellSavedKit, EachEditShowsInTheNextRender) {
  plenvor::test::KitsRoot root;
  const fs::path dir = root.path() / "drums";
  fs::create_directories(dir);
  write_kit(dir, 2);
  const fs::path own = root.outside("own.wav");
  const std::vector<std::vector<float>> tone{plenvor::test::kit_tone(4800, 48000.0, 0, 0.2f)};
  ASSERT_TRUE(plenvor::assets::write_wav(own.string(), tone, 24, 48000.0));
  auto snap = plenvor::test::tonnell_snapshot();
  reply_of(command("tonnell_kit_load", {{"kit", "drums"}}, snap));
  auto before = render(snap, root.outside(""), "start");
  // The edits add up in this order, each made on the state the one before left. The mic is asked
  // for as M1 although the kit calls it m1.
  const std::pair<const char*, Value> edits[] = {
      {"tonnell_pad_set", {{"pad", "Snare"}, {"set", {{"level_db", "-6 dB"}}}}},
      {"tonnell_mic_set", {{"mic", "M1"}, {"mute", true}}},
      {"tonnell_mix", {{"mix", "Punch"}}},
      {"tonnell_mix", {{"bus", {{"bus_air_db", 6}}}}},
      {"tonnell_sample_assign", {{"pad", 42}, {"file", own.string()}}},
  };
  int step = 0;
  for (const auto& [name, args] : edits) {
    SCOPED_TRACE(std::string(name) + " " + args.dump());
    reply_of(command(name, args, snap));
    const auto after = render(snap, root.outside(""), "step" + std::to_string(step++));
    // More than 1% of the previous render's peak must change. The comparison is strict, so silence
    // before and after, 0 against 0, fails.
    EXPECT_GT(peak_of(before, after), 0.01f * peak_of(before, before));
    // The next edit is measured against this render, so an earlier change cannot pass for its
    // effect.
    before = after;
  }
}

}  // namespace
