#include "clap/desc.h"

#include <array>
#include <cstdio>
#include <cstdlib>

namespace plenvor::clap {
namespace {

constexpr std::string_view F_ULVO[] = {"synthesizer", "stereo"};
constexpr std::string_view F_KAVRA[] = {"synthesizer", "mono", "stereo"};
constexpr std::string_view F_TONNELL[] = {"drum-machine", "sampler", "drum", "stereo"};
constexpr std::string_view F_CHOP[] = {"sampler", "stereo"};
constexpr std::string_view F_SAMPLED[] = {"sampler", "stereo"};
constexpr std::string_view F_SYNTH[] = {"synthesizer", "stereo"};
constexpr std::string_view F_DRUMS[] = {"drum-machine", "drum", "stereo"};
constexpr std::string_view F_VOCODER[] = {"vocoder", "filter", "stereo"};
constexpr std::string_view F_LINDELL[] = {"chords", "utility"};
constexpr std::string_view F_TUNE[] = {"pitch-correction", "pitch-shifter", "stereo"};
constexpr std::string_view F_TOVRIN[] = {"distortion", "stereo"};
constexpr std::string_view F_VOICE[] = {"pitch-shifter", "stereo"};
constexpr std::string_view F_RESONANCE[] = {"equalizer", "mixing", "stereo"};
constexpr std::string_view F_RIDER[] = {"mixing", "utility", "stereo"};
constexpr std::string_view F_HALFTIME[] = {"glitch", "stereo"};
constexpr std::string_view F_EQ[] = {"equalizer", "mixing", "stereo"};
constexpr std::string_view F_COMPRESSOR[] = {"compressor", "mixing", "stereo"};
constexpr std::string_view F_GATE[] = {"gate", "expander", "stereo"};
constexpr std::string_view F_DEESSER[] = {"de-esser", "mixing", "stereo"};
constexpr std::string_view F_LIMITER[] = {"limiter", "mastering", "stereo"};
constexpr std::string_view F_MULTIBAND[] = {"compressor", "mastering", "stereo"};
constexpr std::string_view F_FET[] = {"compressor", "mixing", "stereo"};
constexpr std::string_view F_OPTO[] = {"compressor", "mixing", "stereo"};
constexpr std::string_view F_BUSCOMP[] = {"compressor", "mastering", "stereo"};
constexpr std::string_view F_CLIPPER[] = {"limiter", "distortion", "stereo"};
constexpr std::string_view F_TRANSIENT[] = {"transient-shaper", "stereo"};
constexpr std::string_view F_IMAGER[] = {"utility", "mixing", "stereo"};
constexpr std::string_view F_TUBEEQ[] = {"equalizer", "mixing", "stereo"};
constexpr std::string_view F_BASSENH[] = {"mixing", "stereo"};
constexpr std::string_view F_SATURATOR[] = {"distortion", "stereo"};
constexpr std::string_view F_RETRO[] = {"distortion", "lo-fi", "stereo"};
constexpr std::string_view F_AMP[] = {"distortion", "stereo"};
constexpr std::string_view F_DELAY[] = {"delay", "stereo"};
constexpr std::string_view F_REVERB[] = {"reverb", "stereo"};
constexpr std::string_view F_CHORUS[] = {"chorus", "stereo"};
constexpr std::string_view F_PHASER[] = {"phaser", "stereo"};
constexpr std::string_view F_FLANGER[] = {"flanger", "stereo"};
constexpr std::string_view F_TREMOLO[] = {"tremolo", "stereo"};
constexpr std::string_view F_SHIMMER[] = {"reverb", "pitch-shifter", "stereo"};
constexpr std::string_view F_OTT[] = {"compressor", "stereo"};
constexpr std::string_view F_DISTORTION[] = {"distortion", "stereo"};
constexpr std::string_view F_SHIFTER[] = {"frequency-shifter", "stereo"};
constexpr std::string_view F_GATER[] = {"glitch", "stereo"};
constexpr std::string_view F_AUTOWAH[] = {"filter", "stereo"};
constexpr std::string_view F_PUMP[] = {"compressor", "stereo"};

constexpr std::array<Def, ROW_COUNT> TABLE = {{
    {"ulvo", "Ulvo", F_ULVO, "Instrument|Synth", 0, &traits::ULVO},
    {"kavra", "Kavr", F_KAVRA, "Instrument|Synth", 0},
    {"tonnell", "Tonl", F_TONNELL, "Instrument|Drum", 0, &traits::TONNELL},
    {"chop", "Chop", F_CHOP, "Instrument|Sampler", 0},
    {"sampled", "Smpl", F_SAMPLED, "Instrument|Sampler", 0, &traits::SAMPLED},
    {"synth", "Bsyn", F_SYNTH, "Instrument|Synth", 0},
    {"drums", "Drum", F_DRUMS, "Instrument|Drum", 0},
    {"vocoder", "Keel", F_VOCODER, "Fx|Modulation", 1, &traits::VOCODER},
    {"lindell", "Lind", F_LINDELL, "Fx|Tools", 2, &traits::LINDELL},
    {"tune", "Tune", F_TUNE, "Fx|Pitch Shift", 1, &traits::TUNE},
    {"tovrin", "Tvrn", F_TOVRIN, "Fx|Distortion", 1},
    {"voice", "Voic", F_VOICE, "Fx|Pitch Shift", 1, &traits::VOICE},
    {"resonance", "Rsnc", F_RESONANCE, "Fx|EQ", 1},
    {"rider", "Ridr", F_RIDER, "Fx|Dynamics", 1},
    {"halftime", "HTim", F_HALFTIME, "Fx|Modulation", 1},
    {"eq", "Pequ", F_EQ, "Fx|EQ", 1, &traits::EQ},
    {"compressor", "Comp", F_COMPRESSOR, "Fx|Dynamics", 1, &traits::SIDECHAIN},
    {"gate", "Gate", F_GATE, "Fx|Dynamics", 1, &traits::SIDECHAIN},
    {"deesser", "DeEs", F_DEESSER, "Fx|Dynamics", 1},
    {"limiter", "Limt", F_LIMITER, "Fx|Dynamics", 1},
    {"multiband", "MbCp", F_MULTIBAND, "Fx|Dynamics", 1, &traits::SIDECHAIN},
    {"fet", "FetC", F_FET, "Fx|Dynamics", 1},
    {"opto", "Opto", F_OPTO, "Fx|Dynamics", 1},
    {"buscomp", "BusC", F_BUSCOMP, "Fx|Dynamics", 1, &traits::SIDECHAIN},
    {"clipper", "Clip", F_CLIPPER, "Fx|Dynamics", 1},
    {"transient", "Trns", F_TRANSIENT, "Fx|Dynamics", 1},
    {"imager", "Imgr", F_IMAGER, "Fx|Spatial", 1},
    {"tubeeq", "TbEQ", F_TUBEEQ, "Fx|EQ", 1},
    {"bassenh", "BsEn", F_BASSENH, "Fx|Restoration", 1},
    {"saturator", "Satu", F_SATURATOR, "Fx|Distortion", 1},
    {"retro", "Retr", F_RETRO, "Fx|Distortion", 1},
    {"amp", "Ampl", F_AMP, "Fx|Distortion", 1},
    {"delay", "Dlay", F_DELAY, "Fx|Delay", 1},
    {"reverb", "Rvrb", F_REVERB, "Fx|Reverb", 1},
    {"chorus", "Chrs", F_CHORUS, "Fx|Modulation", 1},
    {"phaser", "Phsr", F_PHASER, "Fx|Modulation", 1},
    {"flanger", "Flng", F_FLANGER, "Fx|Modulation", 1},
    {"tremolo", "Trem", F_TREMOLO, "Fx|Modulation", 1},
    {"shimmer", "Shmr", F_SHIMMER, "Fx|Reverb", 1},
    {"ott", "MbSq", F_OTT, "Fx|Dynamics", 1},
    {"distortion", "Dist", F_DISTORTION, "Fx|Distortion", 1},
    {"shifter", "FShf", F_SHIFTER, "Fx|Modulation", 1},
    {"gater", "Gatr", F_GATER, "Fx|Modulation", 1},
    {"autowah", "AWah", F_AUTOWAH, "Fx|Filter", 1},
    {"pump", "Pump", F_PUMP, "Fx|Dynamics", 1, &traits::SIDECHAIN},
}};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::span<const Def, ROW_COUNT> defs() { return TABLE; }

void fatal(const char* message) {
  std::fprintf(stderr, "plenvor: %s\n", message);
  std::abort();
}

std::string Def::clap_id() const { return std::string(CLAP_ID_PREFIX) + std::string(id); }

const dsp::BuiltinInfo& Def::info() const {
  const dsp::BuiltinInfo* row = dsp::builtin_info(id);
  if (!row) fatal("every plugin row names a built-in");
  return *row;
}

std::string first_sentence(std::string_view help) {
  size_t p = help.find(". ");
  std::string_view s = p == std::string_view::npos ? help : help.substr(0, p + 1);
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return std::string(s);
}

std::string Def::description() const { return first_sentence(info().help); }

bool Def::sidechain() const { return kind == KIND_AUDIO_EFFECT && traits->sidechain; }

bool Def::sidechain_switch() const { return sidechain() && !traits->carrier; }

namespace desc {
std::optional<std::pair<uint32_t, const Def*>> find(std::string_view clap_id) {
  if (clap_id.size() <= CLAP_ID_PREFIX.size() || !clap_id.starts_with(CLAP_ID_PREFIX)) return std::nullopt;
  std::string_view rest = clap_id.substr(CLAP_ID_PREFIX.size());
  for (uint32_t i = 0; i < ROW_COUNT; ++i)
    if (TABLE[i].id == rest) return std::make_pair(i, &TABLE[i]);
  return std::nullopt;
}
}  // namespace desc

}  // namespace plenvor::clap
