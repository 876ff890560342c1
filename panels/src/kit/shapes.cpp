#include "kit/shapes.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "theme/stroke_rows.h"

namespace plenvor::panels::kit {

namespace {

// Vertices alternate a[i], b[i]; each step adds (a[i-1], b[i-1], a[i]) and (b[i-1], b[i], a[i]).
// A step where both curves meet at both ends covers no pixel and is left out.
void strip(ImDrawList* p, std::span<const ImVec2> a, std::span<const ImU32> ca, std::span<const ImVec2> b,
           std::span<const ImU32> cb) {
  const size_t n = a.size();
  const auto closed = [&](size_t i) { return a[i].x == b[i].x && a[i].y == b[i].y; };
  size_t steps = 0;
  for (size_t i = 1; i < n; ++i) steps += !(closed(i - 1) && closed(i));
  const ImVec2 uv = p->_Data->TexUvWhitePixel;
  p->PrimReserve(static_cast<int>(6 * steps), static_cast<int>(2 * n));
  const auto base = static_cast<ImDrawIdx>(p->_VtxCurrentIdx);
  for (size_t i = 0; i < n; ++i) {
    p->PrimWriteVtx(a[i], uv, ca[i]);
    p->PrimWriteVtx(b[i], uv, cb[i]);
  }
  for (size_t i = 1; i < n; ++i) {
    if (closed(i - 1) && closed(i)) continue;
    const auto u0 = static_cast<ImDrawIdx>(base + 2 * (i - 1)), l0 = static_cast<ImDrawIdx>(u0 + 1);
    const auto u1 = static_cast<ImDrawIdx>(base + 2 * i), l1 = static_cast<ImDrawIdx>(u1 + 1);
    p->PrimWriteIdx(u0), p->PrimWriteIdx(l0), p->PrimWriteIdx(u1);
    p->PrimWriteIdx(l0), p->PrimWriteIdx(l1), p->PrimWriteIdx(u1);
  }
}

// n copies of c in `out`, its room grown by doubling: a picture that grows by a point a frame
// then reallocates rarely, where assign() alone would take exactly n each time.
void repeat_into(std::vector<ImU32>& out, size_t n, ImU32 c) {
  if (out.capacity() < n) out.reserve(std::max(n, 2 * out.capacity()));
  out.assign(n, c);
}

}  // namespace

void fill_between(ImDrawList* p, std::span<const ImVec2> upper, std::span<const ImVec2> lower,
                  theme::Rgba c) {
  if (upper.size() != lower.size() || upper.size() < 2) return;
  thread_local std::vector<ImU32> col;  // kept from call to call
  repeat_into(col, upper.size(), theme::to_im(c));
  strip(p, upper, col, lower, col);
}

void fill_grad(ImDrawList* p, std::span<const ImVec2> points, theme::Rgba line, theme::Rgba base,
               float base_y) {
  if (points.size() < 2) return;
  // Kept from call to call, so that graphs filled every frame do not allocate for them.
  thread_local std::vector<ImVec2> feet;
  thread_local std::vector<ImU32> top, bottom;
  feet.clear();
  for (const ImVec2& q : points) feet.emplace_back(q.x, base_y);
  repeat_into(top, points.size(), theme::to_im(line));
  repeat_into(bottom, points.size(), theme::to_im(base));
  strip(p, points, top, feet, bottom);
}

namespace {

// The unit normal of the segment from a to b (none for a point).
ImVec2 normal(ImVec2 a, ImVec2 b) {
  float dx = b.x - a.x, dy = b.y - a.y;
  const float d2 = dx * dx + dy * dy;
  if (d2 > 0) {
    const float inv = 1.0f / std::sqrt(d2);
    dx *= inv, dy *= inv;
  }
  return ImVec2(dy, -dx);
}

// Where two segments meet: the mean of their normals lengthened towards the mitre, at most tenfold.
ImVec2 mitre(ImVec2 n1, ImVec2 n2) {
  ImVec2 m((n1.x + n2.x) * 0.5f, (n1.y + n2.y) * 0.5f);
  const float d2 = m.x * m.x + m.y * m.y;
  if (d2 > 0.000001f) {
    const float inv2 = std::min(1.0f / d2, 100.0f);
    m.x *= inv2, m.y *= inv2;
  }
  return m;
}

// The two triangles between the vertex pairs a (a, a + 1) and b (b, b + 1) of a strip.
void quad_between(ImDrawList* p, ImDrawIdx a, ImDrawIdx b) {
  const auto a1 = static_cast<ImDrawIdx>(a + 1), b1 = static_cast<ImDrawIdx>(b + 1);
  p->PrimWriteIdx(b), p->PrimWriteIdx(a), p->PrimWriteIdx(a1);
  p->PrimWriteIdx(b1), p->PrimWriteIdx(a1), p->PrimWriteIdx(b);
}

// The atlas's texels for lines (or, with ImDrawListFlags_AntiAliasedFill, for fills), where this
// list can draw from them: anti-aliased at the atlas's own scale, drawn with its texture.
const ImFontAtlas* line_atlas(const ImDrawList* p, ImDrawListFlags smooth = ImDrawListFlags_AntiAliasedLines) {
  const ImFontAtlas* atlas = p->_Data->Font ? p->_Data->Font->ContainerAtlas : nullptr;
  const bool usable = atlas && (p->Flags & smooth) && p->_FringeScale == 1.0f && p->_CmdHeader.TextureId == atlas->TexID;
  return usable ? atlas : nullptr;
}

}  // namespace

void stroke(ImDrawList* p, const ImVec2* points, int count, ImU32 colour, ImDrawFlags flags, float width) {
  const ImFontAtlas* atlas = line_atlas(p);
  const bool fractional = width > 1 && width != std::floor(width);
  const auto row = atlas && fractional && count >= 2 && (colour & IM_COL32_A_MASK) ? theme::stroke_row(*atlas, width)
                                                                                : std::nullopt;
  if (!row) {
    p->AddPolyline(points, count, colour, flags, width);
    return;
  }
  const bool closed = (flags & ImDrawFlags_Closed) != 0;
  const int segments = closed ? count : count - 1;
  const float half = width * 0.5f + 1;  // to the outer edge of the fade
  p->PrimReserve(segments * 6, count * 2);
  const auto first = static_cast<ImDrawIdx>(p->_VtxCurrentIdx);
  // Vertex pairs on either side of each point, as far out as the fade reaches.
  ImVec2 previous = closed ? normal(points[count - 1], points[0]) : normal(points[0], points[1]);
  for (int i = 0; i < count; ++i) {
    const ImVec2 next = i + 1 < count ? normal(points[i], points[i + 1])
                        : closed      ? normal(points[i], points[0])
                                      : previous;
    const ImVec2 m = mitre(previous, next);
    p->PrimWriteVtx(ImVec2(points[i].x + m.x * half, points[i].y + m.y * half), row->uv0, colour);
    p->PrimWriteVtx(ImVec2(points[i].x - m.x * half, points[i].y - m.y * half), row->uv1, colour);
    previous = next;
  }
  for (int s = 0; s < segments; ++s) {
    const auto a = static_cast<ImDrawIdx>(first + 2 * s);
    quad_between(p, a, static_cast<ImDrawIdx>(s + 1 == count ? first : a + 2));
  }
}

namespace {

// A point where the dashes' quads meet: where it is, its offset to the outer edge of the fade, where
// in the pattern it reads (points), and whether a quad joins it to the station before.
struct Station {
  ImVec2 at, out;
  float read;
  bool joined;
};

// How far ahead a segment reads the pattern: half a fade early or late, so that a pixel whose
// centre lies on a dash's end is in or out as the rasteriser takes the same dash drawn as a line
// of its own (in on the dash's left and bottom ends, out on its right and top ones).
float read_ahead(ImVec2 a, ImVec2 b, const theme::DashTile& tile) {
  const float dx = b.x - a.x, dy = b.y - a.y;
  const bool forward = std::fabs(dx) >= std::fabs(dy) ? dx > 0 : dy < 0;
  return forward ? tile.fade * 0.5f : -tile.fade * 0.5f;
}

// The dashes as one strip sampling a tile: the pattern runs on with the length along the polyline;
// where it passes the tile's end, or a segment reads it ahead differently, the strip starts again
// at the same place.
void dashes_from_tile(ImDrawList* p, std::span<const ImVec2> points, ImU32 colour, float width,
                      const theme::DashTile& tile) {
  thread_local std::vector<Station> stations;  // kept from call to call
  stations.clear();
  const float half = width * 0.5f + 1;  // to the outer edge of the fade
  const size_t n = points.size();
  // Half a pixel right and down, where AddLine puts a line.
  const auto placed = [](ImVec2 q) { return ImVec2(q.x + 0.5f, q.y + 0.5f); };
  ImVec2 previous = normal(points[0], points[1]);
  float along = 0, ahead = 0;
  for (size_t i = 0; i < n; ++i) {
    const ImVec2 next = i + 1 < n ? normal(points[i], points[i + 1]) : previous;
    const ImVec2 m = mitre(previous, next), out(m.x * half, m.y * half);
    if (i > 0) stations.push_back({placed(points[i]), out, along + ahead, true});
    if (i + 1 == n) break;
    const ImVec2 a = points[i], b = points[i + 1];
    const float next_ahead = read_ahead(a, b, tile);
    if (i == 0 || next_ahead != ahead) stations.push_back({placed(a), out, along + next_ahead, false});
    ahead = next_ahead;
    const float len = std::hypot(b.x - a.x, b.y - a.y);
    float done = 0;
    while (along + (len - done) > tile.length) {
      done += tile.length - along;
      const float t = done / len;
      const ImVec2 q = placed(ImVec2(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t)), o(next.x * half, next.y * half);
      stations.push_back({q, o, tile.length + ahead, true});
      stations.push_back({q, o, ahead, false});
      along = 0;
    }
    along += len - done;
    previous = next;
  }
  size_t quads = 0;
  for (const Station& s : stations) quads += s.joined;
  p->PrimReserve(static_cast<int>(6 * quads), static_cast<int>(2 * stations.size()));
  const auto first = static_cast<ImDrawIdx>(p->_VtxCurrentIdx);
  for (const Station& s : stations) {
    const float v = tile.uv0.y + s.read * tile.v_per_point;
    p->PrimWriteVtx(ImVec2(s.at.x + s.out.x, s.at.y + s.out.y), ImVec2(tile.uv0.x, v), colour);
    p->PrimWriteVtx(ImVec2(s.at.x - s.out.x, s.at.y - s.out.y), ImVec2(tile.uv1.x, v), colour);
  }
  for (size_t i = 1; i < stations.size(); ++i) {
    const auto a = static_cast<ImDrawIdx>(first + 2 * (i - 1));
    if (stations[i].joined) quad_between(p, a, static_cast<ImDrawIdx>(a + 2));
  }
}

}  // namespace

void dashed(ImDrawList* p, std::span<const ImVec2> points, float stroke, theme::Rgba colour, float dash,
            float gap) {
  if (points.size() < 2 || !(dash > 0) || !(gap >= 0)) return;
  const ImU32 c = theme::to_im(colour);
  const ImFontAtlas* atlas = line_atlas(p);
  if (const auto tile = atlas && (c & IM_COL32_A_MASK) ? theme::dash_tile(*atlas, stroke, dash, gap) : std::nullopt) {
    dashes_from_tile(p, points, c, stroke, *tile);
    return;
  }
  bool on = true;
  float left = dash;  // length remaining in the current dash or gap
  for (size_t i = 1; i < points.size(); ++i) {
    const ImVec2 a = points[i - 1], b = points[i];
    const float len = std::hypot(b.x - a.x, b.y - a.y);
    float at = 0;
    while (at < len) {
      const float step = std::min(left, len - at);
      if (on && step > 0) {
        const float t0 = at / len, t1 = (at + step) / len;
        p->AddLine(ImVec2(a.x + (b.x - a.x) * t0, a.y + (b.y - a.y) * t0),
                   ImVec2(a.x + (b.x - a.x) * t1, a.y + (b.y - a.y) * t1), c, stroke);
      }
      at += step;
      left -= step;
      if (left <= 0) {
        on = !on;
        left = on ? dash : gap;
        if (left <= 0) on = true, left = dash;  // no gap: one dash after another
      }
    }
  }
}

namespace {

// The four quarters of a round tile around the centre: a 3 x 3 grid of vertices whose outer rows
// and columns read the tile's far edge and whose middle ones read its centre.
void quarters(ImDrawList* p, ImVec2 c, const theme::RoundTile& tile, ImU32 colour) {
  const float e = tile.extent;
  const float xs[3] = {c.x - e, c.x, c.x + e}, ys[3] = {c.y - e, c.y, c.y + e};
  const float us[3] = {tile.uv1.x, tile.uv0.x, tile.uv1.x}, vs[3] = {tile.uv1.y, tile.uv0.y, tile.uv1.y};
  p->PrimReserve(24, 9);
  const auto first = static_cast<ImDrawIdx>(p->_VtxCurrentIdx);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) p->PrimWriteVtx(ImVec2(xs[col], ys[row]), ImVec2(us[col], vs[row]), colour);
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 2; ++col) {
      const auto a = static_cast<ImDrawIdx>(first + 3 * row + col);
      quad_between(p, a, static_cast<ImDrawIdx>(a + 3));
    }
}

}  // namespace

