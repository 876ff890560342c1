// Value texts, depth texts, macro labels and envelope lines.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "dsp/ulvo/describe.h"
#include "dsp/ulvo/vocabulary.h"

namespace plenvor::dsp::ulvo::patch {
namespace {

double rounded(double v) { return std::round(v); }  // halves away from zero

// x scaled down by 1000 with 1 place from 100, 2... as the "k" and "s" forms take it.
std::string thousands(double x, std::string_view unit) {
  const double e = x / 1000.0;
  // Three digits are kept: 1234 gives 1.23, 12345 gives 12.3 and 123456 gives 123.
  const double m = e >= 100.0 ? 1.0 : e >= 10.0 ? 10.0 : 100.0;
  return number_text(rounded(e * m) / m) + std::string(unit);
}

void drop_endings(std::string& name) {
  // The inner loop also strips an ending that occurs twice in a row.
  for (std::string_view ending : {"_ms", "_db", "_hz"})
    while (name.ends_with(ending)) name.erase(name.size() - ending.size());
}

// Turns a row name into the word a player would look for: "filter1_cutoff" gives "cutoff",
// "osc1_pos" gives "wave", "osc1_level" gives "osc1" and "fx_delay_mix" gives "delay".
std::string label_of(std::string_view dest) {
  std::string name(dest);
  if (name.starts_with("fx_")) name.erase(0, 3);
  drop_endings(name);
  const size_t cut = name.find('_');
  const std::string section = name.substr(0, cut);
  // A name of one word is its own label, such as "pitch", or "glide_ms" once its ending is gone.
  if (cut == std::string::npos || cut + 1 == name.size()) return section;
  std::string tail = name.substr(cut + 1);
  std::replace(tail.begin(), tail.end(), '_', ' ');
  if (tail == "warp amt") return "warp";
  std::string out;
  // Walks the words between spaces. After the last word, i becomes tail.size() + 1, which ends the
  // loop; the tail is not empty here, so at least one word is read.
  for (size_t i = 0; i <= tail.size();) {
    const size_t end = std::min(tail.find(' ', i), tail.size());
    std::string word = tail.substr(i, end - i);
    // "mix" and "level" alone would not tell which part is meant, so the section name stands in
    // for them.
    if (word == "mix" || word == "level") word = section;
    if (word == "pos") word = "wave";
    if (word == "res") word = "resonance";
    out.append(out.empty() ? "" : " ").append(word);
    i = end + 1;
  }
  return out;
}

}  // namespace

std::string number_text(double v, bool sign) {
  v += 0.0;  // -0 reads as 0
  if (!std::isfinite(v)) return std::isnan(v) ? "nan" : v > 0 ? "inf" : "-inf";
  // The shortest round-trip digits, "d.ddde±x", laid out again without the exponent.
  char buf[64];
  // The sign is left to the end, so the digits are those of the magnitude. 0.125 comes out as
  // "1.25e-01": digits "125", point 0, text "0.125". 12.5 has point 2 and is split after "12";
  // 1500 has digits "15" and point 4, so two zeros are added.
  const auto end = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific).ptr;
  const std::string_view sci(buf, static_cast<size_t>(end - buf));
  const size_t e = sci.find('e');
  std::string digits(sci.substr(0, e));
  std::erase(digits, '.');
  int exponent = 0;
  // from_chars does not accept a leading plus, so it is stepped over; a minus is read as part of
  // the number.
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+'), sci.data() + sci.size(), exponent);
  const int point = exponent + 1;  // digits before the decimal point
  std::string out;
  if (point <= 0) {
    out = "0." + std::string(static_cast<size_t>(-point), '0') + digits;
  } else if (static_cast<size_t>(point) >= digits.size()) {
    out = digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
  } else {
    out = digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
  }
  if (v < 0.0) return "-" + out;
  // Zero gets no "+", even when a sign is asked for.
  return sign && v > 0.0 ? "+" + out : out;
}

double short_form(double v) {
  const double a = std::fabs(v);
  // The places are chosen from the magnitude before rounding, so -12.345 is scaled by 10 and gives
  // -12.3, while 9.999 is scaled by 100 and gives 10.
  const double m = a >= 100.0 ? 1.0 : a >= 10.0 ? 10.0 : a >= 1.0 ? 100.0 : 1000.0;
  return rounded(v * m) / m;
}

