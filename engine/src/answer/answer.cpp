/*
 * Reads typed arguments out of a JSON object and turns note-grid texts into beats. The four short
 * readers share member for the lookup and then check the type without converting between kinds; s
 * reports a missing or mistyped value as an error, the others as an empty optional. grid_beats
 * works on plain text through number.
 */
#include "answer/answer.h"

#include <charconv>
#include <cmath>

#include "text/trim.h"

namespace plenvor::answer {
namespace {

// The pointer refers into args, so it is valid only while args lives unchanged.
const json::Value* member(const json::Value& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  const auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

// The whole text as a finite floating-point number.
std::optional<double> number(std::string_view t) {
  if (t.starts_with('+')) t.remove_prefix(1);  // "+1.5" reads as a number, as in common float parsers
  double v = 0.0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  // The whole text must be consumed: "1/16" stops at the slash and is refused here, which sends
  // grid_beats on to its fraction branch. from_chars also reads "inf" and "nan", hence the finite
  // check.
  if (ec != std::errc() || end != t.data() + t.size() || t.empty() || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace

Result<std::string> s(const json::Value& args, std::string_view key) {
  const json::Value* v = member(args, key);
  if (!v || !v->is_string()) return Error{"missing '" + std::string(key) + "'"};
  return v->get<std::string>();
}

std::optional<bool> ob(const json::Value& args, std::string_view key) {
  const json::Value* v = member(args, key);
  if (!v || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

std::optional<double> of(const json::Value& args, std::string_view key) {
  const json::Value* v = member(args, key);
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

std::optional<std::string> os(const json::Value& args, std::string_view key) {
  const json::Value* v = member(args, key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

Result<double> grid_beats(std::string_view text) {
  const std::string_view t = text::trim(text);
  if (const auto n = number(t); n && *n > 0.0) return *n;
  double factor = 1.0;
  std::string_view rest = t;
  if (!rest.empty()) {
    // At most one suffix is taken off, and it must go before the split or the denominator would
    // not parse.
    const char last = rest.back();
    if (last == 'T' || last == 't') factor = 0.6666666666666666;
    if (last == 'D' || last == 'd' || last == '.') factor = 1.5;
    if (factor != 1.0) rest.remove_suffix(1);
  }
  const size_t slash = rest.find('/');
  if (slash == std::string_view::npos)
    return Error{"bad grid '" + std::string(t) + "' \u2014 use e.g. 1/16, 1/8T"};
  const auto num = number(text::trim(rest.substr(0, slash)));
  const auto den = number(text::trim(rest.substr(slash + 1)));
  if (!num || !den || !(*num > 0.0) || !(*den > 0.0)) return Error{"bad grid"};
  // A whole note is 4 beats: "1/8T" gives 2/3 * 1 * 4 / 8 = 1/3.
  return factor * *num * 4.0 / *den;
}

}  // namespace plenvor::answer
