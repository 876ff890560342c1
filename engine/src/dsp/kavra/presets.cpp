/*
 * Reads presets from a line-based text and looks them up by name. A header line opens a preset
 * filled with defaults, the lines after it change that preset's parameter map in order, and the
 * next header or the end of the text moves it to the finished list. The factory text is parsed
 * once, on first use, and the lookup returns pointers into that list. A name that fits no single
 * preset gives an error with suggestions.
 */
#include "dsp/kavra/presets.h"
#include "text/nearest.h"

#include <cstdio>
#include <cstdlib>

#include "dsp/kavra/legacy.h"
#include "dsp/kavra/patch.h"
#include "dsp/kavra/vocabulary.h"
#include "text/decimal.h"
#include "text/trim.h"

namespace plenvor::dsp::kavra::presets {
namespace {

// Keeps empty pieces, so n separators give n + 1 pieces: "a||b" has three. The field counts
// checked in header and envelope depend on this.
std::vector<std::string_view> split(std::string_view text, char at) {
  std::vector<std::string_view> out;
  for (size_t start = 0;;) {
    const size_t end = text.find(at, start);
    out.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return out;
    start = end + 1;
  }
}

// Unlike split, treats a run of ASCII white space as one gap and gives no empty pieces.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  size_t i = 0;
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  while (i < text.size()) {
    while (i < text.size() && space(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !space(text[i])) ++i;
    if (i > start) out.push_back(text.substr(start, i - start));
  }
  return out;
}

// The preset under construction.
struct Building {
  Preset preset;
  // Kept apart from the parameters until finish, so the header's level wins over a level_db copied
  // by an @ line or set by a later line.
  std::optional<double> level;
};

class Parser {
 public:
  Result<std::vector<Preset>> run(std::string_view text) {
    // Blank and comment lines are counted too, so the number in an error matches the text as an
    // editor shows it.
    size_t number = 0;
    for (std::string_view line : split(text, '\n')) {
      ++number;
      if (line.ends_with('\r')) line.remove_suffix(1);
      line = text::trim(line);
      if (line.empty() || line.starts_with('#')) continue;
      if (Status s = this->line(line); !s)
        return Error{"presets.txt line " + std::to_string(number) + ": " + s.error().message};
    }
    // No header follows the last preset, so it has to be closed here.
    finish();
    return std::move(done_);
  }

 private:
  Status line(std::string_view line) {
    if (line.starts_with('=')) return header(line.substr(1));
    // Past this check current_ is filled, which parent, setting, envelope and mod_row rely on.
    if (!current_) return Error{"settings before the first header"};
    if (line.starts_with('@')) return parent(text::trim(line.substr(1)));
    if (line.starts_with("seq:")) {
      auto steps = patch::parse_pattern(line.substr(4));
      if (!steps) return steps.error();
      patch::set_pattern(current_->preset.params, *steps);
      return {};
    }
    for (std::string_view token : words(line))
      if (Status s = setting(token); !s) return s;
    return {};
  }

  Status header(std::string_view rest) {
    auto fields = split(rest, '|');
    // The level is the optional fifth field; without it, level_db stays as the lines below leave
    // it.
    if (fields.size() < 4) return Error{"header is = Name | category | about | tags | level"};
    for (auto& f : fields) f = text::trim(f);
    if (std::find(std::begin(patch::CATEGORIES), std::end(patch::CATEGORIES), fields[1]) ==
        std::end(patch::CATEGORIES))
      return Error{"unknown category '" + std::string(fields[1]) + "'"};
    // Must come before emplace, which would destroy the preset still being built.
    finish();
    current_.emplace();
    Preset& p = current_->preset;
    p.name = fields[0];
    p.category = fields[1];
    p.about = fields[2];
    for (std::string_view tag : split(fields[3], ','))
      if (!text::trim(tag).empty()) p.tags.push_back(text::trim(tag));
    if (fields.size() > 4) current_->level = text::decimal(fields[4]);
    // Gives every row parameter a value before mod lines make set_mod read them.
    p.params = defaults();
    return {};
  }

  Status parent(std::string_view name) {
    // Copies the earlier preset's whole map, so an @ line belongs directly under the header:
    // settings above it would be lost. Only finished presets are searched, by exact name, so a
    // preset cannot be its own parent.
    for (const Preset& p : done_)
      if (p.name == name) {
        current_->preset.params = p.params;
        return {};
      }
    return Error{"no earlier preset '" + std::string(name) + "'"};
  }

  Status setting(std::string_view token) {
    const size_t eq = token.find('=');
    if (eq == std::string_view::npos) return Error{"'" + std::string(token) + "' is not name=value"};
    const std::string_view name = token.substr(0, eq), value = token.substr(eq + 1);
    // These four are shorthands for several parameters, so they are caught before the name lookup,
    // which wants a single parameter.
    if (name == "fenv" || name == "aenv") return envelope(token, name, value);
    if (name == "mod" || name == "wmod") return mod_row(token, name, value);
    const auto position = index(name);
    if (!position) return Error{"no parameter '" + std::string(name) + "'"};
    double v = 0.0;
    // A number for a CHOICE parameter is not taken as a position but goes to string_value, which
    // reads it as one of the written names.
    if (const auto plain = text::decimal(value); plain && kind(*position) != CHOICE) {
      v = *plain;
    } else {
      // The name has already been found, so the outer optional is filled; what can still fail is
      // the word inside.
      auto read = string_value(name, value);
      if (!*read) return read->error();
      v = **read;
    }
    return merge(current_->preset.params, ParamMap{{std::string(name), v}});
  }

