#include "harness/damage.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace plenvor::panels::harness {
namespace {

constexpr uint64_t SEED = 0x6A09E667F3BCC908ull;
constexpr uint64_t K1 = 0x9E3779B97F4A7C15ull, K2 = 0xBF58476D1CE4E5B9ull, K3 = 0x94D049BB133111EBull;

uint64_t mix(uint64_t h, uint64_t v) {
  h ^= v * K1;
  h = (h ^ (h >> 29)) * K2;
  return h ^ (h >> 32);
}

uint64_t pair(float a, float b) {
  return (static_cast<uint64_t>(std::bit_cast<uint32_t>(a)) << 32) | std::bit_cast<uint32_t>(b);
}

// Every field of a vertex, each multiplied in so that a change anywhere changes the hash.
uint64_t hash_vertex(const ImDrawVert& v) {
  uint64_t h = (pair(v.pos.x, v.pos.y) ^ SEED) * K1;
  h = (h ^ std::rotl(pair(v.uv.x, v.uv.y), 23)) * K2;
  h = (h ^ v.col) * K3;
  return h ^ (h >> 31);
}

// A triangle's hash from its command's and its corners', in order.
uint64_t hash_triangle(uint64_t base, uint64_t a, uint64_t b, uint64_t c) {
  uint64_t h = (base ^ a) * K1;
  h = (h ^ std::rotl(b, 21)) * K2;
  h = (h ^ std::rotl(c, 42)) * K3;
  return h ^ (h >> 29);
}

// Folds a triangle into a tile's hash; the order of the triangles counts.
uint64_t fold(uint64_t tile, uint64_t tri) { return std::rotl((tile ^ tri) * K1, 27); }

uint64_t word(int a, int b) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
}

uint64_t hash_rect(uint64_t h, const PixelRect& r) { return mix(mix(h, word(r.x0, r.y0)), word(r.x1, r.y1)); }

// Framebuffer coordinates far outside any framebuffer are held at a bound an int holds.
constexpr float FAR = 1e7f;
float held(float v) { return v > -FAR ? (v < FAR ? v : FAR) : -FAR; }  // NaN holds at -FAR
int floor_int(float v) {
  const int i = static_cast<int>(v);
  return static_cast<float>(i) > v ? i - 1 : i;
}
int ceil_int(float v) {
  const int i = static_cast<int>(v);
  return static_cast<float>(i) < v ? i + 1 : i;
}

}  // namespace

PixelRect scissor_of(const ImVec4& clip, const ImDrawData& data, int fb_height) {
  const ImVec2 off = data.DisplayPos, scale = data.FramebufferScale;
  const ImVec2 lo((clip.x - off.x) * scale.x, (clip.y - off.y) * scale.y);
  const ImVec2 hi((clip.z - off.x) * scale.x, (clip.w - off.y) * scale.y);
  if (hi.x <= lo.x || hi.y <= lo.y) return {};
  // The renderer's glScissor(x, y from the bottom, width, height), turned top-down.
  const int x = static_cast<int>(lo.x), bottom = static_cast<int>(static_cast<float>(fb_height) - hi.y);
  const int w = static_cast<int>(hi.x - lo.x), h = static_cast<int>(hi.y - lo.y);
  return {x, fb_height - bottom - h, x + w, fb_height - bottom};
}

