// A rig: the saved setup of the amp effect (which amp plays, its settings, its cabinet curve and
// level), and its JSON text, which is the plug-in's state and the body of a user rig.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovrin/instrument.h"
#include "tovrin/nam/capture.h"
#include "tovrin/neural/learned.h"
#include "tovrin/report.h"

namespace plenvor::tovrin {

// Points of a rig's cabinet curve.
inline constexpr size_t CURVE_POINTS = 60;

struct Rig {
  uint32_t format = 1;
  std::string name;
  Instrument instrument = Instrument::guitar;
  std::string voicing;
  double gain_db = 0.0;
  double tight_hz = 0.0;
  double push_db = 0.0;
  double sag = 0.0;
  double low_clean = 0.0;
  std::vector<float> cab_db;  // 60 gains in dB at 25 x 2^(i/6) Hz
  double level_db = 0.0;
  std::optional<Report> report;
  std::optional<std::string> target;
  double target_rms = 0.0;
  std::optional<neural::Learned> learned;
  std::optional<nam::Capture> nam;

  bool operator==(const Rig&) const = default;
};

// The rig a text holds, or none: no text, text that is not one rig record (with nothing but
// white space after it), or a curve that is not 60 values long. The reason is not kept.
std::optional<Rig> parse_rig(std::optional<std::string_view> text);

// The rig's compact JSON text, keys in declaration order, absent optional records left out.
std::string rig_text(const Rig& rig);

}  // namespace plenvor::tovrin
