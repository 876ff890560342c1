// Modulation rows by name and the step pattern's text form.
#include <utf8proc.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "dsp/kavra/patch.h"
#include "dsp/kavra/vocabulary.h"
#include "text/trim.h"

namespace plenvor::dsp::kavra::patch {
namespace {

// Opens with the closing quote because parse_pattern puts the other quote and the word in front.
constexpr std::string_view NOT_A_STEP =
    "' is not a step: a semitone number (0, 12, -5) or r for a rest, with ! accent, / glide, ~ tie";

// The name must be a known parameter: the result of index is used without a check.
double at(const ParamMap& map, const std::string& name) {
  return value(map, *index(name));
}

std::string row_name(int row, std::string_view field) {
  return "mod" + std::to_string(row) + "_" + std::string(field);
}

// Steps count from 1 in parameter names, so step 1 and "note" give "seq_s1_note".
std::string step_name(size_t step, std::string_view field) {
  return "seq_s" + std::to_string(step) + "_" + std::string(field);
}

// The first row routing src to dst, else the first free one (source, destination or amount 0).
std::optional<int> pick_row(const ParamMap& map, double src, double dst) {
  // The search for the same route runs over all six rows before any free row is considered. In one
  // pass, a free row 1 would be taken while row 3 already held the route, and the route would then
  // exist twice.
  for (int n = 1; n <= 6; ++n)
    if (at(map, row_name(n, "src")) == src && at(map, row_name(n, "dst")) == dst) return n;
  for (int n = 1; n <= 6; ++n)
    if (at(map, row_name(n, "src")) == 0 || at(map, row_name(n, "dst")) == 0 || at(map, row_name(n, "amount")) == 0)
      return n;
  return std::nullopt;
}

// Splits at runs of Unicode white space; bytes that are not UTF-8 belong to tokens.
std::vector<std::string_view> tokens(std::string_view text) {
  std::vector<std::string_view> out;
  size_t start = 0, i = 0;
  while (i < text.size()) {
    // A byte that does not decode leaves c negative and counts as length 1, so it stays in its
    // token and the loop still moves on.
    utf8proc_int32_t c = -1;
    const auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                                    static_cast<utf8proc_ssize_t>(text.size() - i), &c);
    const size_t len = n > 0 ? static_cast<size_t>(n) : 1;
    if (c >= 0 && text::is_white_space(static_cast<char32_t>(c))) {
      if (i > start) out.push_back(text.substr(start, i - start));
      // The next token starts after this space. In a run of spaces i equals start each time, so no
      // empty tokens come out.
      start = i + len;
    }
    i += len;
  }
  if (i > start) out.push_back(text.substr(start, i - start));
  return out;
}

std::optional<seq::Step> step_of(std::string_view token) {
  seq::Step step;
  std::string_view body = token;
  // Marks are taken off the end in any order, and repeats do no harm: "12/!" sets accent, then
  // glide, and leaves "12".
  while (!body.empty() && (body.back() == '!' || body.back() == '/' || body.back() == '~')) {
    (body.back() == '!' ? step.accent : body.back() == '/' ? step.glide : step.tie) = true;
    body.remove_suffix(1);
  }
  if (body.empty()) return std::nullopt;
  if (body == "rest" || (body.size() == 1 && std::string_view("rR_-.").find(body[0]) != std::string_view::npos)) {
    // A rest keeps the marks already read, and its note stays at the default.
    step.on = false;
    return step;
  }
  while (!body.empty() && body.front() == '+') body.remove_prefix(1);
  // std::from_chars accepts a minus but no plus, which is why leading plus signs are stripped
  // first.
  const std::string_view digits = body.starts_with('-') ? body.substr(1) : body;
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  int32_t n = 0;
  const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), n);
  // A number too large for int32_t is refused, while one that fits is pulled into two octaves
  // either way: 30 becomes 24.
  if (ec != std::errc() || end != body.data() + body.size()) return std::nullopt;
  step.note = static_cast<int8_t>(std::clamp(n, -24, 24));
  return step;
}

// Clamps while still a double, because casting an out-of-range double to an integer is undefined.
// NaN counts as 0 and is then held to the range, so a NaN seq_length gives 1.
int64_t rounded(double x, int64_t lo, int64_t hi) {
  if (std::isnan(x)) return std::clamp<int64_t>(0, lo, hi);
  return static_cast<int64_t>(std::clamp(std::round(x), static_cast<double>(lo), static_cast<double>(hi)));
}

}  // namespace

