/*
 * Turns the text of "kit.json" into records, brings them into canonical form, writes them back and
 * remembers the result per folder. Control runs downwards: `manifest` looks in the memo,
 * `Manifest::read` loads the text, `parse_manifest` holds it to the kit limits while parsing, and
 * the read functions fill one kind of record each, passing the first fault straight up. Only then
 * are empty fields completed, mic names checked and the records normalised, in that order. The
 * writers build JSON values in the same nesting. The memo is shared between threads, and one mutex
 * guards both of its maps.
 */
#include "dsp/tonnell/kit/manifest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <span>
#include <string_view>
#include <unordered_map>

#include "dsp/tonnell/kit/paths.h"
#include "json/document.h"
#include "json/parse.h"
#include "json/read.h"
#include "json/record.h"
#include "json/write.h"
#include "text/utf8.h"
#include "workers/bundle_static.h"

namespace plenvor::dsp::tonnell::kit {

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
using json::put_list;
using json::put_optional;

// Serves as the element reader of `value_maps_of`, which gives the two-level shape of "mix" and of
// a mix's "pads" and "mics".
json::Result<Values> values_of(const json::Node& v) { return map_of<double>(v, json::number_of); }
json::Result<std::map<std::string, Values>> value_maps_of(const json::Node& v) {
  return map_of<Values>(v, values_of);
}

// Takes exactly two whole numbers and checks neither 1..127 nor their order. A layer given as
// [100, 20] is read as it stands, and `normalise_layer` turns it into 20..100 later; an
// assignment's range leaves `read_assigns` as written.
json::Result<VelRange> vel_of(const json::Node& v) {
  constexpr std::string_view EXPECTED = "a tuple of size 2";
  if (!v.value().is_array()) return json::type_error(v, EXPECTED);
  if (v.size() != 2) return json::invalid_length(v, EXPECTED);
  auto lo = json::integer_of<uint8_t>(v.item(0));
  if (!lo) return lo.error();
  auto hi = json::integer_of<uint8_t>(v.item(1));
  if (!hi) return hi.error();
  return VelRange{*lo, *hi};
}

// A key's place in this array is the index the reader's callback receives, so keys and callback
// branches must change together. The same holds for the other key arrays below.
constexpr std::array<std::string_view, 2> RR_KEYS = {"files", "gain_db"};
constexpr Shape RR_SHAPE{"struct RrDef", "struct RrDef with 2 elements", RR_KEYS, 0};

// A round robin given as an object that holds keys but none of a round robin's is of the wrong
// shape (a mic's file written without "files" around it, say): it would play nothing.
Fault read_rr(RrDef& r, const json::Node& node, const std::string& path) {
  // An empty object passes and keeps the defaults, no files and 0 dB. One known key is enough to
  // get past the check, while {"main": "kick.wav"} is refused with "main" in the message.
  if (node.value().is_object() && node.size() > 0) {
    bool known = false;
    for (size_t m = 0; m < node.size() && !known; ++m)
      known = std::find(RR_KEYS.begin(), RR_KEYS.end(), node.key(m)) != RR_KEYS.end();
    if (!known)
      return json::Error{path + ": a round robin holds \"files\" (mic to sample file) and \"gain_db\", not `" +
                             node.key(0) + "`",
                         node.at()};
  }
  return read_record(node, RR_SHAPE, [&](size_t i, const json::Node& v) -> Fault {
    if (i == 0) return put(r.files, map_of<std::string>(v, text_of));
    return put(r.gain_db, float32_of(v));
  });
}

constexpr std::array<std::string_view, 2> LAYER_KEYS = {"vel", "rr"};
constexpr Shape LAYER_SHAPE{"struct LayerDef", "struct LayerDef with 2 elements", LAYER_KEYS, 1};

// `path` names the record for messages about its shape: "pads[2].layers[0]".
std::string item_path(const std::string& path, std::string_view field, size_t index) {
  // An empty parent path gets no leading dot: "" with "pads" and 2 gives "pads[2]".
  return path + (path.empty() ? "" : ".") + std::string(field) + "[" + std::to_string(index) + "]";
}

// `path` is carried down only for messages, so that a fault in a nested round robin can say where
// it sits, as in "pads[2].layers[0].rr[1]".
Fault read_layer(LayerDef& l, const json::Node& node, const std::string& path) {
  return read_record(node, LAYER_SHAPE, [&](size_t i, const json::Node& v) -> Fault {
    if (i == 0) return put(l.vel, vel_of(v));
    return put_list(l.rr, v, [&](RrDef& r, const json::Node& n, size_t k) { return read_rr(r, n, item_path(path, "rr", k)); });
  });
}

constexpr std::array<std::string_view, 6> PAD_KEYS = {"note", "name", "group", "choke", "layers", "settings"};
constexpr Shape PAD_SHAPE{"struct PadDef", "struct PadDef with 6 elements", PAD_KEYS, 1};

// `index` is the pad's place as listed in the file, before `normalise` sorts or drops anything.
Fault read_pad(PadDef& p, const json::Node& node, size_t index) {
  const std::string path = item_path("", "pads", index);
  return read_record(node, PAD_SHAPE, [&](size_t i, const json::Node& v) -> Fault {
    switch (i) {
      case 0: return put(p.note, json::integer_of<uint8_t>(v));
      case 1: return put(p.name, text_of(v));
      case 2: return put(p.group, text_of(v));
      case 3: return put_optional(p.choke, v, json::integer_of<int64_t>);
      case 4:
        return put_list(p.layers, v, [&](LayerDef& l, const json::Node& n, size_t k) {
          return read_layer(l, n, item_path(path, "layers", k));
        });
      default: return put(p.settings, values_of(v));
    }
  });
}

constexpr std::array<std::string_view, 5> MIX_KEYS = {"name", "about", "pads", "mics", "bus"};
constexpr Shape MIX_SHAPE{"struct MixDef", "struct MixDef with 5 elements", MIX_KEYS, 1};

// Selectors and field names are kept as written; nothing here checks that a pad or mic of that
// name exists.
Fault read_mix(MixDef& m, const json::Node& node) {
  return read_record(node, MIX_SHAPE, [&](size_t i, const json::Node& v) -> Fault {
    switch (i) {
      case 0: return put(m.name, text_of(v));
      case 1: return put(m.about, text_of(v));
      case 2: return put(m.pads, value_maps_of(v));
      case 3: return put(m.mics, value_maps_of(v));
      default: return put(m.bus, values_of(v));
    }
  });
}

constexpr std::array<std::string_view, 14> MANIFEST_KEYS = {
    "format", "id",   "name", "category", "tags",     "about", "license",
    "credit", "source", "mics", "level_db", "pads", "mix",   "mixes"};
constexpr Shape MANIFEST_SHAPE{"struct Manifest", "struct Manifest with 14 elements", MANIFEST_KEYS, 0};

// The table is indexed by the key's place in MANIFEST_KEYS. It is null at 0 and 4 and ends at 8,
// so `read_manifest` must handle 0, 4 and everything from 9 on before falling through to here.
Fault read_manifest_text_field(Manifest& k, size_t i, const json::Node& v) {
  std::string* texts[] = {nullptr, &k.id, &k.name, &k.category, nullptr, &k.about, &k.license, &k.credit, &k.source};
  return put(*texts[i], text_of(v));
}

Fault read_manifest(Manifest& k, const json::Node& node) {
  return read_record(node, MANIFEST_SHAPE, [&](size_t i, const json::Node& v) -> Fault {
    switch (i) {
      case 0: return put(k.format, json::integer_of<uint32_t>(v));
      case 4: return put(k.tags, texts_of(v));
      case 9: return put(k.mics, texts_of(v));
      case 10: return put(k.level_db, float32_of(v));
      // The length is limited here as well as in `Counters`, so the rule also holds for a node
      // that was parsed without them.
      case 11: return put_list(k.pads, v, read_pad, MAX_PADS, "pads, the limit of one kit");
      case 12: return put(k.mix, value_maps_of(v));
      case 13: return put_list(k.mixes, v, read_mix);
      default: return read_manifest_text_field(k, i, v);
    }
  });
}

// The limits of one kit, counted while its text is parsed: a text far over one is refused as soon
// as it passes it, having kept no more than a kit at the limit.
struct Counters {
  // Each total runs over the whole kit, not over one list: 100 pads with 200 round robins each
  // make 20000 and pass the limit of 16384.
  json::Count pads{MAX_PADS, "more than " + std::to_string(MAX_PADS) + " pads, the limit of one kit"};
  json::Count rrs{MAX_ROUND_ROBINS, "more than " + std::to_string(MAX_ROUND_ROBINS) + " round robins, the limit of one kit"};
  json::Count files{MAX_FILE_ENTRIES,
                    "more than " + std::to_string(MAX_FILE_ENTRIES) + " sample file entries, the limit of one kit"};

