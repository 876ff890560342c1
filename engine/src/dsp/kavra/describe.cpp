// The plain-language description of a patch.
#include <charconv>
#include <cmath>
#include <cstdio>

#include "dsp/kavra/patch.h"
#include "dsp/kavra/vocabulary.h"

namespace plenvor::dsp::kavra::patch {
namespace {

// Turns a parameter map into a JSON object of short English phrases about the sound it sets.
// describe() wraps the map in a Reader, which looks parameters up by name and gives them as
// numbers, switches or choice names, and passes it to helpers that each word one part. The
// modulation rows are worded first, because they mark the LFOs that the LFO list then shows. A
// name given to the Reader must be one that index() finds, since the result is dereferenced
// without a check.
class Reader {
 public:
  explicit Reader(const ParamMap& map) : map_(map) {}
  double operator()(std::string_view name) const { return value(map_, *index(name)); }
  bool on(std::string_view name) const { return (*this)(name) > 0.5; }
  std::string name_of(std::string_view name) const {
    // A value with no text in the vocabulary gives "?", so the phrase is still built.
    return std::string(enum_text(*index(name), (*this)(name)).value_or("?"));
  }
  const ParamMap& map() const { return map_; }

 private:
  // Held by reference, so the map must outlive the Reader.
  const ParamMap& map_;
};

// The format must take exactly one double. Text beyond 63 characters is cut off, since snprintf
// keeps the last place for the terminator.
std::string fixed(const char* format, double x) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, x);
  return buf;
}

// The shortest decimal that reads back as x ("2", "12.5").
std::string plain(double x) {
  char buf[64];
  // to_chars writes no terminator, so the string's length comes from the end pointer.
  const auto end = std::to_chars(buf, buf + sizeof buf, x).ptr;
  return std::string(buf, end);
}

// Only the plus needs adding, as a negative number brings its own minus: 7 gives "+7" and -5 gives
// "-5".
std::string signed_plain(double x) { return (x >= 0 ? "+" : "") + plain(x); }

// The unit is chosen before rounding: 1500 gives "1.50 s", while 999.7 stays in milliseconds and
// reads "1000 ms".
std::string time_text(double ms) { return ms >= 1000 ? fixed("%.2f s", ms / 1000) : fixed("%.0f ms", ms); }

// The number n, 1 to 3, builds the parameter names, so 2 reads "osc2_wave" and "mix_osc2". Sync is
// looked up for oscillator 2 alone, and the low range and keyboard switches for oscillator 3
// alone.
std::string oscillator(const Reader& r, int n) {
  const std::string p = "osc" + std::to_string(n) + "_";
  std::string out = "osc" + std::to_string(n) + " " + r.name_of(p + "wave") + " " + r.name_of(p + "octave") + "'";
  if (r(p + "wave") >= 3) out += " shape " + fixed("%.2f", r(p + "shape"));
  if (r(p + "semi") != 0) out += " " + signed_plain(r(p + "semi")) + " st";
  if (r(p + "fine") != 0) out += " " + fixed("%+.0f", r(p + "fine")) + " ct";
  if (n == 2 && r.on("osc2_sync")) out += ", hard-synced to osc1";
  if (n == 3 && r.on("osc3_lfo")) out += ", low range (modulator)";
  if (n == 3 && r("osc3_keytrack") < 0.5) out += ", keyboard off";
  return out + ", level " + fixed("%.2f", r("mix_osc" + std::to_string(n)));
}

// Sources at level 0 are left out, so the array is empty when all three are.
json::Value mixer(const Reader& r) {
  json::Value out = json::Value::array();
  if (r("mix_sub") > 0)
    out.push_back("sub " + r.name_of("sub_octave") + " oct " + r.name_of("sub_wave") + " " + fixed("%.2f", r("mix_sub")));
  if (r("mix_noise") > 0) out.push_back(r.name_of("noise_type") + " noise " + fixed("%.2f", r("mix_noise")));
  if (r("feedback") > 0) out.push_back("feedback (overdrive loop) " + fixed("%.2f", r("feedback")));
  return out;
}

std::string filter(const Reader& r) {
  const double cutoff = r("cutoff");
  // The self-oscillation note tests the unrounded resonance: 0.889 prints as "0.89" but does not
  // get it.
  return "ladder " + r.name_of("slope") + " dB, cutoff " +
         (cutoff >= 1000 ? fixed("%.2f kHz", cutoff / 1000) : fixed("%.0f Hz", cutoff)) + ", resonance " +
         fixed("%.2f", r("resonance")) + (r("resonance") >= 0.89 ? " (self-oscillating)" : "") + ", drive " +
         fixed("%.2f", r("drive")) + ", keytrack " + r.name_of("keytrack") + ", envelope " +
         fixed("%+.2f", r("env_amount")) + (r.on("bass_comp") ? ", bass kept" : "");
}

std::string envelope(const Reader& r, const std::string& p) {
  std::string out = "A " + time_text(r(p + "attack_ms")) + " D " + time_text(r(p + "decay_ms")) + " S " +
                    fixed("%.2f", r(p + "sustain")) + " R " + time_text(r(p + "release_ms"));
  if (r.on(p + "loop")) out += ", looping";
  if (r(p + "velocity") > 0) out += ", velocity " + fixed("%.2f", r(p + "velocity"));
  return out;
}

