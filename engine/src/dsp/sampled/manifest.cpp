#include "dsp/sampled/manifest.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <system_error>

#include "engine/home.h"
#include "files/temp_file.h"
#include "json/document.h"
#include "json/parse.h"
#include "json/read.h"
#include "json/record.h"
#include "json/value.h"
#include "json/write.h"
#include "text/utf8.h"

namespace plenvor::dsp::sampled {

namespace fs = std::filesystem;

namespace {

using json::Fault;
using json::put;
using json::read_record;
using json::Shape;
using json::text_of;
using json::texts_of;

using json::float32_of;
using json::map_of;
using json::put_optional;

// A pair of integers of type T.
template <class T>
json::Result<std::pair<T, T>> pair_of(const json::Node& v) {
  constexpr std::string_view EXPECTED = "a tuple of size 2";
  if (!v.value().is_array()) return json::type_error(v, EXPECTED);
  if (v.size() != 2) return json::invalid_length(v, EXPECTED);
  auto a = json::integer_of<T>(v.item(0));
  if (!a) return a.error();
  auto b = json::integer_of<T>(v.item(1));
  if (!b) return b.error();
  return std::pair<T, T>{*a, *b};
}

// A list of at most `limit` records.
template <class T, class Read>
Fault put_records(std::vector<T>& target, const json::Node& v, Read&& read, size_t limit, std::string_view what) {
  return json::put_list(target, v, read, limit, std::string(what) + ", the limit of one instrument");
}

// A record whose required keys need not lead its key order: `required` marks them.
template <size_t N, class Take>
Fault read_with_required(const json::Node& node, const Shape& shape, std::bitset<N> required, Take&& take) {
  std::bitset<N> seen;
  if (Fault f = read_record(node, shape, [&](size_t i, const json::Node& v) -> Fault {
        seen.set(i);
        return take(i, v);
      }))
    return f;
  for (size_t i = 0; i < N; ++i)
    if (required.test(i) && !seen.test(i)) return json::missing_field(node, shape.keys[i]);
  return std::nullopt;
}

constexpr std::array<std::string_view, 2> POSITION_KEYS = {"string", "fret"};
constexpr Shape POSITION_SHAPE{"struct Position", "struct Position with 2 elements", POSITION_KEYS, 2};

Fault read_position(Position& p, const json::Node& node) {
  return read_record(node, POSITION_SHAPE, [&](size_t i, const json::Node& v) -> Fault {
    return put(i == 0 ? p.string : p.fret, json::integer_of<uint8_t>(v));
  });
}

json::Result<Position> position_of(const json::Node& v) {
  Position p;
  if (Fault f = read_position(p, v)) return *f;
  return p;
}

constexpr std::array<std::string_view, 9> SAMPLE_KEYS = {"files",  "gain_db", "tune_cents", "loop_frames", "peak_db",
                                                         "heard_vel", "root", "offset",   "end"};
constexpr Shape SAMPLE_SHAPE{"struct Sample", "struct Sample with 9 elements", SAMPLE_KEYS, 1};

Fault read_sample(Sample& s, const json::Node& node) {
  return read_record(node, SAMPLE_SHAPE, [&](size_t i, const json::Node& v) -> Fault {
    switch (i) {
      case 0: return put(s.files, map_of<std::string>(v, text_of));
      case 1: return put(s.gain_db, float32_of(v));
      case 2: return put(s.tune_cents, float32_of(v));
      case 3: return put_optional(s.loop_frames, v, pair_of<uint64_t>);
      case 4: return put_optional(s.peak_db, v, float32_of);
      case 5: return put_optional(s.heard_vel, v, json::integer_of<uint8_t>);
      case 6: return put_optional(s.root, v, json::integer_of<uint8_t>);
      case 7: return put_optional(s.offset, v, json::integer_of<uint64_t>);
      default: return put_optional(s.end, v, json::integer_of<uint64_t>);
    }
  });
}

constexpr std::array<std::string_view, 2> LAYER_KEYS = {"vel", "rr"};
constexpr Shape LAYER_SHAPE{"struct Layer", "struct Layer with 2 elements", LAYER_KEYS, 2};

Fault read_layer(Layer& l, const json::Node& node) {
  return read_record(node, LAYER_SHAPE, [&](size_t i, const json::Node& v) -> Fault {
    if (i == 0) return put(l.vel, pair_of<uint8_t>(v));
    return put_records(l.rr, v, read_sample, MAX_ROUND_ROBINS, "round robins");
  });
}

constexpr std::array<std::string_view, 6> ZONE_KEYS = {"root", "keys", "position", "pedal", "from", "layers"};
constexpr Shape ZONE_SHAPE{"struct Zone", "struct Zone with 6 elements", ZONE_KEYS, 1};

Fault read_zone(Zone& z, const json::Node& node) {
  return read_with_required<6>(node, ZONE_SHAPE, std::bitset<6>("100001"), [&](size_t i, const json::Node& v) -> Fault {
    switch (i) {
      case 0: return put(z.root, json::integer_of<uint8_t>(v));
      case 1: return put_optional(z.keys, v, pair_of<uint8_t>);
      case 2: return put_optional(z.position, v, position_of);
      case 3: return put_optional(z.pedal, v, text_of);
      case 4: return put_optional(z.from, v, json::integer_of<uint8_t>);
      default: return put_records(z.layers, v, read_layer, MAX_LAYERS, "velocity layers");
    }
  });
}

constexpr std::array<std::string_view, 9> ARTICULATION_KEYS = {"id", "name", "kind", "mode", "keyswitch",
                                                               "for", "on", "via", "zones"};
constexpr Shape ARTICULATION_SHAPE{"struct Articulation", "struct Articulation with 9 elements", ARTICULATION_KEYS, 1};

Fault read_articulation(Articulation& a, const json::Node& node) {
  return read_with_required<9>(node, ARTICULATION_SHAPE, std::bitset<9>("000000101"),
                               [&](size_t i, const json::Node& v) -> Fault {
                                 switch (i) {
                                   case 0: return put(a.id, text_of(v));
                                   case 1: return put(a.name, text_of(v));
                                   case 2: return put(a.kind, text_of(v));
                                   case 3: return put(a.mode, text_of(v));
                                   case 4: return put_optional(a.keyswitch, v, json::integer_of<uint8_t>);
                                   case 5: return put_optional(a.for_id, v, text_of);
                                   case 6: return put_optional(a.on, v, text_of);
                                   case 7: return put_optional(a.via, v, text_of);
                                   default: return put_records(a.zones, v, read_zone, MAX_ZONES, "zones");
                                 }
                               });
}

constexpr std::array<std::string_view, 2> STRING_KEYS = {"name", "open"};
constexpr Shape STRING_SHAPE{"struct StringDef", "struct StringDef with 2 elements", STRING_KEYS, 2};

Fault read_string(StringDef& s, const json::Node& node) {
  return read_record(node, STRING_SHAPE, [&](size_t i, const json::Node& v) -> Fault {
    if (i == 0) return put(s.name, text_of(v));
    return put(s.open, json::integer_of<uint8_t>(v));
  });
}

constexpr std::array<std::string_view, 2> FRETTED_KEYS = {"strings", "frets"};
constexpr Shape FRETTED_SHAPE{"struct Fretted", "struct Fretted with 2 elements", FRETTED_KEYS, 1};

json::Result<Fretted> fretted_of(const json::Node& node) {
  Fretted f;
  if (Fault fault = read_record(node, FRETTED_SHAPE, [&](size_t i, const json::Node& v) -> Fault {
        if (i == 0) return put_records(f.strings, v, read_string, 256, "strings");
        return put(f.frets, json::integer_of<uint8_t>(v));
      }))
    return *fault;
  return f;
}

constexpr std::array<std::string_view, 7> ART_KEYS = {"hero", "thumb", "backdrop", "accent", "palette", "credit", "about"};
constexpr Shape ART_SHAPE{"struct Art", "struct Art with 7 elements", ART_KEYS, 0};

json::Result<Art> art_of(const json::Node& node) {
  Art a;
  std::string* texts[] = {&a.hero, &a.thumb, &a.backdrop, &a.accent, nullptr, &a.credit, &a.about};
  if (Fault f = read_record(node, ART_SHAPE, [&](size_t i, const json::Node& v) -> Fault {
        if (i == 4) return put(a.palette, texts_of(v));
        return put(*texts[i], text_of(v));
      }))
    return *f;
  return a;
}

constexpr std::array<std::string_view, 18> MANIFEST_KEYS = {
    "format",  "id",    "name",     "profile", "family",  "tags",          "about", "license", "credit",
    "source",  "outputs", "range", "level_db", "fretted", "articulations", "play",  "made",    "art"};
constexpr Shape MANIFEST_SHAPE{"struct Manifest", "struct Manifest with 18 elements", MANIFEST_KEYS, 0};

Fault read_manifest_text(Manifest& m, size_t i, const json::Node& v) {
  std::string* texts[] = {nullptr, &m.id, &m.name, &m.profile, &m.family, nullptr, &m.about, &m.license, &m.credit, &m.source};
  return put(*texts[i], text_of(v));
}

Fault read_manifest_field(Manifest& m, size_t i, const json::Node& v) {
  switch (i) {
    case 0: return put(m.format, json::integer_of<uint32_t>(v));
    case 5: return put(m.tags, texts_of(v));
    case 10: return put(m.outputs, texts_of(v));
    case 11: return put(m.range, pair_of<uint8_t>(v));
    case 12: return put(m.level_db, float32_of(v));
    case 13: return put_optional(m.fretted, v, fretted_of);
    case 14: return put_records(m.articulations, v, read_articulation, MAX_ARTICULATIONS, "articulations");
    case 15: return put(m.play, map_of<double>(v, json::number_of));
    case 16: return put(m.made, map_of<std::string>(v, text_of));
    case 17: return put_optional(m.art, v, art_of);
    default: return read_manifest_text(m, i, v);
  }
}

// Refuses what is within every list's own limit but over the whole instrument's.
Status over_limits(const Manifest& m) {
  size_t zones = 0, layers = 0, rrs = 0, files = 0;
  for (const Articulation& a : m.articulations) {
    zones += a.zones.size();
    for (const Zone& z : a.zones) {
      layers += z.layers.size();
      for (const Layer& l : z.layers) {
        rrs += l.rr.size();
        for (const Sample& s : l.rr) files += s.files.size();
      }
    }
  }
  const std::pair<size_t, size_t> counts[] = {{zones, MAX_ZONES}, {layers, MAX_LAYERS}, {rrs, MAX_ROUND_ROBINS},
                                              {files, MAX_FILE_ENTRIES}};
  const char* names[] = {"zones", "velocity layers", "round robins", "sample file names"};
  for (size_t i = 0; i < 4; ++i)
    if (counts[i].first > counts[i].second)
      return Error{"more than " + std::to_string(counts[i].second) + " " + names[i] + ", the limit of one instrument"};
  return {};
}

std::string display(const fs::path& path) { return text::lossy_utf8(path.native()); }

// A text in double quotes, with backslash escapes for quotes, backslashes and control characters.
std::string quoted(const std::string& s) { return json::write_compact(json::Value(text::lossy_utf8(s))); }

bool has_parent_step(const fs::path& name) {
  return std::any_of(name.begin(), name.end(), [](const fs::path& part) { return part == ".."; });
}

}  // namespace

json::Result<Manifest> parse_manifest(std::string_view text) {
  json::Options options;
  options.max_depth = MAX_JSON_DEPTH;
  options.duplicates = json::Duplicates::refuse;
  auto document = json::parse_document(text, options);
  if (!document) return document.error();
  Manifest m;
  const json::Node root = document->node();
  if (Fault f = read_record(root, MANIFEST_SHAPE, [&](size_t i, const json::Node& v) { return read_manifest_field(m, i, v); }))
    return *f;
  return m;
}

std::string folder_name(const fs::path& folder) {
  fs::path p = folder;
  while (!p.empty() && p.has_parent_path() && p.filename().empty()) p = p.parent_path();  // trailing "/"
  const fs::path last = p.filename();
  if (last.empty() || last == "." || last == ".." || p == p.root_path()) return {};
  return text::lossy_utf8(last.native());
}

Result<Manifest> Manifest::read(const fs::path& folder) {
  const fs::path path = folder / "instrument.json";
  auto text = files::read_whole(path, MAX_MANIFEST_BYTES);
  if (!text) return Error{"cannot read " + display(path) + ": " + text.error().message};
  if (!text::valid_utf8(*text)) return Error{"cannot read " + display(path) + ": stream did not contain valid UTF-8"};
  auto parsed = parse_manifest(*text);
  if (!parsed) return Error{display(path) + " is not a valid instrument: " + parsed.error().message()};
  Manifest m = std::move(*parsed);
  if (const Status within = over_limits(m); !within)
    return Error{display(path) + " is not a valid instrument: " + within.error().message};
  if (m.id.empty()) m.id = folder_name(folder);
  if (m.name.empty()) m.name = m.id;
  if (m.outputs.empty()) m.outputs = {"main"};
  normalise(m);
  return m;
}

void Manifest::normalise(Manifest& m) {
  for (Articulation& a : m.articulations) {
    for (Zone& z : a.zones) {
      std::erase_if(z.layers, [](const Layer& l) { return l.rr.empty(); });
      std::stable_sort(z.layers.begin(), z.layers.end(),
                       [](const Layer& x, const Layer& y) { return x.vel.first < y.vel.first; });
    }
    std::erase_if(a.zones, [](const Zone& z) { return z.layers.empty(); });
    auto string_of = [](const Zone& z) { return z.position ? int(z.position->string) : -1; };
    std::stable_sort(a.zones.begin(), a.zones.end(), [&](const Zone& x, const Zone& y) {
      if (x.root != y.root) return x.root < y.root;
      return string_of(x) < string_of(y);
    });
  }
}

namespace {

// The velocity coverage check of one zone.
void check_coverage(std::vector<std::string>& out, const std::string& where, const Zone& z) {
  int expected = 1;
  for (const Layer& l : z.layers) {
    if (l.vel.first != expected || l.vel.second < l.vel.first) {
      out.push_back(where + ": velocity layers must cover 1..127 without gaps");
      return;
    }
    expected = l.vel.second + 1;
  }
  if (z.layers.back().vel.second == 127) return;
  const std::string prefix = where + ":";
  if (std::none_of(out.begin(), out.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }))
    out.push_back(where + ": velocity layers stop at " + std::to_string(z.layers.back().vel.second));
}

void check_zone(std::vector<std::string>& out, const Manifest& m, const Articulation& a, const Zone& z,
                const std::optional<fs::path>& folder) {
  const std::string where = a.id + " zone " + std::to_string(z.root);
  const Range keys = z.keys.value_or(Range{z.root, z.root});
  if (z.root < keys.first || z.root > keys.second)
    out.push_back(where + ": keys " + std::to_string(keys.first) + ".." + std::to_string(keys.second) +
                  " do not contain the root");
  if (a.kind != "noise" && a.kind != "release" && !z.layers.empty()) check_coverage(out, where, z);
  if (z.position && m.fretted) {
    const Position p = *z.position;
    if (p.string >= m.fretted->strings.size()) {
      out.push_back(where + ": string " + std::to_string(p.string) + " does not exist");
    } else if (const int note = m.fretted->strings[p.string].open + p.fret; note != z.root) {
      out.push_back(where + ": string " + std::to_string(p.string) + " fret " + std::to_string(p.fret) + " is note " +
                    std::to_string(note));
    }
  }
  if (!folder) return;
  for (const Layer& l : z.layers)
    for (const Sample& s : l.rr)
      for (const auto& [output, file] : s.files) {
        const fs::path name(file);
        if (name.is_absolute() || has_parent_step(name)) {
          out.push_back("sample " + file + " lies outside the instrument folder");
        } else if (auto inside = inside_folder(*folder, file); !inside) {
          out.push_back(inside.error().message == "outside" ? "sample " + file + " lies outside the instrument folder"
                                                            : "missing sample " + file);
        }
      }
}

}  // namespace

