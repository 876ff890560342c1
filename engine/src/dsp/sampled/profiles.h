// Playing profiles: what a key press and a key release do with a loaded instrument. The generic
// profile plays zones by key; the fretted one picks a string per note from the hand position and
// turns overlapping notes on one string into hammer-ons, pull-offs and slides. Profiles start and
// release voices of the player's pool; they never render and never allocate (audio thread only).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "dsp/sampled/voices.h"

namespace plenvor::dsp::sampled {

// The player's parameters as the profiles use them.
struct Settings {
  float release_ms = 120.0f;
  float slide_ms = 0.0f;
  float release_noise = 0.5f;
  float fret_noise = 0.4f;
  float humanize = 0.0f;
  float vel_curve = 0.0f;
  uint8_t string_lock = 0;
  bool legato = true;
  bool chan_strings = false;
};

enum class List { RELEASE, NOISE };

// What a profile works with for one event.
struct Cx {
  const Inst& inst;
  Voices& voices;
  const Settings& settings;
  uint32_t& rng;
  size_t art;
  uint64_t now;

  float random();  // 0..1, xorshift32
  // The shaped velocity, 1..127.
  float vel(int velocity);
  // amp, delay and detune of a humanized note start from a shaped velocity.
  VoiceStart note_start(size_t zone, float v, uint8_t note, uint8_t string);
  // Starts the release or noise articulations of the selected one; answers how many started.
  size_t fire(List list, On on, int note, uint8_t string, float velocity, float level);
  float rate() const { return voices.rate; }
  // Whether a voice slot still holds a live voice with this serial.
  bool live(uint16_t slot, uint64_t serial) const;
};

class Profile {
 public:
  virtual ~Profile() = default;
  virtual void reset() = 0;
  virtual void note_on(Cx& cx, uint8_t channel, uint8_t note, uint8_t velocity) = 0;
  virtual void note_off(Cx& cx, uint8_t channel, uint8_t note) = 0;
  virtual void control(Cx& /*cx*/, uint8_t /*channel*/, uint8_t /*controller*/, uint8_t /*value*/) {}
};

class Generic final : public Profile {
 public:
  void reset() override {}
  void note_on(Cx& cx, uint8_t channel, uint8_t note, uint8_t velocity) override;
  void note_off(Cx& cx, uint8_t channel, uint8_t note) override;
};

class FrettedProfile final : public Profile {
 public:
  struct String {
    uint64_t serial = 0;
    std::array<std::pair<uint8_t, uint8_t>, 4> stack{};
    uint16_t voice = 0xFFFF;
    uint16_t art = 0;
    uint8_t key = NO_KEY;
    uint8_t sounding = 0;
    uint8_t velocity = 0;
    uint8_t count = 0;
    bool held = false;
  };

  FrettedProfile() { reset(); }
  void reset() override;
  void note_on(Cx& cx, uint8_t channel, uint8_t note, uint8_t velocity) override;
  void note_off(Cx& cx, uint8_t channel, uint8_t note) override;
  // Moves a sounding string to a new note without a pluck.
  void legato_to(Cx& cx, size_t string, uint8_t note, uint8_t velocity);

  const String& string(size_t i) const { return strings_[i]; }
  float hand() const { return hand_; }

 private:
  bool live(const Cx& cx, const String& s) const { return cx.live(s.voice, s.serial); }
  std::optional<size_t> choose(Cx& cx, uint8_t channel, uint8_t note, bool chord) const;
  void pluck(Cx& cx, size_t j, uint8_t note, uint8_t velocity);
  void release_string(Cx& cx, size_t d);
  void follow(String& s, std::pair<bool, size_t> started, const Voices& voices);

  std::array<String, MAX_STRINGS> strings_{};
  uint64_t last_ = 0;
  float hand_ = 3.0f;
};

// The generic profile (index 0) and the fretted one (index 1).
struct Profiles {
  Generic generic;
  FrettedProfile fretted;
  Profile& at(size_t i) { return i == 1 ? static_cast<Profile&>(fretted) : generic; }
  void reset() {
    generic.reset();
    fretted.reset();
  }
};

}  // namespace plenvor::dsp::sampled
