#include "ulvo/style/layers.h"

#include <bit>
#include <cmath>

#include "theme/stroke_rows.h"

namespace plenvor::panels::ulvo::style {

Key& Key::f(float x) {
  h_.write_u32(std::bit_cast<uint32_t>(x));
  return *this;
}

Key& Key::col(theme::Rgba c) {
  h_.write_u64(4);
  h_.write_u8(c.r);
  h_.write_u8(c.g);
  h_.write_u8(c.b);
  h_.write_u8(c.a);
  return *this;
}

Key& Key::rect(const ImRect& r) {
  return f(std::round(r.Min.x)).f(std::round(r.Min.y)).f(std::round(r.Max.x)).f(std::round(r.Max.y));
}

uint64_t slot(std::string_view name, uint64_t index) { return Key(name).u(index).done(); }

void paint(ImDrawList* painter, const Shape& shape) {
  if (!shape || shape->indices.empty()) return;
  painter->PrimReserve(static_cast<int>(shape->indices.size()), static_cast<int>(shape->vertices.size()));
  const auto base = static_cast<ImDrawIdx>(painter->_VtxCurrentIdx);
  for (const ImDrawVert& v : shape->vertices) painter->PrimWriteVtx(v.pos, v.uv, v.col);
  for (ImDrawIdx i : shape->indices) painter->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
}

Shape Layers::get(uint64_t slot_id, uint64_t key, const std::function<void(ImDrawList&)>& draw) {
  const bool live = ImGui::GetCurrentContext() != nullptr;
  const float scale = live ? ImGui::GetIO().DisplayFramebufferScale.x : 1.0f;
  // The mesh samples the font atlas (its white texel, line rows and glyphs) where this build of
  // the atlas put them: a rebuild for a new text size moves them, so it makes every picture anew.
  const uint64_t atlas = live ? theme::atlas_build(*ImGui::GetIO().Fonts) : 0;
  const uint64_t stamp =
      Key("stamp").u(key).f(scale).u(atlas).done();
  if (const auto it = map_.find(slot_id); it != map_.end() && it->second.stamp == stamp) {
    ++reused;
    return it->second.shape;
  }
  ++built;
  if (!scratch_) scratch_ = std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData());
  ImDrawList& list = *scratch_;
  list._ResetForNewFrame();
  list.PushClipRectFullScreen();
  list.PushTextureID(ImGui::GetIO().Fonts->TexID);
  draw(list);
  Shape shape;
  // A picture too large for 16-bit indices is drawn afresh every time instead.
  if (!list.IdxBuffer.empty() && list.VtxBuffer.Size <= 65535) {
    auto m = std::make_shared<Mesh>();
    m->vertices.assign(list.VtxBuffer.begin(), list.VtxBuffer.end());
    m->indices.assign(list.IdxBuffer.begin(), list.IdxBuffer.end());
    shape = std::move(m);
  }
  if (map_.size() >= MAX_SLOTS) map_.clear();
  map_[slot_id] = Entry{stamp, shape};
  return shape;
}

}  // namespace plenvor::panels::ulvo::style
