/*
 * Renders a drum kit to FLAC samples plus the JSON manifest describing them. For each pad and
 * velocity layer, play renders all round robins in one take, which is folded to mono and cut into
 * one slice per hit. The slice becomes the close mic, and its pass through the reverb becomes the
 * room mic. Both are trimmed and written, and their names join the JSON built alongside. The
 * manifest is written last, so it names only files already written.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "dsp/tonnell/library/flac.h"
#include "json/value.h"
#include "json/write.h"
#include "starter/content.h"
#include "starter/render.h"
#include "starter/text_file.h"

namespace plenvor::starter {
namespace {

struct PadPlan {
  uint8_t note;
  const char* name;
  const char* group;
  double seconds;  // rendered before trimming
  int choke = 0;   // 0: none
};

// The synthesized kit's voices on the General MIDI drum notes; the hats choke one another.
const PadPlan PADS[] = {
    {36, "Kick", "kick", 0.9},          {37, "Rim", "snare", 0.35},      {38, "Snare", "snare", 0.7},
    {39, "Clap", "snare", 0.6},         {41, "Low Tom", "toms", 1.0},     {42, "Closed Hat", "hats", 0.3, 1},
    {44, "Pedal Hat", "hats", 0.35, 1}, {45, "Mid Tom", "toms", 0.9},     {46, "Open Hat", "hats", 1.1, 1},
    {48, "High Tom", "toms", 0.8},      {49, "Crash", "cymbals", 2.2},    {51, "Ride", "cymbals", 1.6},
};

// Velocity layers: the range each answers, the velocity it is played at and how bright it is.
struct LayerPlan {
  // The ranges meet without gap or overlap from 1 to 127, and each played velocity lies inside its
  // own range. Velocity 0 needs no layer: in MIDI a note-on with it is a note-off.
  uint8_t low, high, velocity;
  double tone;
};
const LayerPlan LAYERS[] = {{1, 50, 45, -0.35}, {51, 100, 85, 0.0}, {101, 127, 122, 0.25}};
constexpr int ROUND_ROBINS = 2;
constexpr float FLOOR = 1.0e-4f;  // -80 dBFS
constexpr double ROOM_TAIL = 0.5;

// Layer and round robin count from 0 here but from 1 in the name: pad 36, layer 0, rr 0 and mic
// close give 36-kick-v1-rr1-close.flac. The note number keeps pads of one group apart, such as 37,
// 38 and 39 in snare.
std::string file_name(const PadPlan& pad, size_t layer, int rr, const char* mic) {
  char name[96];
  std::snprintf(name, sizeof name, "%02u-%s-v%zu-rr%d-%s.flac", static_cast<unsigned>(pad.note), pad.group, layer + 1, rr + 1, mic);
  return name;
}

Status write_sample(const std::filesystem::path& dir, const std::string& name, std::vector<float> samples) {
  return dsp::tonnell::library::write_flac24(dir / name, {std::move(samples)}, static_cast<uint32_t>(RATE));
}

}  // namespace

// Returns at the first failed write and leaves the earlier files in dir; place_folder, which runs
// this, then removes the whole folder.
Status write_kit(const std::filesystem::path& dir) {
  // The room mic: the close signal through the suite's room reverb, wet only.
  const dsp::ParamMap room{{"algo", 3.0}, {"mix", 1.0}, {"decay_s", 0.7}, {"size", 0.4}, {"predelay_ms", 6.0},
                           {"low_cut", 120.0}, {"high_cut", 9000.0}, {"early", 0.6}};
  json::Value pads = json::Value::array();
  for (const PadPlan& pad : PADS) {
    json::Value layers = json::Value::array();
    for (size_t l = 0; l < std::size(LAYERS); ++l) {
      const LayerPlan& plan = LAYERS[l];
      // Both round robins come from one instance, so the second hit's noise is the first's
      // continuation; it is also tuned a little apart.
      std::vector<Note> notes;
      for (int rr = 0; rr < ROUND_ROBINS; ++rr) notes.push_back({rr * pad.seconds, 0.05, pad.note, plan.velocity});
      const Stereo both = play("drums", {{"tone", plan.tone}, {"tune_st", 0.0}}, notes, ROUND_ROBINS * pad.seconds);
      const std::vector<float> mono = both.mono();
      json::Value rrs = json::Value::array();
      for (int rr = 0; rr < ROUND_ROBINS; ++rr) {
        // One slice's end and the next one's start come from the same expression, so slices
        // neither overlap nor leave a gap: Kick at 0.9 s gives 0 to 43200, then 43200 to 86400.
        const auto from = static_cast<ptrdiff_t>(rr * pad.seconds * RATE);
        const auto to = static_cast<ptrdiff_t>((rr + 1) * pad.seconds * RATE);
        std::vector<float> close(mono.begin() + from, mono.begin() + std::min<ptrdiff_t>(to, std::ssize(mono)));
        // Has to come before close is moved away below. It hears the untrimmed slice, and trimming
        // cuts only ends, so both mics still start on the same frame.
        std::vector<float> room_mic = through("reverb", room, close, ROOM_TAIL).mono();
        const std::string close_name = file_name(pad, l, rr, "close"), room_name = file_name(pad, l, rr, "room");
        if (Status s = write_sample(dir, close_name, trimmed(std::move(close), FLOOR)); !s) return s;
        if (Status s = write_sample(dir, room_name, trimmed(std::move(room_mic), FLOOR)); !s) return s;
        rrs.push_back({{"files", {{"close", close_name}, {"room", room_name}}}, {"gain_db", 0.0}});
      }
      layers.push_back({{"vel", {plan.low, plan.high}}, {"rr", std::move(rrs)}});
    }
    json::Value p{{"note", pad.note}, {"name", pad.name}, {"group", pad.group}};
    // A pad without a choke group gets null in the manifest, not 0.
    p["choke"] = pad.choke ? json::Value(pad.choke) : json::Value(nullptr);
    p["layers"] = std::move(layers);
    pads.push_back(std::move(p));
  }
  // The about text spells out twelve, three and two by hand, so it must change along with PADS,
  // LAYERS and ROUND_ROBINS.
  const json::Value manifest{
      {"format", 1},
      {"id", KIT_FOLDER},
      {"name", "Plenvor Starter Kit"},
      {"category", "acoustic"},
      {"tags", {"starter", "rendered", "studio"}},
      {"about", "Twelve drums rendered from the Plenvor Drum Kit's Studio voices: three velocity layers, two "
                "round robins, a close and a room mic."},
      {"license", "GPL-3.0-or-later"},
      {"credit", "Plenvor"},
      {"source", "plenvor-starter"},
      {"mics", {"close", "room"}},
      {"pads", std::move(pads)},
      {"mix", {{"close", {{"level_db", 0.0}, {"pan", 0.0}}}, {"room", {{"level_db", -6.0}, {"pan", 0.0}}}}},
  };
  return write_text_file(dir / "kit.json", json::write_pretty(manifest) + "\n");
}

}  // namespace plenvor::starter
