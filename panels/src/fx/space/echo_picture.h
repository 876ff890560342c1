// The delay panel's picture: a beat grid, the dry hit and one bar per repeat (up for the left,
// down for the right, darker as the loop filters thin it out, a halo with wow and flutter), and
// the live shade of what ducking takes from every bar. Also the delay's derived display numbers
// and three knob texts.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/param_ref.h"
#include "dsp/params.h"
#include "fx/space/cache.h"
#include "theme/colour.h"

namespace plenvor::panels::fx::space {

// The 14 values of the delay in picture order.
enum EchoValue : size_t {
  TIME_MS, SYNC, FEEDBACK, PING_PONG, LOW_CUT, HIGH_CUT, MIX, STYLE, FEEL, SATURATION, WOBBLE, DUCK,
  WIDTH, HEADS, ECHO_VALUES
};
const std::array<dsp::ParamRef, ECHO_VALUES>& echo_params();

// What the delay panel derives from its values and the tempo.
struct EchoFrame {
  double bpm = 120, beat = 0.5;
  int style = 0;
  double delay = 0.35;  // T, seconds
  int count = 1;        // repeats until -60 dB
  double loop = 0.35;
  int bars = 1;
  double span = 2;
  double decay = 0.35;  // seconds to -60 dB
};
EchoFrame echo_frame(const std::array<double, ECHO_VALUES>& v, double bpm);

struct EchoGeometry {
  ImRect plot, frame;
  float mid = 0, half = 0;
};

// Bar length for a level: H at 0 dB, the minimum 1.5 from -60 dB down.
float echo_len(float half, float db);

// Fills the shapes, the bars' items (rectangle, level) for the picture.
void build_echo(ImDrawList& d, std::vector<Item>& items, const EchoGeometry& g, const EchoFrame& e,
                const std::array<double, ECHO_VALUES>& v, const dsp::ParamMap& params, theme::Rgba accent);

// Shades what ducking of `duck_db` takes off every stored bar; nothing at 0.2 dB or less.
void echo_duck(ImDrawList* p, const Cached& c, const EchoGeometry& g, float duck_db);

// The repeat's colour between light (k = 0) and dark (k = 1).
theme::Rgba repeat_colour(theme::Rgba accent, double k);

std::string feedback_text(double v);
std::string feel_text(double v);
std::string echo_width_text(double v);

}  // namespace plenvor::panels::fx::space
