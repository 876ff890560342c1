// The reverb panel's picture: the dry hit, the pre-delay gap, the early reflections and the
// decay envelopes of the lows (filled) and the highs (a line) on a 60 dB scale; live, a dot at
// the output level on the low curve and a wavy line while the tail is modulated.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/param_ref.h"
#include "dsp/params.h"
#include "fx/space/cache.h"
#include "theme/colour.h"

namespace plenvor::panels::fx::space {

enum VerbValue : size_t {
  SIZE, DAMPING, PREDELAY_MS, VERB_LOW_CUT, VERB_WIDTH, VERB_MIX, ALGO, DECAY_S, PREDELAY_SYNC, VERB_HIGH_CUT,
  MOD_DEPTH, MOD_RATE, EARLY, VERB_DUCK, VERB_VALUES
};
const std::array<dsp::ParamRef, VERB_VALUES>& verb_params();

// The three numbers the panel's readouts show, kept in the picture's first two points.
struct VerbNumbers {
  float decay_low = 1, decay_high = 1, pre = 0;
};

struct VerbGeometry {
  ImRect plot, frame;
  float span = 1;
};

// The grid step for a span.
float time_step(float span);
// The 91 points of the envelope of a decay time.
std::vector<ImVec2> envelope(const VerbGeometry& g, float decay, float pre, float build);

void build_verb(ImDrawList& d, std::vector<ImVec2>& points, const VerbGeometry& g, const VerbNumbers& n,
                const dsp::ParamMap& params, theme::Rgba accent);
VerbNumbers verb_numbers(const Cached* c);

// The modulation shimmer along the decay and the dot at the output level `level_db`.
void verb_live(ImDrawList* p, const Cached& c, const VerbGeometry& g, float depth, float phase, float level_db);
// Where the level dot stands; none when the curve never falls to the level or it is -59 dB or less.
std::optional<ImVec2> level_dot(const Cached& c, const VerbGeometry& g, float level_db);

std::string verb_width_text(double v);
std::string early_text(double v);
std::string mod_rate_text(double v);
std::string_view algo_name(int a);

}  // namespace plenvor::panels::fx::space