  // The counter of the list or map at `path`: the pads, any layer's round robins, any round
  // robin's files. A record's field is a member of its object or, when the record is written as
  // an array, the item at the field's place.
  json::Count* at(std::span<const json::Step> path) {
    static constexpr std::span<const std::string_view> RECORDS[] = {MANIFEST_KEYS, PAD_KEYS, LAYER_KEYS, RR_KEYS};
    static constexpr std::string_view FIELDS[] = {"pads", "layers", "rr", "files"};
    // Layers have no counter of their own, so a path ending at "layers" gives null; the total
    // number of values set in `parse_manifest` still bounds them.
    json::Count* const counts[] = {&pads, nullptr, &rrs, &files};
    // Field steps and list items alternate, hence the stride of 2, with `level` counting the
    // records entered. For pads[2].layers[0].rr the five steps are "pads", 2, "layers", 0, "rr":
    // the loop matches at 0 and 2, and at 4 the path ends on level 2, which returns `rrs`.
    for (size_t i = 0, level = 0; i < path.size(); i += 2, ++level) {
      const json::Step& step = path[i];
      const auto keys = RECORDS[level];
      // In a manifest written as an array, item 11 stands for "pads". An index past the last key
      // gives an empty name, which matches no field.
      const std::string_view field = !step.item ? step.key : step.index < keys.size() ? keys[step.index] : "";
      if (field != FIELDS[level]) return nullptr;
      if (i + 1 == path.size()) return counts[level];
      // Nothing below "files" is counted, and a deeper record is reached only through a list item.
      // Text of another shape goes uncounted here and is left to the readers.
      if (level + 1 == std::size(RECORDS) || !path[i + 1].item) return nullptr;
    }
    return nullptr;
  }
};

constexpr std::array<std::string_view, 7> ASSIGN_KEYS = {"note", "file", "mode", "layer", "vel", "mic", "name"};
constexpr Shape ASSIGN_SHAPE{"struct Assign", "struct Assign with 7 elements", ASSIGN_KEYS, 2};

// Any text is accepted as `mode`, and no file is opened here. A field that is not given keeps the
// default of `Assign`.
Fault read_assign(Assign& a, const json::Node& node) {
  return read_record(node, ASSIGN_SHAPE, [&](size_t i, const json::Node& v) -> Fault {
    switch (i) {
      case 0: return put(a.note, json::integer_of<uint8_t>(v));
      case 1: return put(a.file, text_of(v));
      case 2: return put(a.mode, text_of(v));
      case 3: return put_optional(a.layer, v, json::integer_of<size_t>);
      case 4: return put_optional(a.vel, v, vel_of);
      case 5: return put_optional(a.mic, v, text_of);
      default: return put_optional(a.name, v, text_of);
    }
  });
}

// ---------------------------------------------------------------------------------------------
// Writing

json::Value values_json(const Values& values) {
  // The map iterates in key order, so equal records are added in the same order on every write.
  json::Value v = json::Value::object();
  for (const auto& [key, x] : values) v[key] = x;
  return v;
}

json::Value value_maps_json(const std::map<std::string, Values>& maps) {
  json::Value v = json::Value::object();
  for (const auto& [key, values] : maps) v[key] = values_json(values);
  return v;
}

json::Value vel_json(VelRange vel) { return json::Value::array({vel.first, vel.second}); }

json::Value pad_json(const PadDef& p) {
  json::Value v = json::Value::object();
  v["note"] = p.note;
  v["name"] = p.name;
  v["group"] = p.group;
  // An absent choke is written as null, whereas empty settings further down leave their key out.
  v["choke"] = p.choke ? json::Value(*p.choke) : json::Value(nullptr);
  json::Value layers = json::Value::array();
  for (const LayerDef& l : p.layers) {
    json::Value rrs = json::Value::array();
    for (const RrDef& r : l.rr) {
      json::Value files = json::Value::object();
      for (const auto& [mic, file] : r.files) files[mic] = file;
      // `gain_db` is a float: widened directly to double, 0.1f would become 0.10000000149011612.
      rrs.push_back(json::Value{{"files", std::move(files)}, {"gain_db", json::from_float32(r.gain_db)}});
    }
    layers.push_back(json::Value{{"vel", vel_json(l.vel)}, {"rr", std::move(rrs)}});
  }
  v["layers"] = std::move(layers);
  if (!p.settings.empty()) v["settings"] = values_json(p.settings);
  return v;
}

// Every field is written even when empty, unlike the settings of a pad.
json::Value mix_json(const MixDef& m) {
  json::Value v = json::Value::object();
  v["name"] = m.name;
  v["about"] = m.about;
  v["pads"] = value_maps_json(m.pads);
  v["mics"] = value_maps_json(m.mics);
  v["bus"] = values_json(m.bus);
  return v;
}

// ---------------------------------------------------------------------------------------------
// Reading a folder

// The whole of a regular file no larger than `limit`, or the system's (or the limit's) message.
// Opened without blocking, so a FIFO answers at once.
Result<std::string> read_small_file(const fs::path& path, uint64_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Error{std::strerror(errno)};
  struct stat st{};
  std::string text;
  // Faults are collected here instead of returned at once, so that each path after a successful
  // open reaches the one `close` below. The text of `errno` is copied before that call can change
  // it.
  std::string fault;
  // Asks the open descriptor and not the path, so type and size belong to the very file that is
  // read next, even if the path is replaced meanwhile.
  if (::fstat(fd, &st) != 0) {
    fault = std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    fault = "not a regular file";
  } else if (static_cast<uint64_t>(st.st_size) > limit) {
    fault = "larger than the " + std::to_string(limit >> 20) + " MiB limit of a kit manifest";
  } else {
    // The size is settled here. A file that grows is read only up to it; one that shrinks ends in
    // a read of 0 bytes and an error, not in text padded with zero bytes.
    text.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < text.size()) {
      const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
      // A signal broke off the call before any byte arrived; `got` is unchanged, so the same
      // request is repeated.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        fault = n < 0 ? std::strerror(errno) : "the file shrank while it was read";
        break;
      }
      got += static_cast<size_t>(n);
    }
  }
  ::close(fd);
  if (!fault.empty()) return Error{fault};
  return text;
}