void disc(ImDrawList* p, ImVec2 centre, float radius, ImU32 colour, int segments) {
  const ImFontAtlas* atlas = line_atlas(p, ImDrawListFlags_AntiAliasedFill);
  const auto tile = atlas && (colour & IM_COL32_A_MASK) ? theme::disc_tile(*atlas, radius) : std::nullopt;
  if (tile) {
    quarters(p, centre, *tile, colour);
  } else {
    p->AddCircleFilled(centre, radius, colour, segments);
  }
}

void ring(ImDrawList* p, ImVec2 centre, float radius, ImU32 colour, int segments, float thickness) {
  const ImFontAtlas* atlas = line_atlas(p);
  const auto tile = atlas && (colour & IM_COL32_A_MASK) ? theme::ring_tile(*atlas, radius, thickness) : std::nullopt;
  if (tile) {
    quarters(p, centre, *tile, colour);
  } else {
    p->AddCircle(centre, radius, colour, segments, thickness);
  }
}

void ic_x(ImDrawList* p, const ImRect& r, theme::Rgba colour) {
  const ImVec2 c = r.GetCenter();
  const ImU32 col = theme::to_im(colour);
  p->AddLine(ImVec2(c.x - 3.5f, c.y - 3.5f), ImVec2(c.x + 3.5f, c.y + 3.5f), col, 1.4f);
  p->AddLine(ImVec2(c.x - 3.5f, c.y + 3.5f), ImVec2(c.x + 3.5f, c.y - 3.5f), col, 1.4f);
}

}  // namespace plenvor::panels::kit
