// The description of a whole sound: its summary lines and its routes.
#include "dsp/ulvo/describe.h"

#include <array>
#include <vector>

#include "dsp/ulvo/patch.h"
#include "dsp/ulvo/vocabulary.h"

namespace plenvor::dsp::ulvo::patch {
namespace {

// Reads rows by name for one sound.
struct Sound {
  // Held by reference, so a Sound must not outlive the map it was built on; describe keeps both
  // within one call.
  const ParamMap& params;
  double at(std::string_view name) const { return value(params, row(name)); }
  std::string text_of(std::string_view name) const { return text(row(name), at(name)); }
  // The bare number without its unit: 0.12345 gives "0.123", where text_of would add what the
  // row's unit asks for.
  std::string short_of(std::string_view name) const { return number_text(short_form(at(name))); }
  // Switches are stored as doubles; the 0.5 threshold is the one text uses for "on" and "off".
  bool on(std::string_view name) const { return at(name) > 0.5; }
  // The lookup result is dereferenced unchecked, so a name must be an existing row. This matters
  // most for names put together from a prefix and a number, such as "osc" + "2" + "_pos": a row
  // renamed in the registry must be renamed here too.
  static size_t row(std::string_view name) { return *index(name); }
};

// The first slot's source row lends its word list to every slot, and to the via sources as well. A
// number without a word reads "?".
std::string source_name(uint32_t source) {
  const auto name = enum_text(MOD1_SRC, source);
  return name ? std::string(*name) : "?";
}

std::string voice_line(const Sound& s, const std::optional<std::string>& preset) {
  std::string out = preset ? "\"" + *preset + "\": " : "";
  out += s.text_of("mode");
  // The word is compared, not the enum number, so if the vocabulary spelled "poly" differently,
  // the voice count would drop out of the line without an error.
  if (s.text_of("mode") == "poly") out += " " + s.text_of("voices") + " voices";
  if (s.at("glide_ms") > 0.0) out += ", glide " + s.text_of("glide_ms") + (s.on("glide_legato") ? " (legato only)" : "");
  out += ", level " + s.text_of("level_db");
  if (s.at("pitch") != 0.0) out += ", pitch " + s.text_of("pitch");
  return out;
}

// n counts from 1, as the row names do. Settings at their neutral value are left out, so a plain
// oscillator gives only table, position, level and route.
std::string osc_line(const Sound& s, int n) {
  const std::string o = "osc" + std::to_string(n) + "_";
  std::string out = "osc" + std::to_string(n) + ": " + s.text_of(o + "table") + " pos " + s.short_of(o + "pos");
  // Octave, semi and fine go to number_text with the sign and without short_form, so all their
  // digits show: octave -1 with fine 7 adds ", -1 oct, +7 ct".
  if (s.at(o + "octave") != 0.0) out += ", " + number_text(s.at(o + "octave"), true) + " oct";
  if (s.at(o + "semi") != 0.0) out += ", " + number_text(s.at(o + "semi"), true) + " st";
  if (s.at(o + "fine") != 0.0) out += ", " + number_text(s.at(o + "fine"), true) + " ct";
  if (s.at(o + "unison") > 1.0)
    out += ", unison " + s.text_of(o + "unison") + " detune " + s.short_of(o + "detune") + " blend " +
           s.short_of(o + "blend") + " width " + s.short_of(o + "width");
  // Warp number 0 drops the whole clause, and only "fm" and "ring" go on to name a source.
  if (s.at(o + "warp") > 0.0) {
    const std::string warp = s.text_of(o + "warp");
    out += ", warp " + warp + " " + s.short_of(o + "warp_amt");
    if (warp == "fm" || warp == "ring") out += " from " + s.text_of(o + "warp_src");
  }
  out += ", level " + s.short_of(o + "level");
  if (s.at(o + "pan") != 0.0) out += ", pan " + s.short_of(o + "pan");
  if (s.at(o + "phase_rand") < 0.5) out += ", fixed phase";
  return out + " -> " + s.text_of(o + "route");
}

std::string filter_line(const Sound& s, int n) {
  const std::string f = "filter" + std::to_string(n) + "_";
  const std::string type = s.text_of(f + "type");
  std::string out = "filter" + std::to_string(n) + ": " + type + " " + s.text_of(f + "cutoff") + " res " +
                    s.short_of(f + "res");
  if (s.at(f + "drive") > 0.0) out += " drive " + s.short_of(f + "drive");
  if (s.at(f + "keytrack") != 0.0) out += " keytrack " + s.short_of(f + "keytrack");
  // "comb" and "formant" state their morph even at 0, because the filter reads it for those two
  // types, as damping and as vowel position. For other types it shows only when set.
  if (type == "comb" || type == "formant" || s.at(f + "morph") != 0.0) out += " morph " + s.short_of(f + "morph");
  if (s.at(f + "mix") < 1.0) out += " mix " + s.short_of(f + "mix");
  return out;
}

std::string lfo_line(const Sound& s, int n) {
  const std::string l = "lfo" + std::to_string(n) + "_";
  const std::string shape = s.text_of(l + "shape");
  // A sync above 0 takes the place of the free rate, so just one of the two is shown.
  std::string out = "lfo" + std::to_string(n) + ": " + shape + " " +
                    (s.at(l + "sync") > 0.0 ? s.text_of(l + "sync") : s.text_of(l + "rate"));
  if (!s.on(l + "retrig")) out += " free";
  if (s.on(l + "poly")) out += " per-voice";
  if (s.at(l + "fade_ms") > 0.0) out += " fade-in " + s.text_of(l + "fade_ms");
  if (shape == "steps") {
    // The count is stored as a double; the cast alone would turn 3.9999 into 3.
    const auto k = static_cast<int>(std::round(s.at(l + "steps")));
    out += " [";
    // The step rows are named s1, s2 and so on, so the count must not pass the last of them. Three
    // steps of 0, 0.5 and 1 read " [0 0.5 1]".
    for (int i = 1; i <= k; ++i) out += (i > 1 ? " " : "") + s.short_of(l + "s" + std::to_string(i));
    out += "]";
  }
  return out;
}

// unit is the index that chain_order hands out and that fx::OFFSETS is indexed by.
std::string unit_text(const Sound& s, size_t unit) {
  auto t = [&](std::string_view name) { return s.text_of(name); };
  switch (unit) {
    case fx::DIST: return "dist " + t("fx_dist_type") + " " + t("fx_dist_drive_db") + " mix " + t("fx_dist_mix");
    case fx::FILTER:
      return "filter " + t("fx_filter_type") + " " + t("fx_filter_cutoff") + " res " + t("fx_filter_res");
    case fx::CHORUS:
      return "chorus " + t("fx_chorus_rate_hz") + " depth " + t("fx_chorus_depth_ms") + " mix " + t("fx_chorus_mix");
    case fx::PHASER: return "phaser " + t("fx_phaser_rate_hz") + " mix " + t("fx_phaser_mix");
    case fx::FLANGER:
      return "flanger " + t("fx_flanger_rate_hz") + " fb " + t("fx_flanger_feedback") + " mix " + t("fx_flanger_mix");
    case fx::EQ:
      return "eq low " + t("fx_eq_low_db") + " @ " + t("fx_eq_low_hz") + ", mid " + t("fx_eq_mid_db") + " @ " +
             t("fx_eq_mid_hz") + ", high " + t("fx_eq_high_db") + " @ " + t("fx_eq_high_hz");
    case fx::COMP:
      if (s.on("fx_comp_mode")) return "multiband comp amount " + t("fx_comp_amount") + " mix " + t("fx_comp_mix");
      return "comp " + t("fx_comp_threshold_db") + " " + t("fx_comp_ratio") + ":1";
    case fx::DELAY:
      return "delay " + (s.at("fx_delay_sync") > 0.0 ? t("fx_delay_sync") : t("fx_delay_time_ms")) + " fb " +
             t("fx_delay_feedback") + (s.on("fx_delay_ping_pong") ? " ping-pong" : "") + " mix " + t("fx_delay_mix");
    case fx::REVERB: return "reverb size " + t("fx_reverb_size") + " mix " + t("fx_reverb_mix");
    case fx::SHIMMER:
      return "shimmer " + t("fx_shimmer_decay_s") + " s " + t("fx_shimmer_pitch") + " amount " +
             t("fx_shimmer_amount") + " mix " + t("fx_shimmer_mix");
    case fx::DIMENSION: return "dimension amount " + t("fx_dimension_amount") + " mix " + t("fx_dimension_mix");
    case fx::SHIFTER: return "shifter " + t("fx_shifter_mode") + " " + t("fx_shifter_hz") + " mix " + t("fx_shifter_mix");
    case fx::RESONATOR:
      return "resonator " + t("fx_resonator_chord") + " " + t("fx_resonator_tune") + " mix " + t("fx_resonator_mix");
    case fx::GATE: return "gate " + t("fx_gate_pattern") + " " + t("fx_gate_rate") + " mix " + t("fx_gate_mix");
    case fx::TAPE: return "tape stop " + t("fx_tape_stop");
    case fx::WAH: return "wah " + t("fx_wah_type") + " " + t("fx_wah_low_hz") + " mix " + t("fx_wah_mix");
    // The pump has no case of its own, so a unit added to the list without a case would be
    // described with the pump's rows.
    default: return "pump " + t("fx_pump_shape") + " " + t("fx_pump_rate") + " mix " + t("fx_pump_mix");
  }
}

std::string fx_line(const Sound& s) {
  std::string out;
  // Units follow the sound's own chain order, not the enum's. A unit is skipped when its switch,
  // the row at FX_FIRST plus its offset, is off.
  for (size_t u : chain_order(s.params))
    if (value(s.params, FX_FIRST + fx::OFFSETS[u]) > 0.5) out.append(out.empty() ? "" : " > ").append(unit_text(s, u));
  return "fx: " + (out.empty() ? "none" : out);
}

std::string route_text(const Route& r) {
  std::string out = source_name(r.source) + " -> " + std::string(ULVO_PARAMS[r.dest].name) + " " +
                    depth_text(r.dest, r.amount);
  // Source 0 stands for no via, so it is left out rather than named.
  if (r.via) out += " via " + source_name(r.via);
  return out;
}

// Lines 2 to 9: the sources, filters, envelopes and LFOs.
void voice_lines(const Sound& s, const std::array<bool, SOURCE_COUNT>& used, std::vector<std::string>& lines) {
  for (int n = 1; n <= 3; ++n)
    if (s.on("osc" + std::to_string(n) + "_on")) lines.push_back(osc_line(s, n));
  if (s.on("sub_on"))
    lines.push_back("sub: " + s.text_of("sub_shape") + " " + s.text_of("sub_octave") + " oct, level " +
                    s.short_of("sub_level") + " -> " + s.text_of("sub_route"));
  if (s.on("noise_on"))
    lines.push_back("noise: " + s.text_of("noise_type") + " level " + s.short_of("noise_level") + " color " +
                    s.short_of("noise_color") + " -> " + s.text_of("noise_route"));
  for (int n = 1; n <= 2; ++n)
    if (s.on("filter" + std::to_string(n) + "_on")) lines.push_back(filter_line(s, n));
  // Routing and balance relate the two filters to each other, so they need both to be on.
  if (s.on("filter1_on") && s.on("filter2_on"))
    lines.push_back("filters: " + s.text_of("routing") + ", balance " + s.short_of("filter_balance"));
  // The amplitude envelope is told whether or not a route uses it; the other envelopes need a
  // route.
  lines.push_back("env1 (amp): " + env_text(s.params, 0) + ", velocity->level " + s.short_of("velocity_amp"));
  // Sources 2 to 4 are envelopes 2 to 4, so n indexes used directly, while env_text counts from 0
  // and takes n - 1.
  for (size_t n = 2; n <= 4; ++n)
    if (used[n]) lines.push_back("env" + std::to_string(n) + ": " + env_text(s.params, n - 1));
  // LFO n is source n + 4: LFO 1 is entry 5 and LFO 4 is entry 8.
  for (int n = 1; n <= 4; ++n)
    if (used[static_cast<size_t>(n) + 4]) lines.push_back(lfo_line(s, n));
}

}  // namespace

// The routes are walked first, because voice_lines and the macro line must know which sources are
// in use. The same walk fills the JSON list and the text of the "mods" line, so both keep the
// order mod_rows gives.
json::Value describe(const ParamMap& params, const std::optional<std::string>& preset) {
  const Sound s{params};
  const std::vector<Route> routes = mod_rows(params);
  std::array<bool, SOURCE_COUNT> used{};
  json::Value mods = json::Value::array();
  std::string mod_texts;
  for (const Route& r : routes) {
    used[r.source] = true;
    // A via counts as use, so an envelope or LFO that serves only as a via still gets its line. A
    // via of 0 marks entry 0, which no line reads.
    if (r.via < SOURCE_COUNT) used[r.via] = true;
    // Slots are told counting from 1. The amount here is the rounded raw depth, while route_text
    // gives it in the destination's unit.
    json::Value item = {{"amount", short_form(r.amount)},
                        {"from", source_name(r.source)},
                        {"slot", r.slot + 1},
                        {"to", std::string(ULVO_PARAMS[r.dest].name)}};
    if (r.via) item["via"] = source_name(r.via);
    mods.push_back(std::move(item));
    mod_texts.append(mod_texts.empty() ? "" : "; ").append(route_text(r));
  }
  std::vector<std::string> lines{voice_line(s, preset)};
  voice_lines(s, used, lines);
  if (!routes.empty()) lines.push_back("mods: " + mod_texts);
  std::string macros;
  // Macros 1 to 4 are sources 15 to 18, the same offset macro_label uses; the two must change
  // together.
  for (size_t m = 0; m < 4; ++m)
    if (used[15 + m])
      macros.append(macros.empty() ? "" : ", ")
          .append("macro" + std::to_string(m + 1) + " = " + s.short_of("macro" + std::to_string(m + 1)) + " (" +
                  macro_label(params, m) + ")");
  if (!macros.empty()) lines.push_back("macros: " + macros);
  lines.push_back(fx_line(s));
  std::string summary;
  for (const std::string& line : lines) summary.append(summary.empty() ? "" : "\n").append(line);
  // size() is unsigned, so the subtraction relies on mod_rows giving at most MOD_SLOTS routes;
  // more would wrap around to a huge count.
  return json::Value{{"free_mod_slots", MOD_SLOTS - routes.size()},
                     {"mods", std::move(mods)},
                     {"preset", preset ? json::Value(*preset) : json::Value(nullptr)},
                     {"summary", std::move(summary)}};
}

}  // namespace plenvor::dsp::ulvo::patch