// The first round robin, as listed, whose files name none of the kit's mics (it would play
// nothing), as "pads[i].layers[j].rr[k].files"; none when every one names a mic or no file at all.
std::optional<std::string> files_of_no_mic(const Manifest& k) {
  for (size_t i = 0; i < k.pads.size(); ++i)
    for (size_t j = 0; j < k.pads[i].layers.size(); ++j)
      for (size_t n = 0; n < k.pads[i].layers[j].rr.size(); ++n) {
        const auto& files = k.pads[i].layers[j].rr[n].files;
        // One match is enough: with the mics "main" and "room", files for "room" and "x" pass,
        // files for "x" alone are reported.
        const bool named = std::any_of(k.mics.begin(), k.mics.end(), [&](const std::string& m) { return files.contains(m); });
        if (!files.empty() && !named)
          return "pads[" + std::to_string(i) + "].layers[" + std::to_string(j) + "].rr[" + std::to_string(n) + "].files";
      }
  return std::nullopt;
}

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : ", ") + n;
  return out;
}

void normalise_layer(LayerDef& l) {
  auto in_range = [](uint8_t v) { return static_cast<uint8_t>(std::clamp<int>(v, 1, 127)); };
  // Clamping comes before ordering: (0, 200) becomes 1..127, and (100, 20) becomes 20..100 through
  // the swap.
  l.vel = {in_range(l.vel.first), in_range(l.vel.second)};
  if (l.vel.second < l.vel.first) std::swap(l.vel.first, l.vel.second);
}

}  // namespace

