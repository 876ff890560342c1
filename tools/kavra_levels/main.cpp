// plenvor-kavra-levels PRESETS.TXT LEVELS.CSV: sets the header level of every factory preset of the
// analog synthesizer so that its phrase plays at one loudness.
//
// Each preset is rendered in this process at 48 kHz in blocks of 256 frames with its phrase: a held
// note (C2 for bass and modern presets, C4 otherwise), or, for a preset that runs its sequencer or
// arpeggiator, a held key or chord on a transport playing at 120 BPM. libebur128 measures the
// integrated loudness. The target is the loudness of the first preset at its own level; every other
// preset's level moves by the difference and the preset is rendered again until it lands within
// 0.05 LU (the output clip bends the top). The header levels of the text are rewritten in place,
// except the presets whose levels are given with their settings (FIXED below), and LEVELS.CSV gets
// one row per preset: its name, phrase, tempo, length, level, measured loudness and the target,
// which the bundle tests replay.
#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/kavra/presets.h"
#include "dsp/kavra/synth.h"

namespace {

using namespace plenvor;
using namespace plenvor::dsp::kavra;

constexpr float RATE = 48000.0f;
constexpr uint32_t BLOCK = 256;
constexpr double TAIL_SECONDS = 1.0;
// The presets whose header levels are given with their settings: the first sets the target, and
// the second, inheriting its settings, keeps a level of its own to show that a header's level wins.
constexpr std::string_view FIXED[] = {"Rubber Funk", "Elastic Thumb"};

struct Note {
  double start, length;
  int key;
};

struct Phrase {
  std::vector<Note> notes;
  double tempo = 0.0;  // 0: no transport
  double seconds = 0.0;
};

Phrase phrase_of(const presets::Preset& p) {
  const bool low = p.category == "bass" || p.category == "modern";
  const int key = low ? 36 : 60;
  if (p.params.at("arp_on") > 0.5) return {{{0, 4, 48}, {0, 4, 52}, {0, 4, 55}}, 120, 4 + TAIL_SECONDS};
  if (p.params.at("seq_on") > 0.5) return {{{0, 4, 48}}, 120, 4 + TAIL_SECONDS};
  const double hold = p.category == "pad" || p.category == "fx" ? 4.0 : 2.0;
  return {{{0, hold, key}}, 0, hold + TAIL_SECONDS};
}

std::vector<float> render(const dsp::ParamMap& params, const Phrase& phrase) {
  synth::Kavra synth;
  synth.prepare(RATE, BLOCK);
  synth.set_params(params);
  const auto frames = static_cast<size_t>(phrase.seconds * RATE);
  std::vector<float> left(frames), right(frames), out;
  for (size_t at = 0; at < frames; at += BLOCK) {
    const size_t n = std::min<size_t>(BLOCK, frames - at);
    std::vector<dsp::MidiEvent> events;
    for (const Note& note : phrase.notes)
      for (const auto& [time, status] : {std::pair{note.start, 0x90}, std::pair{note.start + note.length, 0x80}}) {
        const auto frame = static_cast<size_t>(std::llround(time * RATE));
        if (frame >= at && frame < at + n)
          events.push_back({static_cast<uint32_t>(frame - at), {uint8_t(status), uint8_t(note.key), 100}, 3});
      }
    std::stable_sort(events.begin(), events.end(), [](auto& a, auto& b) { return a.frame < b.frame; });
    dsp::ProcessCtx ctx;
    ctx.midi = events;
    ctx.playing = phrase.tempo > 0;
    ctx.bpm = phrase.tempo > 0 ? phrase.tempo : 120.0;
    ctx.position = at;
    synth.process(std::span(left).subspan(at, n), std::span(right).subspan(at, n), ctx);
  }
  out.reserve(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    out.push_back(left[i]);
    out.push_back(right[i]);
  }
  return out;
}

double loudness(const std::vector<float>& interleaved) {
  ebur128_state* st = ebur128_init(2, static_cast<unsigned long>(RATE), EBUR128_MODE_I);
  ebur128_add_frames_float(st, interleaved.data(), interleaved.size() / 2);
  double lufs = -HUGE_VAL;
  ebur128_loudness_global(st, &lufs);
  ebur128_destroy(&st);
  return lufs;
}

// The level that brings the preset to the target, and the loudness it then has.
std::pair<double, double> calibrate(const presets::Preset& p, const Phrase& phrase, double target) {
  dsp::ParamMap params = p.params;
  double level = 0.0;
  double lufs = 0.0;
  for (int round = 0; round < 6; ++round) {
    params["level_db"] = level;
    lufs = loudness(render(params, phrase));
    if (!std::isfinite(lufs)) break;
    if (std::fabs(lufs - target) < 0.05) break;
    level = std::clamp(level + target - lufs, -36.0, 12.0);
  }
  return {std::round(level * 10) / 10, lufs};
}

bool fixed(std::string_view name) { return std::find(std::begin(FIXED), std::end(FIXED), name) != std::end(FIXED); }

// The text with the level field of the named preset's header replaced.
void set_header_level(std::string& text, std::string_view name, double level) {
  const std::string start = "= " + std::string(name) + " |";
  const size_t at = text.find("\n" + start);
  if (at == std::string::npos) return;
  const size_t line_end = text.find('\n', at + 1);
  const size_t last_bar = text.rfind('|', line_end);
  char buf[32];
  std::snprintf(buf, sizeof buf, " %.1f", level == 0 ? 0.0 : level);
  text.replace(last_bar + 1, line_end - last_bar - 1, buf);
}

std::string phrase_text(const Phrase& phrase) {
  std::string out;
  for (const Note& n : phrase.notes) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s%g %g %d 100", out.empty() ? "" : ";", n.start, n.length, n.key);
    out += buf;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: plenvor-kavra-levels PRESETS.TXT LEVELS.CSV\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  // The presets' names point into the text as read; the levels are written into a copy.
  const std::string original = buffer.str();
  std::string text = original;
  auto list = presets::parse(original);
  if (!list) {
    std::fprintf(stderr, "%s\n", list.error().message.c_str());
    return 1;
  }
  if (list->empty()) return 1;
  std::string csv = "name,notes,tempo,seconds,level_db,lufs,target\n";
  const double target = loudness(render(list->front().params, phrase_of(list->front())));
  for (const presets::Preset& p : *list) {
    const Phrase phrase = phrase_of(p);
    double level = p.params.at("level_db"), lufs = 0.0;
    if (fixed(p.name)) {
      lufs = loudness(render(p.params, phrase));
    } else {
      std::tie(level, lufs) = calibrate(p, phrase, target);
      set_header_level(text, p.name, level);
    }
    char row[200];
    std::snprintf(row, sizeof row, ",%s,%g,%g,%.1f,%.2f,%.2f\n", phrase_text(phrase).c_str(), phrase.tempo,
                  phrase.seconds, level, lufs, target);
    csv += std::string(p.name) + row;
    std::printf("%-24s %6.1f dB  %7.2f LUFS\n", std::string(p.name).c_str(), level, lufs);
  }
  std::printf("target %.2f LUFS\n", target);
  std::ofstream(argv[1], std::ios::binary) << text;
  std::ofstream(argv[2], std::ios::binary) << csv;
  return 0;
}