std::vector<std::string> Manifest::problems(const Manifest& m, const std::optional<fs::path>& folder) {
  std::vector<std::string> out;
  static constexpr std::array<std::string_view, 4> PROFILES = {"generic", "fretted", "organ", "keys"};
  if (std::find(PROFILES.begin(), PROFILES.end(), m.profile) == PROFILES.end())
    out.push_back("unknown profile " + quoted(m.profile) + " (plays as generic)");
  if (m.profile == "fretted" && (!m.fretted || m.fretted->strings.empty())) out.push_back("fretted profile without strings");
  static constexpr std::array<std::string_view, 5> KINDS = {"sustain", "oneshot", "release", "legato", "noise"};
  for (const Articulation& a : m.articulations) {
    if (std::find(KINDS.begin(), KINDS.end(), a.kind) == KINDS.end())
      out.push_back(a.id + ": unknown kind " + quoted(a.kind));
    if (a.for_id && std::none_of(m.articulations.begin(), m.articulations.end(),
                                 [&](const Articulation& b) { return b.id == *a.for_id; }))
      out.push_back(a.id + ": `for` names missing articulation " + *a.for_id);
    for (const Zone& z : a.zones) check_zone(out, m, a, z, folder);
  }
  return out;
}

std::optional<fs::path> Art::path(const fs::path& folder, const std::string& file) {
  if (file.empty()) return std::nullopt;
  const fs::path name(file);
  if (name.is_absolute() || has_parent_step(name)) return std::nullopt;
  return folder / name;
}