// What is left out, a level of 0 and an empty mix or list of mixes, equals the defaults of
// `Manifest`, so reading the text again restores the same values.
std::string write_manifest(const Manifest& k) {
  json::Value v = json::Value::object();
  v["format"] = k.format;
  v["id"] = k.id;
  v["name"] = k.name;
  v["category"] = k.category;
  v["tags"] = k.tags;
  v["about"] = k.about;
  v["license"] = k.license;
  v["credit"] = k.credit;
  v["source"] = k.source;
  v["mics"] = k.mics;
  if (k.level_db != 0.0f) v["level_db"] = json::from_float32(k.level_db);
  json::Value pads = json::Value::array();
  for (const PadDef& p : k.pads) pads.push_back(pad_json(p));
  v["pads"] = std::move(pads);
  if (!k.mix.empty()) v["mix"] = value_maps_json(k.mix);
  if (!k.mixes.empty()) {
    json::Value mixes = json::Value::array();
    for (const MixDef& m : k.mixes) mixes.push_back(mix_json(m));
    v["mixes"] = std::move(mixes);
  }
  return json::write_pretty(v);
}

// Unset options are written as null so that each record has all seven keys.
json::Value assigns_json(const std::vector<Assign>& assigns) {
  json::Value list = json::Value::array();
  for (const Assign& a : assigns) {
    json::Value v = json::Value::object();
    v["note"] = a.note;
    v["file"] = a.file;
    v["mode"] = a.mode;
    v["layer"] = a.layer ? json::Value(*a.layer) : json::Value(nullptr);
    v["vel"] = a.vel ? vel_json(*a.vel) : json::Value(nullptr);
    v["mic"] = a.mic ? json::Value(*a.mic) : json::Value(nullptr);
    v["name"] = a.name ? json::Value(*a.name) : json::Value(nullptr);
    list.push_back(std::move(v));
  }
  return list;
}

