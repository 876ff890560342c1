#include "clap/param_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "text/case.h"
#include "text/decimal.h"
#include "text/switch_word.h"
#include "text/trim.h"
#include "text/utf8.h"

namespace plenvor::clap {
namespace {

// Fixed-point decimals of the exact value, ties to even, never in exponent form; a negative
// value keeps its minus sign even when it rounds to zero.
std::string fixed(double v, int decimals) {
  char buf[512];  // room for any finite double in fixed form with a few decimals
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  return std::string(buf, r.ptr);
}

// round() to the nearest integer, halves away from zero, written without a sign on zero.
std::string integer(double v) { return fixed(std::round(v) + 0.0, 0); }

std::string with_unit(std::string number, std::string_view unit) {
  number += ' ';
  number += unit;
  return number;
}

// The decimals a range needs so that the last digit's step is at most 2 % of its span: a text then
// reads back within 1 % of the span. None for an empty or unbounded range.
int decimals_for(double span) {
  if (!(span > 0.0) || !std::isfinite(span)) return 0;
  return std::clamp(static_cast<int>(std::ceil(-std::log10(0.02 * span))), 0, 6);
}

// A value in its unit with at least `least` decimals, more where the range needs them.
std::string continuous_text(std::string_view unit, double v, int least) {
  auto at = [least](int decimals) { return std::max(decimals, least); };
  if (unit.empty()) return fixed(v, at(3));
  if (unit == "%") return fixed(v, at(0)) + "%";
  if (unit == "s") return with_unit(fixed(v, at(2)), "s");
  if (unit == "dB") return with_unit(fixed(v, at(1)), "dB");
  if (unit == "ms")
    return std::fabs(v) >= 1000.0 ? with_unit(fixed(v / 1000.0, 2), "s") : with_unit(fixed(v, at(1)), "ms");
  if (unit == "Hz")
    return std::fabs(v) >= 1000.0 ? with_unit(fixed(v / 1000.0, 2), "kHz") : with_unit(fixed(v, at(1)), "Hz");
  if (unit == ":1") return fixed(v, at(1)) + ":1";
  if (unit == "st") {
    std::string number = fixed(v, at(2));
    if (!std::signbit(v)) number.insert(number.begin(), '+');
    return with_unit(std::move(number), "st");
  }
  return with_unit(fixed(v, at(2)), unit);
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::optional<double> choice_name(const ParamDef& d, std::string_view trimmed) {
  if (!d.value_names) return std::nullopt;
  const auto& names = *d.value_names;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string underscored = names[i];
    std::replace(underscored.begin(), underscored.end(), ' ', '_');
    if (equal_ignoring_ascii_case(trimmed, names[i]) || equal_ignoring_ascii_case(trimmed, underscored))
      return d.min + static_cast<double>(i);
  }
  return std::nullopt;
}

bool is_number_char(char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

}  // namespace

std::string value_text(const ParamDef& d, double v) {
  switch (d.kind) {
    case ParamKind::Switch: return v >= 0.5 ? "On" : "Off";
    case ParamKind::Choice: {
      if (d.value_names) {
        double index = std::max(std::round(v) - d.min, 0.0);
        if (index < static_cast<double>(d.value_names->size()))
          return (*d.value_names)[static_cast<size_t>(index)];
      }
      return integer(v);
    }
    case ParamKind::Whole:
      if (d.unit == ":1") return integer(v) + ":1";
      return d.unit.empty() || d.unit == "band" ? integer(v) : with_unit(integer(v), d.unit);
    case ParamKind::Continuous: break;
  }
  return continuous_text(d.unit, v, decimals_for(d.max - d.min));
}

std::optional<TypedValue> read_typed(const ParamDef& d, std::string_view text) {
  if (!text::valid_utf8(text)) return std::nullopt;
  std::string_view trimmed = text::trim(text);
  std::string lower = text::to_lower(trimmed);
  if (d.kind == ParamKind::Switch) {
    if (auto v = text::switch_word(lower)) return TypedValue{*v, true};
  }
  if (d.kind == ParamKind::Choice) {
    if (auto v = choice_name(d, trimmed)) return TypedValue{*v, true};
  }
  size_t n = 0;
  while (n < trimmed.size() && is_number_char(trimmed[n])) ++n;
  std::string_view number = trimmed.substr(0, n);
  const std::optional<double> read = text::decimal(number);
  if (!read) return std::nullopt;
  double v = *read;
  // The prefix is ASCII, so it has the same length in the lower-case text.
  std::string_view rest = text::trim(std::string_view(lower).substr(n));
  if (d.unit == "Hz" && rest.starts_with("khz")) v *= 1000.0;
  if (d.unit == "ms" && rest == "s") v *= 1000.0;
  return TypedValue{v, false};
}

}  // namespace plenvor::clap