Result<fs::path> inside_folder(const fs::path& folder, const std::string& file) {
  const fs::path name(file);
  if (file.empty()) return Error{"no file name"};
  if (name.is_absolute() || has_parent_step(name)) return Error{"outside"};
  std::error_code ec;
  const fs::path root = fs::canonical(folder, ec);
  if (ec) return Error{ec.message()};
  const fs::path real = fs::canonical(folder / name, ec);
  if (ec) return Error{ec.message()};
  // Component by component, so that "/a/piano2" is not taken as inside "/a/piano".
  auto r = root.begin();
  auto p = real.begin();
  for (; r != root.end(); ++r, ++p)
    if (p == real.end() || *p != *r) return Error{"outside"};
  if (!fs::is_regular_file(real, ec)) return Error{"not a regular file"};
  return real;
}

fs::path instruments_root() {
  if (const auto dir = engine::folder_variable("PLENVOR_INSTRUMENTS_DIR")) return fs::path(*dir);
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / "Music" / "Plenvor" / "Instruments";
  std::error_code ec;
  fs::path tmp = fs::temp_directory_path(ec);
  if (ec) tmp = "/tmp";
  return tmp / "Plenvor" / "Instruments";
}

namespace {

std::optional<std::optional<std::string>> optional_text(const json::Value& v) {
  if (v.is_null()) return std::optional<std::string>{};
  if (v.is_string()) return std::optional<std::string>{v.get<std::string>()};
  return std::nullopt;  // invalid
}

}  // namespace