std::string write_assigns(const std::vector<Assign>& assigns) { return json::write_compact(assigns_json(assigns)); }

// `components` drops a trailing slash, so "/kits/oak/" gives "oak", where `filename()` would give
// an empty name.
std::string folder_name(const fs::path& dir) {
  const std::vector<std::string> parts = components(dir);
  if (parts.empty() || parts.back() == "/" || parts.back() == "..") return {};
  return text::lossy_utf8(parts.back());
}

Result<Manifest> Manifest::read(const fs::path& dir) {
  const fs::path path = dir / "kit.json";
  auto text = read_small_file(path, MAX_MANIFEST_BYTES);
  if (!text) return Error{"cannot read " + display(path) + ": " + text.error().message};
  if (!text::valid_utf8(*text)) return Error{"cannot read " + display(path) + ": stream did not contain valid UTF-8"};
  auto parsed = parse_manifest(*text);
  if (!parsed) return Error{display(path) + " is not a valid kit: " + parsed.error().message()};
  Manifest k = std::move(*parsed);
  // The id must be completed before the name, which falls back on it: a kit in "/kits/oak" with
  // neither gets "oak" for both. For a root folder both can stay empty.
  if (k.id.empty()) k.id = folder_name(dir);
  if (k.name.empty()) k.name = k.id;
  // A manifest without the key still holds the default from `Manifest`; this covers a list written
  // as [].
  if (k.mics.empty()) k.mics = main_mic();
  // Mics after the eighth are dropped without a message, but a round robin whose files name only
  // dropped mics then fails the check below.
  if (k.mics.size() > MAX_MICS) k.mics.resize(MAX_MICS);
  // Needs the final mic list, and must run before `normalise`, whose sorting and dropping would
  // make the indices in the message differ from those in the file.
  if (const auto wrong = files_of_no_mic(k))
    return Error{display(path) + " is not a valid kit: " + *wrong + " names no mic of the kit (" + joined(k.mics) + ")"};
  k.normalise();
  return k;
}

// A second run changes nothing further. A pad whose layers are all dropped stays in the list,
// without layers.
void Manifest::normalise() {
  std::erase_if(pads, [](const PadDef& p) { return p.note > 127; });
  // `unique` compares neighbours only, so the sort must come first, and it must be stable for the
  // first listed pad to win: notes 38 (a), 36, 38 (b) become 36, 38 (a), 38 (b), and then 38 (b)
  // goes.
  std::stable_sort(pads.begin(), pads.end(), [](const PadDef& a, const PadDef& b) { return a.note < b.note; });
  pads.erase(std::unique(pads.begin(), pads.end(), [](const PadDef& a, const PadDef& b) { return a.note == b.note; }),
             pads.end());
  for (PadDef& p : pads) {
    // Bounds are put in order before the sort below, which goes by the lowest velocity; a layer
    // written as (100, 20) would otherwise be placed by 100.
    for (LayerDef& l : p.layers) normalise_layer(l);
    std::erase_if(p.layers, [](const LayerDef& l) { return l.rr.empty(); });
    // Stable, so layers with the same lowest velocity keep their listed order. That matters where
    // ranges overlap, since `Pad::layer_for` takes the first range that holds the velocity.
    std::stable_sort(p.layers.begin(), p.layers.end(),
                     [](const LayerDef& a, const LayerDef& b) { return a.vel.first < b.vel.first; });
    if (p.name.empty()) p.name = "Pad " + std::to_string(p.note);
  }
}