std::span<const PixelRect> Damage::update(const ImDrawData& data, int fb_width, int fb_height) {
  if (fb_width != width_ || fb_height != height_) {
    width_ = fb_width, height_ = fb_height;
    cols_ = (fb_width + TILE - 1) / TILE, rows_ = (fb_height + TILE - 1) / TILE;
    tiles_.assign(static_cast<size_t>(cols_) * rows_, 0);
    last_.assign(tiles_.size(), 0);
    valid_ = false;
  }
  rects_.clear();
  if (fb_width <= 0 || fb_height <= 0) return rects_;
  // The renderer sizes its scissors by the draw data; a frame of another size is drawn whole.
  const bool sized = static_cast<int>(data.DisplaySize.x * data.FramebufferScale.x) == fb_width &&
                     static_cast<int>(data.DisplaySize.y * data.FramebufferScale.y) == fb_height;
  if (sized) hash_frame(data, fb_height);
  if (!sized || !valid_) {
    rects_.push_back({0, 0, fb_width, fb_height});
  } else {
    collect_rects();
  }
  std::swap(tiles_, last_);
  valid_ = sized && !callbacks_;
  return rects_;
}

void Damage::hash_frame(const ImDrawData& data, int fb_height) {
  std::fill(tiles_.begin(), tiles_.end(), SEED);
  bounds_.clear();
  callbacks_ = false;
  for (int n = 0; n < data.CmdListsCount; ++n) hash_list(*data.CmdLists[n], data, fb_height);
}

void Damage::hash_list(const ImDrawList& list, const ImDrawData& data, int fb_height) {
  // Each vertex is hashed once, however many triangles share it.
  vertices_.resize(static_cast<size_t>(list.VtxBuffer.Size));
  for (int i = 0; i < list.VtxBuffer.Size; ++i) vertices_[i] = hash_vertex(list.VtxBuffer.Data[i]);
  const PixelRect frame{0, 0, width_, height_};
  const ImVec2 off = data.DisplayPos, scale = data.FramebufferScale;
  for (const ImDrawCmd& cmd : list.CmdBuffer) {
    if (cmd.UserCallback) callbacks_ = true;
    const PixelRect scissor = intersect(scissor_of(cmd.ClipRect, data, fb_height), frame);
    const uint64_t base = hash_rect(mix(SEED, reinterpret_cast<uintptr_t>(cmd.TextureId)), scissor);
    const ImDrawIdx* idx = list.IdxBuffer.Data + cmd.IdxOffset;
    const ImDrawVert* vtx = list.VtxBuffer.Data + cmd.VtxOffset;
    const uint64_t* hashes = vertices_.data() + cmd.VtxOffset;
    const Damage* layer = nullptr;
    for (const Shown& l : layers_)
      if (l.tag == cmd.TextureId) layer = l.damage;
    for (unsigned t = 0; t + 2 < cmd.ElemCount; t += 3) {
      const ImVec2 a = vtx[idx[t]].pos, b = vtx[idx[t + 1]].pos, c = vtx[idx[t + 2]].pos;
      const float x0 = std::min({a.x, b.x, c.x}), x1 = std::max({a.x, b.x, c.x});
      const float y0 = std::min({a.y, b.y, c.y}), y1 = std::max({a.y, b.y, c.y});
      // Every pixel the triangle covers, and a pixel more for rounding.
      const PixelRect box{floor_int(held((x0 - off.x) * scale.x)) - 1, floor_int(held((y0 - off.y) * scale.y)) - 1,
                          ceil_int(held((x1 - off.x) * scale.x)) + 1, ceil_int(held((y1 - off.y) * scale.y)) + 1};
      const PixelRect in = intersect(box, scissor);
      if (in.empty()) {
        bounds_.push_back({});
        continue;
      }
      bounds_.push_back(in);
      const uint64_t tri = hash_triangle(base, hashes[idx[t]], hashes[idx[t + 1]], hashes[idx[t + 2]]);
      for (int ty = in.y0 / TILE; ty <= (in.y1 - 1) / TILE; ++ty) {
        uint64_t* row = tiles_.data() + static_cast<size_t>(ty) * cols_;
        for (int tx = in.x0 / TILE; tx <= (in.x1 - 1) / TILE; ++tx) {
          row[tx] = fold(row[tx], tri);
          if (layer) row[tx] = fold(row[tx], layer->tile(tx, ty));
        }
      }
    }
  }
}

