#include <vector>

#include "assets/wav_writer.h"
#include "starter/content.h"
#include "starter/render.h"

namespace plenvor::starter {
namespace {

// A phrase in A minor at 120 BPM, one note a beat, each held for most of it: clear notes with
// gaps, so cutting by sung notes or by transients finds every one.
constexpr uint8_t MELODY[] = {57, 60, 64, 62, 60, 64, 67, 69};
constexpr double BEAT = 0.5, HOLD = 0.36, TAIL = 0.4;
constexpr float LEVEL = 0.7f;

}  // namespace

Status write_recording(const std::filesystem::path& file) {
  std::vector<Note> notes;
  for (size_t i = 0; i < std::size(MELODY); ++i) notes.push_back({i * BEAT, HOLD, MELODY[i], 100});
  const dsp::ParamMap sound{{"wave", 3.0},     {"attack_ms", 6.0}, {"decay_ms", 160.0}, {"sustain", 0.8},
                            {"release_ms", 90.0}, {"cutoff", 5000.0}, {"resonance", 0.7}, {"gain_db", -6.0}};
  std::vector<float> phrase = play("synth", sound, notes, std::size(MELODY) * BEAT + TAIL).mono();
  if (const float p = peak(phrase); p > 0.0f)
    for (float& x : phrase) x *= LEVEL / p;
  const std::vector<std::vector<float>> channels{std::move(phrase)};
  return assets::write_wav(file.string(), channels, 24, RATE);
}

}  // namespace plenvor::starter
