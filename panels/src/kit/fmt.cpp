/*
 * Turns values into display text, reads typed text back and snaps values to the step that the text
 * can show. The functions taking a kind first fold it with normal, then switch on it. Typed text
 * loses its unit in parse and goes on to read_number, which checks the whole grammar before
 * converting; note names are tried when that fails. The bands in quant mirror those in show, so a
 * change to one needs the same change in the other.
 */
#include "kit/fmt.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "analysis/note_names.h"
#include "text/case.h"
#include "text/trim.h"

namespace plenvor::panels::kit {

namespace {

// Folds unnamed byte values into Note, so that the switches below need no default case.
Fmt normal(Fmt k) { return static_cast<uint8_t>(k) > 8 ? Fmt::Note : k; }

bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Removes repeats too: "5dbdb" becomes "5". The suffix must not be empty, or the loop would never
// end.
std::string_view strip_suffix(std::string_view s, std::string_view suffix) {
  while (ends_with(s, suffix)) s.remove_suffix(suffix.size());
  return s;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Roughly where the leading digit of a valid unsigned number stands (positive for magnitudes of
// 1 and above): enough to tell overflow from underflow.
long decimal_exponent(std::string_view body) {
  // Examples: "150" gives 3, "0.002" gives -3 and "1e400" gives 1 + 400 = 401. Expects text that
  // read_number has already checked, so at least one digit follows an "e".
  long position = 0, exponent = 0;
  bool seen_point = false, seen_digit = false;
  size_t i = 0;
  for (; i < body.size() && body[i] != 'e'; ++i) {
    if (body[i] == '.') {
      seen_point = true;
    } else if (body[i] != '0' || seen_digit) {
      if (!seen_digit && seen_point) --position;
      seen_digit = true;
      if (!seen_point) ++position;
    } else if (seen_point) {
      --position;
    }
  }
  if (i < body.size()) {
    long e = 0;
    const char* first = body.data() + i + 1;
    // from_chars does not accept a leading plus.
    if (*first == '+') ++first;
    const auto res = std::from_chars(first, body.data() + body.size(), e);
    exponent = res.ec == std::errc() ? e : (*first == '-' ? -100000 : 100000);
  }
  return position + exponent;
}

// The strict number grammar of typed values: sign, digits with an optional point (one digit at
// least), optional exponent; or inf, infinity, nan. Lower-case text expected.
std::optional<double> read_number(std::string_view s) {
  std::string_view body = s;
  bool negative = false;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  if (body == "inf" || body == "infinity") return negative ? -HUGE_VAL : HUGE_VAL;
  if (body == "nan") return negative ? -NAN : NAN;
  // Checked by hand because from_chars would accept the front of "12abc" and stop there. "5." and
  // ".5" pass; ".", "1e" and a second sign do not.
  size_t i = 0, digits = 0;
  while (i < body.size() && is_digit(body[i])) ++i, ++digits;
  if (i < body.size() && body[i] == '.') {
    ++i;
    while (i < body.size() && is_digit(body[i])) ++i, ++digits;
  }
  if (digits == 0) return std::nullopt;
  if (i < body.size() && body[i] == 'e') {
    ++i;
    if (i < body.size() && (body[i] == '+' || body[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < body.size() && is_digit(body[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  if (i != body.size()) return std::nullopt;
  double v = 0;
  // from_chars reads exactly this grammar once the sign is off; it gives the nearest double, and
  // out-of-range magnitudes saturate to infinity or zero as the user meant.
  const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
  if (ec == std::errc::result_out_of_range) {
    // from_chars leaves v untouched when out of range, so the direction is worked out from the
    // text: "1e400" becomes infinity, "1e-400" zero.
    v = decimal_exponent(body) > 0 ? HUGE_VAL : 0.0;
  } else if (ec != std::errc() || end != body.data() + body.size()) {
    return std::nullopt;
  }
  return negative ? -v : v;
}

}  // namespace

double round_half_away(double x) { return std::round(x); }

std::string fixed(double v, int decimals, bool sign) {
  // The largest double has 309 digits before the point; with sign and point that leaves room for
  // 89 decimals.
  std::array<char, 400> buf;
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals);
  std::string out(buf.data(), res.ptr);
  if (sign && out.front() != '-') out.insert(out.begin(), '+');
  return out;
}

std::string fmt_hz(double v) {
  // The band is chosen before rounding: 1234 shows as "1.23 kHz", but 999.6 as "1000 Hz".
  if (v >= 10000) return fixed(v / 1000, 1) + " kHz";
  if (v >= 1000) return fixed(v / 1000, 2) + " kHz";
  if (v >= 100) return fixed(v, 0) + " Hz";
  return fixed(v, 1) + " Hz";
}

std::string note_name(uint8_t note) {
  static constexpr const char* NAMES[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  // The arithmetic is done in int, so notes 0 to 11 get octave -1 instead of wrapping. Note 61 is
  // "C#4".
  return std::string(NAMES[note % 12]) + std::to_string(note / 12 - 1);
}

std::string show(Fmt kind, double v) {
  switch (normal(kind)) {
    case Fmt::Hz: return fmt_hz(v);
    // Values that would round to zero get a fixed text, which avoids "+0.0" and "-0.0".
    case Fmt::Db: return std::fabs(v) < 0.05 ? "0.0 dB" : fixed(v, 1, true) + " dB";
    case Fmt::Plain: return fixed(v, 2);
    case Fmt::Percent: return fixed(v * 100, 0) + " %";
    case Fmt::Ms: return fixed(v, v >= 100 ? 0 : 1) + " ms";
    case Fmt::Ratio: return fixed(v, 1) + ":1";
    case Fmt::Cents: return std::fabs(v) < 0.5 ? "0 ct" : fixed(v, 0, true) + " ct";
    case Fmt::Semitones: return std::fabs(v) < 0.05 ? "0.0 st" : fixed(v, 1, true) + " st";
    case Fmt::Note: break;
  }
  // NaN and values outside 0 to 127 are dealt with before the cast, which is undefined for values
  // a byte cannot hold.
  const double n = std::isnan(v) ? 0.0 : std::clamp(round_half_away(v), 0.0, 127.0);
  return note_name(static_cast<uint8_t>(n));
}

std::string fmt_param(std::string_view unit, double v) {
  if (unit.empty()) return fixed(v * 100, 0) + "%";
  if (unit == "Q") return "Q " + fixed(v, 2);
  if (unit == "Hz") {
    if (v >= 10000) return fixed(v / 1000, 1) + " kHz";
    if (v >= 1000) return fixed(v / 1000, 2) + " kHz";
    return fixed(v, 0) + " Hz";
  }
  if (unit == "dB") return fixed(v, 1, true) + " dB";
  if (unit == "ms") return show(Fmt::Ms, v);
  if (unit == ":1") return show(Fmt::Ratio, v);
  if (unit == "beats") return v <= 0 ? "free" : fixed(v, 2) + " bt";
  return fixed(v, 2) + " " + std::string(unit);
}

std::optional<double> parse(Fmt kind, std::string_view typed) {
  kind = normal(kind);
  const std::string_view trimmed = text::trim(typed);
  // Must outlive s, which is a view into it.
  const std::string lowered = text::to_lower(trimmed);
  std::string_view s = lowered;
  double factor = 1;
  switch (kind) {
    case Fmt::Hz:
      // "2.5 kHz" is cut to "2.5 k", then to "2.5" with a factor of 1000, giving 2500.
      s = text::trim(strip_suffix(s, "hz"));
      if (!s.empty() && s.back() == 'k') {
        s = text::trim(s.substr(0, s.size() - 1));
        factor = 1000;
      }
      break;
    case Fmt::Db: s = strip_suffix(s, "db"); break;
    case Fmt::Percent:
      while (!s.empty() && s.back() == '%') s.remove_suffix(1);
      factor = 0.01;
      break;
    case Fmt::Ms: s = strip_suffix(s, "ms"); break;
    case Fmt::Ratio: s = s.substr(0, s.find(':')); break;
    case Fmt::Cents:
      s = strip_suffix(strip_suffix(s, "cents"), "ct");
      while (!s.empty() && s.back() == 'c') s.remove_suffix(1);
      break;
    case Fmt::Semitones: s = strip_suffix(s, "st"); break;
    case Fmt::Plain:
    case Fmt::Note: break;
  }
  s = text::trim(s);
  while (!s.empty() && s.front() == '+') s.remove_prefix(1);
  // Percent divides by 100 because 0.01 has no exact binary form, and multiplying by it could add
  // an error. No range is applied here; field clamps the result.
  if (const auto n = read_number(s)) return factor == 0.01 ? *n / 100 : *n * factor;
  if (kind == Fmt::Note) {
    // Reached after the number attempt, so "60" is read as a note number. The name is passed on in
    // the case it was typed in.
    if (const auto note = analysis::parse_note(trimmed)) return static_cast<double>(*note);
  }
  return std::nullopt;
}

double quant(Fmt kind, double v) {
  double step = 1;
  switch (normal(kind)) {
    // 1234 has step 10 and snaps to 1230, which is what "1.23 kHz" says.
    case Fmt::Hz: step = v >= 10000 ? 100 : v >= 1000 ? 10 : v >= 100 ? 1 : 0.1; break;
    case Fmt::Db:
    case Fmt::Ratio:
    case Fmt::Semitones: step = 0.1; break;
    case Fmt::Plain:
    case Fmt::Percent: step = 0.01; break;
    case Fmt::Ms: step = v >= 100 ? 1 : 0.1; break;
    case Fmt::Cents:
    case Fmt::Note: step = 1; break;
  }
  return round_half_away(v / step) * step;
}

}  // namespace plenvor::panels::kit
