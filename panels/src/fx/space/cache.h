// Tessellated pictures kept per GUI thread: a picture made of many shapes is built once into a
// mesh, with the few numbers its live layers need, and rebuilt only when the signature of
// everything it was drawn from changes. Each frame the stored mesh is added to the painter whole.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/owned_imvector.h"

namespace plenvor::panels::fx::space {

// A rectangle and a value (an echo bar and its level in dB).
struct Item {
  float x0, y0, x1, y1, value;
};

// The vertices and indices of a tessellated picture, in pieces of fewer than 65536 vertices.
struct Mesh {
  struct Piece {
    ui::OwnedImVector<ImDrawVert> vtx;
    ui::OwnedImVector<ImDrawIdx> idx;
  };
  std::vector<Piece> pieces;
};

struct Cached {
  std::vector<Item> items;
  std::vector<ImVec2> points;
  std::shared_ptr<const Mesh> mesh;
  uint64_t sig = 0;
  uint64_t atlas = 0;  // the build of the font atlas whose texture places the mesh samples
};

// The entries a map holds before a rebuild empties it.
inline constexpr size_t MAX_PICTURES = 97;

// SipHash-1-3 with a zero key.
uint64_t siphash13(std::span<const uint8_t> bytes);

// The entry of one picture of one editor: the hash of the editor's identity (8 bytes), the slot id's
// bytes, 0xFF and the slot number.
uint64_t key(uint64_t editor, std::string_view slot_id, uint8_t slot);
// An editor's identity: its GUI context's address.
uint64_t editor_of(const void* context);

// The hash of the values' bit patterns, the rectangle's corners, the extra word (the dim flag) and
// the pixels per point the mesh is tessellated at.
uint64_t sig(std::span<const double> values, const ImRect& rect, uint64_t extra, float pixels_per_point);

// Whether `cached` would build the entry of the key again (it was built from another signature or
// for another build of the font atlas); none when there is no entry.
std::optional<bool> stale(uint64_t key, uint64_t sig);
// The entry of the key, for reading its numbers and drawing its live layers; null when absent.
const Cached* find(uint64_t key);

using Builder = std::function<void(ImDrawList& shapes, std::vector<Item>& items, std::vector<ImVec2>& points)>;

// Rebuilds the picture when its entry is absent or stale, then adds the stored
// mesh to the painter. Answers the entry.
const Cached& cached(ImDrawList* painter, uint64_t key, uint64_t sig, const Builder& builder);

// Pictures built on this thread so far, and the entries held now.
uint64_t builds();
size_t entries();
void clear_pictures();


}  // namespace plenvor::panels::fx::space