// The result points into `pads` and is valid only until that vector changes.
const PadDef* Manifest::pad(uint8_t note) const {
  for (const PadDef& p : pads)
    if (p.note == note) return &p;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The memo

namespace {

// What tells one version of "kit.json" from another: its modification time and its size.
struct Stamp {
  int64_t seconds = 0;
  int64_t nanos = 0;
  int64_t bytes = 0;
  bool operator==(const Stamp&) const = default;
};

// Follows symbolic links, so a linked "kit.json" is judged by its target. An empty result matches
// no remembered version.
std::optional<Stamp> manifest_stamp(const fs::path& dir) {
  struct stat st{};
  if (::stat((dir / "kit.json").c_str(), &st) != 0) return std::nullopt;
  return Stamp{st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_size};
}

// Parsed manifests, and apart from them the messages of failed reads, so that a kit that does not
// read costs its reading once per version of its file rather than once per use; a failure never
// takes the place of a folder's manifest read earlier.
struct Memo {
  struct Entry {
    // Empty when the file's state could not be had before the read; such an entry never matches,
    // so the folder is read again on the next call.
    std::optional<Stamp> stamp;
    std::shared_ptr<const Manifest> manifest;
  };
  struct Failure {
    // Not optional, unlike that of an entry: a failure without a stamp is not stored, so a missing
    // "kit.json" is looked for again on each call.
    Stamp stamp;
    std::string message;
  };
  std::mutex mutex;
  std::unordered_map<std::string, Entry> map;
  std::unordered_map<std::string, Failure> failures;
};

workers::BundleStatic<Memo> the_memo;

Memo& memo() { return the_memo.get(); }

}  // namespace

// The lock is held for the lookup and for the store, but not while the file is read, so a slow
// disk does not hold up other folders. Two threads may therefore read one folder at once; the
// later store replaces the earlier, and each caller has a complete manifest.
Result<std::shared_ptr<const Manifest>> manifest(const fs::path& dir) {
  // Taken before the read: if the file changes in between, the entry carries the older stamp and
  // the next call reads again. A stamp taken afterwards could tie old contents to the new version.
  const std::optional<Stamp> stamp = manifest_stamp(dir);
  // Spellings such as "/kits/oak" and "/kits//oak/" share one entry.
  const std::string key = path_key(dir);
  Memo& m = memo();
  {
    std::lock_guard lock(m.mutex);
    const auto found = m.map.find(key);
    if (found != m.map.end() && stamp && found->second.stamp && *stamp == *found->second.stamp)
      return found->second.manifest;
    const auto failed = m.failures.find(key);
    if (failed != m.failures.end() && stamp && failed->second.stamp == *stamp) return Error{failed->second.message};
  }
  auto read = Manifest::read(dir);
  if (!read) {
    // Remembered only when the file did not change while it was read.
    if (stamp && manifest_stamp(dir) == stamp) {
      std::lock_guard lock(m.mutex);
      if (m.failures.size() >= MEMO_LIMIT) m.failures.clear();
      m.failures[key] = Memo::Failure{*stamp, read.error().message};
    }
    return read.error();
  }
  auto shared = std::make_shared<const Manifest>(std::move(*read));
  std::lock_guard lock(m.mutex);
  // Emptying the map leaves manifests in use alone, as each caller's shared pointer keeps its own
  // alive.
  if (m.map.size() >= MEMO_LIMIT) m.map.clear();
  m.map[key] = Memo::Entry{stamp, shared};
  // A message about an earlier version of the file has no use once a read has succeeded.
  m.failures.erase(key);
  return shared;
}

std::vector<std::string> main_mic() { return {"main"}; }

json::Result<Manifest> parse_manifest(std::string_view text) {
  // The callback below hands out pointers into this object, so it must outlive the parse. It is
  // new for each call, so the totals start afresh with each text.
  Counters counters;
  json::Options options;
  options.duplicates = json::Duplicates::keep_last;
  options.counts = [&](std::span<const json::Step> path) { return counters.at(path); };
  options.max_values = MAX_MANIFEST_VALUES;
  auto document = json::parse_document(text, options);
  if (!document) return document.error();
  Manifest k;
  // A fault discards the partly filled `k`: the caller gets a whole manifest or an error.
  if (Fault f = read_manifest(k, document->node())) return *f;
  return k;
}

// One bad record refuses the whole list; the entries read before it are not returned.
json::Result<std::vector<Assign>> read_assigns(const json::Node& node) {
  std::vector<Assign> out;
  if (Fault f = put_list(out, node, read_assign)) return *f;
  return out;
}

}  // namespace plenvor::dsp::tonnell::kit