  // "aenv=5,200,0.4,300" sets aenv_attack_ms to 5, aenv_decay_ms to 200, aenv_sustain to 0.4 and
  // aenv_release_ms to 300. All four are read before the merge, so a bad piece changes nothing.
  Status envelope(std::string_view token, std::string_view name, std::string_view value) {
    const auto pieces = split(value, ',');
    if (pieces.size() != 4) return Error{std::string(name) + "=attack,decay,sustain,release"};
    constexpr const char* FIELDS[] = {"_attack_ms", "_decay_ms", "_sustain", "_release_ms"};
    ParamMap values;
    for (size_t i = 0; i < 4; ++i) {
      const auto number = text::decimal(pieces[i]);
      if (!number) return Error{"bad number in " + std::string(token)};
      values.emplace(std::string(name) + FIELDS[i], *number);
    }
    return merge(current_->preset.params, values);
  }

  Status mod_row(std::string_view token, std::string_view name, std::string_view value) {
    const size_t colon = value.find(':');
    // The arrow is looked for only before the colon, and a missing colon carries npos on to the
    // same error. For "a>b:0.5" the arrow is at 1 and the colon at 3, which gives "a", "b" and
    // 0.5.
    const size_t arrow = colon == std::string_view::npos ? colon : value.substr(0, colon).find('>');
    if (arrow == std::string_view::npos) return Error{std::string(name) + "=source>destination:amount"};
    const auto amount = text::decimal(value.substr(colon + 1));
    if (!amount) return Error{"bad amount in " + std::string(token)};
    // The wheel is always stated, so a mod line that repeats an earlier wmod route turns its wheel
    // flag off.
    const json::Value request{{"from", std::string(value.substr(0, arrow))},
                              {"to", std::string(value.substr(arrow + 1, colon - arrow - 1))},
                              {"amount", *amount},
                              {"wheel", name == "wmod"}};
    return patch::set_mod(current_->preset.params, request);
  }

  // Does nothing when no preset is open, as at the first header.
  void finish() {
    if (!current_) return;
    if (current_->level) current_->preset.params.insert_or_assign("level_db", *current_->level);
    done_.push_back(std::move(current_->preset));
    current_.reset();
  }

  std::vector<Preset> done_;
  std::optional<Building> current_;
};

// Changes ASCII letters only; other bytes pass through.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Presets some word of at least 3 bytes of `name` names or tags, the first eight.
std::vector<std::string_view> close_by_words(std::span<const Preset> list, std::string_view name) {
  std::vector<std::string> ws;
  for (std::string_view w : words(name))
    if (w.size() >= 3) ws.push_back(lower(w));
  std::vector<std::string_view> out;
  for (const Preset& p : list) {
    const std::string n = lower(p.name);
    const bool close = std::any_of(ws.begin(), ws.end(), [&](const std::string& w) {
      return n.find(w) != std::string::npos ||
             std::any_of(p.tags.begin(), p.tags.end(), [&](std::string_view t) { return lower(t).find(w) != std::string::npos; });
    });
    if (close) out.push_back(p.name);
    if (out.size() == 8) break;
  }
  return out;
}

}  // namespace

Result<std::vector<Preset>> parse(std::string_view text) { return Parser{}.run(text); }

std::span<const Preset> all() {
  // The static list is built once, even with several threads calling, and is not changed
  // afterwards, so pointers and spans into it stay valid.
  static const std::vector<Preset> list = [] {
    auto parsed = parse(factory_text());
    if (!parsed) {
      std::fprintf(stderr, "Kavra factory presets: %s\n", parsed.error().message.c_str());
      std::abort();
    }
    return std::move(*parsed);
  }();
  return list;
}

// Reduces a name to its ASCII letters and digits, so "Big-Lead 2" and "big lead2" both become
// "biglead2". A name with none of these gives an empty key.
std::string key(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c >= 'A' && c <= 'Z')
      out += static_cast<char>(c - 'A' + 'a');
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
      out += c;
  }
  return out;
}

Result<const Preset*> find(std::string_view name) {
  const std::string n = legacy::preset_name(name);
  const std::string k = key(n);
  const auto list = all();
  // An exact key wins before partial matches are looked at, so a preset stays reachable when its
  // name is also part of a longer one.
  for (const Preset& p : list)
    if (key(p.name) == k) return &p;
  std::vector<const Preset*> partial;
  // An empty key is contained in every name, so it would match the whole list.
  if (!k.empty())
    for (const Preset& p : list)
      if (key(p.name).find(k) != std::string::npos) partial.push_back(&p);
  // A partial match counts only when it is the single one; several become the suggestions, up to
  // eight.
  if (partial.size() == 1) return partial[0];
  std::vector<std::string_view> close;
  for (size_t i = 0; i < partial.size() && i < 8; ++i) close.push_back(partial[i]->name);
  // Suggestions fall back in steps: partial matches, then presets sharing a word with the request,
  // then the nearest names.
  if (partial.empty()) close = close_by_words(list, n);
  if (close.empty()) {
    std::vector<std::string_view> names;
    for (const Preset& p : list) names.push_back(p.name);
    close = text::nearest(n, names, 8);
  }
  if (close.empty()) return Error{"no Kavra preset '" + n + "' (kavra_presets lists them)"};
  std::string message = "no Kavra preset '" + n + "'. Close: ";
  for (size_t i = 0; i < close.size(); ++i) message += (i ? ", " : "") + std::string(close[i]);
  return Error{message};
}

}  // namespace plenvor::dsp::kavra::presets
