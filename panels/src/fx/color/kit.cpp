/*
 * Draws the shared boxes and parameter controls and keeps computed curves from one frame to the
 * next. A control shows the host's value and sends a change only on a pick or click. For a curve,
 * the caller hashes its inputs into a signature and its picture into a key, and the builder runs
 * only when the stored signature differs. The cache belongs to one thread, so it needs no lock.
 */
#include "fx/color/kit.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <unordered_map>
#include <utility>

#include "kit/choice.h"
#include "kit/fmt.h"
#include "kit/paint.h"
#include "ui/response.h"
#include "widgets/text_paint.h"

namespace plenvor::panels::fx::color {

namespace {

constexpr theme::Rgba EDGE_IN = theme::rgb(0x0A, 0x0B, 0x0C);
constexpr theme::Rgba EDGE_OUT = theme::rgb(0x26, 0x29, 0x2E);

// SipHash with one compression round per message word and three finishing rounds, keys 0.
class Sip13 {
 public:
  // Packs bytes into tail_ from the low end and mixes in a word at each eighth byte, so two floats
  // make one compression.
  void write(uint8_t byte) {
    tail_ |= static_cast<uint64_t>(byte) << (8 * (length_ & 7));
    if ((++length_ & 7) == 0) {
      compress(tail_);
      tail_ = 0;
    }
  }
  // Puts the length, modulo 256, in the top byte, which the at most seven leftover bytes never
  // reach. Inputs that differ only in trailing zero bytes therefore feed different last words. The
  // state is changed here, so one object serves for one hash.
  uint64_t finish() {
    compress(tail_ | (length_ & 0xFF) << 56);
    v2_ ^= 0xFF;
    for (int i = 0; i < 3; ++i) round();
    return v0_ ^ v1_ ^ v2_ ^ v3_;
  }

 private:
  void round() {
    v0_ += v1_;
    v1_ = std::rotl(v1_, 13);
    v1_ ^= v0_;
    v0_ = std::rotl(v0_, 32);
    v2_ += v3_;
    v3_ = std::rotl(v3_, 16);
    v3_ ^= v2_;
    v0_ += v3_;
    v3_ = std::rotl(v3_, 21);
    v3_ ^= v0_;
    v2_ += v1_;
    v1_ = std::rotl(v1_, 17);
    v1_ ^= v2_;
    v2_ = std::rotl(v2_, 32);
  }
  void compress(uint64_t m) {
    v3_ ^= m;
    round();
    v0_ ^= m;
  }

  uint64_t v0_ = 0x736f6d6570736575ULL, v1_ = 0x646f72616e646f6dULL;
  uint64_t v2_ = 0x6c7967656e657261ULL, v3_ = 0x7465646279746573ULL;
  uint64_t tail_ = 0, length_ = 0;
};

struct Key {
  uintptr_t editor;
  uint64_t key;
  bool operator==(const Key&) const = default;
};
struct KeyHash {
  // A clash of hashes costs only time, since the map still compares both fields of the key.
  size_t operator()(const Key& k) const { return k.key ^ std::rotl(static_cast<uint64_t>(k.editor), 29); }
};
struct Entry {
  uint64_t signature;
  Points points;
};

struct Cache {
  std::unordered_map<Key, Entry, KeyHash> map;
  uint64_t builds = 0;
};
Cache& cache() {
  thread_local Cache c;
  return c;
}

}  // namespace

theme::Rgba op(theme::Rgba c, int a) { return theme::alpha(c, static_cast<float>(a) / 255.0f); }

void box_begin(ImDrawList* p, const ImRect& r) {
  kit::fill(p, r, 4, PANEL_FILL);
  p->PushClipRect(ImVec2(r.Min.x + 1, r.Min.y + 1), ImVec2(r.Max.x - 1, r.Max.y - 1), true);
}

// The clip must go first: the outer outline lies one point outside the box and would be cut off.
void box_end(ImDrawList* p, const ImRect& r) {
  p->PopClipRect();
  kit::stroke_inside(p, r, 4, 1, EDGE_IN);
  kit::stroke_inside(p, ImRect(r.Min.x - 1, r.Min.y - 1, r.Max.x + 1, r.Max.y + 1), 5, 1, EDGE_OUT);
}

// There is no upper limit, so a caller that indexes a table must apply its own, as
// retro_noise_type does.
size_t choice_index(double value) {
  const double m = kit::round_half_away(value);
  return m > 0 ? static_cast<size_t>(m) : 0;  // NaN and negatives give 0
}

void choice_cap(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, dsp::ParamRef param,
                std::string_view caption, std::span<const std::string_view> options, theme::Rgba accent) {
  widgets::caps(ui.cx, ui.painter, ImVec2(rect.Min.x + 1, rect.Min.y - 8),
                {widgets::Align::Start, widgets::Align::Centre}, caption, CAPTION);
  const size_t index = choice_index(host.model(param));
  if (const auto pick =
          kit::segmented(ui, rect, ui.make_id("seg", "plugin", param.name()), options, index, accent))
    host.send(param, static_cast<double>(*pick), std::nullopt);
}

void switch_param(host::PanelHost& host, ui::Ui& ui, const ImRect& rect, std::string_view slot_id,
                  std::string_view name, std::string_view label, bool on, theme::Rgba accent,
                  std::string_view hover) {
  const ui::Response r = kit::toggle(ui, rect, ui.make_id("csw", slot_id, name), label, on, accent);
  if (r.clicked) host.send(name, on ? 0.0 : 1.0, std::nullopt);
  ui::tooltip(ui, r, hover);
}

std::string pct(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f %%", value * 100);
  return text;
}

// Hashes bit patterns, not values: 0.0 and -0.0 give different signatures, which at worst costs a
// rebuild.
uint64_t hkey(std::span<const float> words) {
  Sip13 h;
  for (const float w : words) {
    const uint32_t bits = std::bit_cast<uint32_t>(w);
    for (int i = 0; i < 4; ++i) h.write(static_cast<uint8_t>(bits >> (8 * i)));
  }
  return h.finish();
}

uint64_t slot(std::string_view id, uint8_t n) {
  Sip13 h;
  for (const char c : id) h.write(static_cast<uint8_t>(c));
  // The byte 0xFF never occurs in UTF-8 text, so it marks where the id ends.
  h.write(0xFF);
  h.write(n);
  return h.finish();
}

// Holds one version per picture, as a new signature replaces the old entry. The points are
// returned as a copy, so a later clear cannot affect the caller. The builder runs before the map
// is touched, and if it throws, nothing is stored or counted.
Points cached(uintptr_t editor, uint64_t key, uint64_t signature, const std::function<Points()>& build) {
  Cache& c = cache();
  const Key k{editor, key};
  if (const auto it = c.map.find(k); it != c.map.end() && it->second.signature == signature)
    return it->second.points;
  Points points = build();
  ++c.builds;
  if (c.map.size() > 512) c.map.clear();
  c.map.insert_or_assign(k, Entry{signature, points});
  return points;
}

uint64_t cache_builds() { return cache().builds; }
size_t cache_size() { return cache().map.size(); }
// Leaves the build count as it is, so callers should compare counts before and after rather than
// expect zero.
void cache_clear() { cache().map.clear(); }

}  // namespace plenvor::panels::fx::color