State State::parse(std::optional<std::string_view> text) {
  if (!text) return {};
  json::Options options;
  options.max_depth = MAX_JSON_DEPTH;
  auto parsed = json::parse(*text, options);  // a key given twice refuses the text
  if (!parsed) return {};
  const json::Value& v = *parsed;
  std::optional<std::string>* fields[3];
  State s;
  fields[0] = &s.instrument;
  fields[1] = &s.id;
  fields[2] = &s.articulation;
  static constexpr std::array<std::string_view, 3> KEYS = {"instrument", "id", "articulation"};
  if (v.is_array()) {
    if (v.size() > 3) return {};
    for (size_t i = 0; i < v.size(); ++i) {
      auto t = optional_text(v[i]);
      if (!t) return {};
      *fields[i] = std::move(*t);
    }
    return s;
  }
  if (!v.is_object()) return {};
  for (size_t i = 0; i < 3; ++i) {
    const auto found = v.find(std::string(KEYS[i]));
    if (found == v.end()) continue;
    auto t = optional_text(*found);
    if (!t) return {};
    *fields[i] = std::move(*t);
  }
  return s;
}

std::optional<std::string> State::encode(const State& s) {
  if (!s.instrument && !s.id && !s.articulation) return std::nullopt;
  json::Value v = json::Value::object();
  if (s.instrument) v["instrument"] = text::lossy_utf8(*s.instrument);
  if (s.id) v["id"] = text::lossy_utf8(*s.id);
  if (s.articulation) v["articulation"] = text::lossy_utf8(*s.articulation);
  return json::write_compact(v);
}

}  // namespace plenvor::dsp::sampled