// The active rows' phrases; marks the LFOs they use.
json::Value mods(const Reader& r, bool (&lfo_used)[3]) {
  // Flags are only ever set here, so the caller must pass them cleared.
  json::Value out = json::Value::array();
  for (int n = 1; n <= 6; ++n) {
    const std::string p = "mod" + std::to_string(n) + "_";
    const double src = r(p + "src"), dst = r(p + "dst"), amount = r(p + "amount");
    // A row needs a source, a destination and a nonzero amount. Written as a negated test, it also
    // skips a row whose source or destination is NaN.
    if (!(src > 0 && dst > 0 && amount != 0)) continue;
    std::string depth;
    // The amount is scaled to the destination's unit: 0.5 reads "+12.00 st" for destinations 1 and
    // 2, and "+2.50 oct" for destination 3. Other destinations show the bare amount.
    if (std::round(dst) == 1 || std::round(dst) == 2)
      depth = fixed("%+.2f st", amount * 24);
    else if (std::round(dst) == 3)
      depth = fixed("%+.2f oct", amount * 5);
    else
      depth = fixed("%+.2f", amount);
    out.push_back(r.name_of(p + "src") + " -> " + r.name_of(p + "dst") + " " + depth +
                  (r.on(p + "wheel") ? " x mod wheel" : ""));
    // Sources 1 and 2 are the LFOs and index the flags directly, which is why the array has three
    // places and place 0 stays unused.
    if (src >= 1 && src <= 2) lfo_used[static_cast<int>(src)] = true;
  }
  return out;
}

json::Value lfos(const Reader& r, const bool (&lfo_used)[3]) {
  json::Value out = json::Value::array();
  for (int n = 1; n <= 2; ++n) {
    if (!lfo_used[n]) continue;
    const std::string p = "lfo" + std::to_string(n) + "_";
    // A sync choice above 0 replaces the rate in Hz, which is then not shown.
    const std::string rate = r(p + "sync") > 0 ? r.name_of(p + "sync") : fixed("%.2f Hz", r(p + "rate"));
    out.push_back("lfo" + std::to_string(n) + " " + r.name_of(p + "shape") + " " + rate +
                  (r.on(p + "retrig") ? ", restarts per note" : ""));
  }
  return out;
}

json::Value output(const Reader& r) {
  json::Value out = json::Value::array();
  if (r("out_drive") > 0) out.push_back("output drive " + fixed("%.2f", r("out_drive")));
  if (r.on("delay_on")) {
    const std::string time = r("delay_sync") > 0 ? r.name_of("delay_sync") : time_text(r("delay_ms"));
    out.push_back("tape delay " + time + " feedback " + fixed("%.2f", r("delay_feedback")) + " mix " +
                  fixed("%.2f", r("delay_mix")));
  }
  if (r.on("spring_on"))
    out.push_back("spring decay " + fixed("%.2f", r("spring_decay")) + " mix " + fixed("%.2f", r("spring_mix")));
  return out;
}

std::string voicing(const Reader& r) {
  // In duo the note priority and envelope trigger settings are not mentioned.
  if (r.on("voicing")) return "duo (two notes: low on osc1/osc3/sub, high on osc2)";
  return "mono, " + r.name_of("priority") + " note priority, envelopes " + r.name_of("env_trigger");
}

std::string glide(const Reader& r) {
  // The negated test sends NaN to "off" along with zero and negative times.
  if (!(r("glide_ms") > 0)) return "off";
  return time_text(r("glide_ms")) + " " + r.name_of("glide_curve") + ", " + r.name_of("glide_mode");
}

std::string arp(const Reader& r) {
  return r.name_of("arp_mode") + " " + plain(r("arp_octaves")) + " oct, " + r.name_of("arp_rate") + " gate " +
         fixed("%.2f", r("arp_gate")) + (r("arp_swing") > 0 ? " swing " + fixed("%.2f", r("arp_swing")) : "") +
         (r.on("arp_latch") ? ", latched" : "");
}

std::string sequencer(const Reader& r) {
  return plain(r("seq_length")) + " steps of " + r.name_of("seq_rate") + ", gate " + fixed("%.2f", r("seq_gate")) +
         ": " + pattern_text(r.map());
}

// JSON has no infinity or NaN, so those become null.
json::Value number(double x) { return std::isfinite(x) ? json::Value(x) : json::Value(nullptr); }

}  // namespace

json::Value describe(const ParamMap& map, std::optional<std::string_view> preset) {
  const Reader r(map);
  bool lfo_used[3] = {false, false, false};
  // Must run before lfos(), which reads the flags set here; the rows wait in a local until their
  // key's turn in the order below.
  json::Value rows = mods(r, lfo_used);
  json::Value changed = json::Value::object();
  for (const auto& [name, v] : sparse(map)) changed[name] = v;
  json::Value out = json::Value::object();
  // Keys in byte order.
  out["age"] = number(r("age"));
  out["amp_env"] = envelope(r, "aenv_");
  if (r.on("arp_on")) out["arp"] = arp(r);
  out["changed"] = std::move(changed);
  out["filter"] = filter(r);
  out["filter_env"] = envelope(r, "fenv_");
  out["glide"] = glide(r);
  out["instrument"] = "Kavra";
  out["level_db"] = number(r("level_db"));
  out["lfos"] = lfos(r, lfo_used);
  out["mixer"] = mixer(r);
  out["mods"] = std::move(rows);
  out["oscillators"] = json::Value{oscillator(r, 1), oscillator(r, 2), oscillator(r, 3)};
  out["output"] = output(r);
  // The key is present even without a preset, with null as its value, whereas "arp" and "seq" are
  // absent when switched off.
  out["preset"] = preset ? json::Value(std::string(*preset)) : json::Value(nullptr);
  if (r.on("seq_on")) out["seq"] = sequencer(r);
  out["voicing"] = voicing(r);
  return out;
}

}  // namespace plenvor::dsp::kavra::patch