std::string text(size_t row, double x) {
  const std::string_view unit = ULVO_PARAMS[row].unit;
  // The switch to the larger unit is tested on the unrounded value: 999.7 still reads "1000 Hz".
  if (unit == "Hz") return x >= 1000.0 ? thousands(x, " kHz") : number_text(short_form(x)) + " Hz";
  if (unit == "ms") return x >= 1000.0 ? thousands(x, " s") : number_text(short_form(x)) + " ms";
  if (unit == "dB") return number_text(short_form(x)) + " dB";
  if (unit == "st") return number_text(short_form(x)) + " st";
  if (unit == "cents") return number_text(short_form(x)) + " ct";
  if (unit == "oct" || unit == "slot" || unit == "steps" || unit == "voices") return number_text(rounded(x));
  if (unit == "bool") return x > 0.5 ? "on" : "off";
  if (unit == "enum") {
    const auto name = enum_text(row, x);
    return name ? std::string(*name) : "?";
  }
  // A row with any other unit shows the bare number.
  return number_text(short_form(x));
}

std::string depth_text(size_t row, double amount) {
  const ParamSpec& p = ULVO_PARAMS[row];
  const std::string sign = amount < 0.0 ? "-" : "+";
  const double a = std::fabs(amount);
  const double span = p.max - p.min;
  // Depth on a frequency row is a share of its range in octaves: from 20 to 20000 Hz that is
  // log2(1000) = 9.97, so 0.5 gives "+4.98 oct". The ratio needs a minimum above 0; a row starting
  // at 0 falls through to the plain number at the end.
  if (p.unit == "Hz" && p.min > 0.0) return sign + number_text(short_form(a * std::log2(p.max / p.min))) + " oct";
  if (p.unit == "ms") return sign + number_text(rounded(a * 100.0)) + "% of range";
  // The linear units scale by the width of the range: -0.1 on a row from -60 to 0 gives "-6 dB".
  if (p.unit == "dB") return sign + number_text(short_form(a * span)) + " dB";
  if (p.unit == "st") return sign + number_text(short_form(a * span)) + " st";
  if (p.unit == "cents") return sign + number_text(short_form(a * span)) + " ct";
  return sign + number_text(short_form(a * span));
}

std::string macro_label(const ParamMap& params, size_t macro) {
  std::vector<std::string> labels;
  for (const Route& r : mod_rows(params)) {
    // Macro sources start at 15, and only a route's main source counts here, not its via.
    if (r.source != 15 + macro) continue;
    std::string label = label_of(ULVO_PARAMS[r.dest].name);
    // Labels are compared rather than rows, so routes to osc1_pos, osc2_pos and filter1_cutoff
    // give "wave + cutoff".
    if (std::find(labels.begin(), labels.end(), label) == labels.end()) labels.push_back(std::move(label));
  }
  if (labels.size() > 2) labels.resize(2);
  return labels.empty() ? "" : labels.size() == 1 ? labels[0] : labels[0] + " + " + labels[1];
}

std::string env_text(const ParamMap& params, size_t envelope) {
  // The reads below rely on these five rows standing in this order in the registry. Hold, at r +
  // 1, is told last and only when above 0.
  const size_t r = ENV1_ATTACK_MS + ENV_STRIDE * envelope;  // attack, hold, decay, sustain, release
  std::string out = "A " + text(r, value(params, r)) + " D " + text(r + 2, value(params, r + 2)) + " S " +
                    number_text(short_form(value(params, r + 3))) + " R " + text(r + 4, value(params, r + 4));
  if (const double hold = value(params, r + 1); hold > 0.0) out += " hold " + text(r + 1, hold);
  return out;
}

// Unlike label_of, this keeps the section and the "fx" prefix.
std::string short_label(std::string_view name) {
  std::string out(name);
  drop_endings(out);
  std::replace(out.begin(), out.end(), '_', ' ');
  return out;
}

}  // namespace plenvor::dsp::ulvo::patch