// Everything that can fail comes before the first write, so a refused request leaves the map as it
// was.
Status set_mod(ParamMap& map, const json::Value& request) {
  const auto text_at = [&](const char* key) -> const json::Value* {
    if (!request.is_object()) return nullptr;
    const auto it = request.find(key);
    return it != request.end() && it->is_string() ? &*it : nullptr;
  };
  const json::Value* from = text_at("from");
  if (!from) return Error{"each mod needs 'from'"};
  const json::Value* to = text_at("to");
  if (!to) return Error{"each mod needs 'to'"};
  // Row 1's name lists serve for whichever row is picked later, so the six rows must share the
  // same sources and destinations.
  const auto src = enum_value(*index("mod1_src"), from->get_ref<const std::string&>());
  if (!src) return src.error();
  const auto dst = enum_value(*index("mod1_dst"), to->get_ref<const std::string&>());
  if (!dst) return dst.error();
  // The request is known to be an object here, since "from" was found in it.
  const auto amount_it = request.find("amount");
  if (amount_it == request.end() || !amount_it->is_number()) return Error{"each mod needs 'amount' (-1 to 1)"};
  const double amount = std::clamp(amount_it->get<double>(), -1.0, 1.0);
  const auto wheel_it = request.find("wheel");
  // -1: not given, so the row keeps its wheel.
  const int wheel = wheel_it != request.end() && wheel_it->is_boolean() ? int(wheel_it->get<bool>()) : -1;
  const auto row = pick_row(map, *src, *dst);
  if (!row) return Error{"all six modulation rows are in use; set one's amount to 0 to free it"};
  // The wheel flag is cleared with the rest, because a later route that does not mention the wheel
  // keeps whatever the row holds.
  if (amount == 0.0) {
    for (const char* field : {"src", "dst", "amount", "wheel"}) map.insert_or_assign(row_name(*row, field), 0.0);
    return {};
  }
  map.insert_or_assign(row_name(*row, "src"), *src);
  map.insert_or_assign(row_name(*row, "dst"), *dst);
  map.insert_or_assign(row_name(*row, "amount"), amount);
  if (wheel >= 0) map.insert_or_assign(row_name(*row, "wheel"), static_cast<double>(wheel));
  return {};
}

Result<std::vector<seq::Step>> parse_pattern(std::string_view text) {
  const auto words = tokens(text);
  if (words.empty()) return Error{"the pattern is empty"};
  if (words.size() > STEPS) return Error{"a pattern has at most 16 steps"};
  std::vector<seq::Step> steps;
  for (std::string_view word : words) {
    const auto step = step_of(word);
    if (!step) return Error{"'" + std::string(word) + std::string(NOT_A_STEP)};
    steps.push_back(*step);
  }
  return steps;
}

// Writes all 16 steps even for a short pattern, so the tail of a longer earlier one cannot
// reappear when seq_length is raised.
void set_pattern(ParamMap& map, const std::vector<seq::Step>& steps) {
  for (size_t n = 1; n <= STEPS; ++n) {
    const seq::Step s = n <= steps.size() ? steps[n - 1] : seq::Step{};
    map.insert_or_assign(step_name(n, "note"), static_cast<double>(s.note));
    map.insert_or_assign(step_name(n, "on"), s.on ? 1.0 : 0.0);
    map.insert_or_assign(step_name(n, "tie"), s.tie ? 1.0 : 0.0);
    map.insert_or_assign(step_name(n, "accent"), s.accent ? 1.0 : 0.0);
    map.insert_or_assign(step_name(n, "glide"), s.glide ? 1.0 : 0.0);
  }
  // An empty list still gives length 1, the least that steps_of accepts.
  map.insert_or_assign("seq_length", static_cast<double>(std::clamp<size_t>(steps.size(), 1, STEPS)));
}

std::vector<seq::Step> steps_of(const ParamMap& map) {
  // Holding the length to 1..16 keeps every step name built below a known parameter, whatever
  // number the map contains.
  const auto length = static_cast<size_t>(rounded(at(map, "seq_length"), 1, static_cast<int64_t>(STEPS)));
  std::vector<seq::Step> steps(length);
  for (size_t n = 1; n <= length; ++n) {
    seq::Step& s = steps[n - 1];
    // The bounds are those of int8_t, not the 24 semitones of the text form; they only make the
    // cast fit.
    s.note = static_cast<int8_t>(rounded(at(map, step_name(n, "note")), -128, 127));
    s.on = at(map, step_name(n, "on")) > 0.5;
    s.tie = at(map, step_name(n, "tie")) > 0.5;
    s.accent = at(map, step_name(n, "accent")) > 0.5;
    s.glide = at(map, step_name(n, "glide")) > 0.5;
  }
  return steps;
}

// Reading the text back is not exact for every map: a rest loses its stored note, and a note
// beyond 24 semitones, such as 30, is printed in full but clamped by step_of.
std::string pattern_text(const ParamMap& map) {
  std::string out;
  for (const seq::Step& s : steps_of(map)) {
    if (!out.empty()) out += ' ';
    out += s.on ? std::to_string(s.note) : "r";
    if (s.accent) out += '!';
    if (s.glide) out += '/';
    if (s.tie) out += '~';
  }
  return out;
}

}  // namespace plenvor::dsp::kavra::patch