void Damage::collect_rects() {
  // Runs of changed tiles along each row; a run under one of the same columns extends it.
  open_.clear();
  for (int r = 0; r < rows_; ++r) {
    next_.clear();
    for (int c = 0; c < cols_;) {
      const size_t at = static_cast<size_t>(r) * cols_;
      if (tiles_[at + c] == last_[at + c]) {
        ++c;
        continue;
      }
      const int c0 = c;
      while (c < cols_ && tiles_[at + c] != last_[at + c]) ++c;
      const auto above = std::find_if(open_.begin(), open_.end(), [&](size_t i) {
        return rects_[i].x0 == c0 && rects_[i].x1 == c;
      });
      if (above != open_.end()) {
        rects_[*above].y1 = r + 1;
        next_.push_back(*above);
      } else {
        rects_.push_back({c0, r, c, r + 1});
        next_.push_back(rects_.size() - 1);
      }
    }
    std::swap(open_, next_);
  }
  merge_rects();
  for (PixelRect& t : rects_) t = intersect({t.x0 * TILE, t.y0 * TILE, t.x1 * TILE, t.y1 * TILE}, {0, 0, width_, height_});
}

void Damage::merge_rects() {
  // Each step joins the two nearby rectangles whose bounding box adds the fewest tiles, where that
  // box meets no other rectangle. Where every such box meets another, the pair adding the fewest
  // tiles is joined anyway and takes in the rectangles its box meets, until it meets none, so the
  // rectangles stay disjoint. Past many rectangles, where the search would cost more than the
  // tiles it saves, all become their bounding box. Within the limit, pairs whose box meets no other
  // go on being joined while the cheapest adds at most `join_tiles_`.
  constexpr size_t NEAR = 4;  // later rectangles tried with each, rectangles being in row order
  constexpr size_t MANY = 128;
  constexpr int TRIES = 16;  // boxes checked against the others per step, each costing a pass over them
  const auto area = [](const PixelRect& r) { return (r.x1 - r.x0) * (r.y1 - r.y0); };
  const auto alone = [this](const PixelRect& u, size_t i, size_t j) {
    for (size_t k = 0; k < rects_.size(); ++k)
      if (k != i && k != j && overlap(u, rects_[k])) return false;
    return true;
  };
  while (rects_.size() > 1) {
    if (rects_.size() > MANY) {
      PixelRect all;
      for (const PixelRect& t : rects_) all = join(all, t);
      rects_.assign(1, all);
      return;
    }
    size_t best_i = 0, best_j = 0, any_i = 0, any_j = 1;
    int best = -1, any = -1, tries = 0;
    for (size_t i = 0; i < rects_.size(); ++i)
      for (size_t j = i + 1; j < rects_.size() && j <= i + NEAR; ++j) {
        const PixelRect u = join(rects_[i], rects_[j]);
        const int waste = area(u) - area(rects_[i]) - area(rects_[j]);
        if (any < 0 || waste < any) any = waste, any_i = i, any_j = j;
        if ((best >= 0 && waste >= best) || tries >= TRIES) continue;
        if (alone(u, i, j))
          best = waste, best_i = i, best_j = j;
        else
          ++tries;
      }
    if (rects_.size() <= MAX_RECTS && (best < 0 || best > join_tiles_)) return;
    if (best < 0) best_i = any_i, best_j = any_j;
    PixelRect u = join(rects_[best_i], rects_[best_j]);
    rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(best_j));
    rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(best_i));
    for (size_t k = 0; k < rects_.size();) {
      if (!overlap(u, rects_[k])) {
        ++k;
        continue;
      }
      u = join(u, rects_[k]);  // grown: the rectangles passed over may meet it now
      rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(k));
      k = 0;
    }
    rects_.insert(rects_.begin() + static_cast<std::ptrdiff_t>(std::min(best_i, rects_.size())), u);
  }
}

}  // namespace plenvor::panels::harness
