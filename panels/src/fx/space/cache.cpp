/*
 * Builds pictures once and replays them. cached looks up the entry by key and, if it is absent or
 * its signature or atlas build differs, runs the builder on a scratch draw list and stores the
 * result through mesh_of; add_mesh then copies the mesh into the painter on every call. The store
 * belongs to the thread, so all calls for a picture must come from the same one.
 */
#include "fx/space/cache.h"

#include <bit>
#include <cstring>
#include <unordered_map>

#include "theme/stroke_rows.h"

namespace plenvor::panels::fx::space {

namespace {

struct Pictures {
  std::unordered_map<uint64_t, Cached> map;
  uint64_t builds = 0;
};

Pictures& pictures() {
  thread_local Pictures p;
  return p;
}

// b must lie in 1..63, since a shift by 64 is undefined.
uint64_t rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

void round(uint64_t& v0, uint64_t& v1, uint64_t& v2, uint64_t& v3) {
  v0 += v1, v1 = rotl(v1, 13), v1 ^= v0, v0 = rotl(v0, 32);
  v2 += v3, v3 = rotl(v3, 16), v3 ^= v2;
  v0 += v3, v3 = rotl(v3, 21), v3 ^= v0;
  v2 += v1, v1 = rotl(v1, 17), v1 ^= v2, v2 = rotl(v2, 32);
}

// Writes the low n bytes, lowest first, whatever the machine's byte order: 0x0102 with n = 4 gives
// 02 01 00 00.
void put(std::vector<uint8_t>& out, uint64_t v, int n) {
  for (int i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The scratch list's vertices grouped by the vertex offset of their draw commands.
std::shared_ptr<const Mesh> mesh_of(const ImDrawList& list) {
  auto mesh = std::make_shared<Mesh>();
  for (int c = 0; c < list.CmdBuffer.Size; ++c) {
    const ImDrawCmd& cmd = list.CmdBuffer[c];
    if (cmd.ElemCount == 0 || cmd.UserCallback) continue;
    // Indices count from their command's vertex offset, so commands that share an offset share a
    // piece. With offsets 0, 0 and 60000 and 70000 vertices, the pieces hold vertices 0..59999 and
    // 60000..69999.
    if (mesh->pieces.empty() || c == 0 || list.CmdBuffer[c - 1].VtxOffset != cmd.VtxOffset) {
      Mesh::Piece piece;
      unsigned end = static_cast<unsigned>(list.VtxBuffer.Size);
      for (int n = c + 1; n < list.CmdBuffer.Size; ++n)
        if (list.CmdBuffer[n].VtxOffset != cmd.VtxOffset) {
          end = list.CmdBuffer[n].VtxOffset;
          break;
        }
      for (unsigned v = cmd.VtxOffset; v < end; ++v) piece.vtx.push_back(list.VtxBuffer[static_cast<int>(v)]);
      mesh->pieces.push_back(std::move(piece));
    }
    Mesh::Piece& piece = mesh->pieces.back();
    for (unsigned i = 0; i < cmd.ElemCount; ++i) piece.idx.push_back(list.IdxBuffer[static_cast<int>(cmd.IdxOffset + i)]);
  }
  return mesh;
}

// The pieces join the painter's current command, so its clip rectangle and texture apply, not
// those set in the scratch list.
void add_mesh(ImDrawList* p, const Mesh& mesh) {
  for (const Mesh::Piece& piece : mesh.pieces) {
    if (piece.idx.empty()) continue;
    p->PrimReserve(piece.idx.Size, piece.vtx.Size);
    // Must be read after PrimReserve, which can begin a new vertex offset and restart the count at
    // zero. With a base of 100, stored index 3 becomes 103.
    const auto base = static_cast<ImDrawIdx>(p->_VtxCurrentIdx);
    std::memcpy(p->_VtxWritePtr, piece.vtx.Data, sizeof(ImDrawVert) * static_cast<size_t>(piece.vtx.Size));
    for (int i = 0; i < piece.idx.Size; ++i) p->_IdxWritePtr[i] = static_cast<ImDrawIdx>(base + piece.idx[i]);
    p->_VtxWritePtr += piece.vtx.Size;
    p->_IdxWritePtr += piece.idx.Size;
    p->_VtxCurrentIdx += static_cast<unsigned>(piece.vtx.Size);
  }
}

}  // namespace

uint64_t siphash13(std::span<const uint8_t> in) {
  uint64_t v0 = 0x736f6d6570736575ULL, v1 = 0x646f72616e646f6dULL, v2 = 0x6c7967656e657261ULL,
           v3 = 0x7465646279746573ULL;
  const size_t n = in.size(), whole = n & ~size_t{7};
  for (size_t i = 0; i < whole; i += 8) {
    uint64_t m = 0;
    for (int b = 0; b < 8; ++b) m |= uint64_t{in[i + b]} << (8 * b);
    v3 ^= m;
    round(v0, v1, v2, v3);
    v0 ^= m;
  }
  // The length sits in the top byte, so inputs that differ just by trailing zero bytes still give
  // different last words. For 20 bytes, 16 are consumed above and 4 join the length here.
  uint64_t last = uint64_t(n & 0xFF) << 56;
  for (size_t i = whole; i < n; ++i) last |= uint64_t{in[i]} << (8 * (i - whole));
  v3 ^= last;
  round(v0, v1, v2, v3);
  v0 ^= last;
  v2 ^= 0xFF;
  for (int i = 0; i < 3; ++i) round(v0, v1, v2, v3);
  return v0 ^ v1 ^ v2 ^ v3;
}

uint64_t editor_of(const void* context) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(context)); }

uint64_t key(uint64_t editor, std::string_view slot_id, uint8_t slot) {
  std::vector<uint8_t> bytes;
  put(bytes, editor, 8);
  bytes.insert(bytes.end(), slot_id.begin(), slot_id.end());
  bytes.push_back(0xFF);
  bytes.push_back(slot);
  return siphash13(bytes);
}

uint64_t sig(std::span<const double> values, const ImRect& rect, uint64_t extra, float ppp) {
  std::vector<uint8_t> bytes;
  // The 28 bytes are four corners of 4, the extra word of 8 and the scale of 4.
  bytes.reserve(values.size() * 8 + 28);
  // Bit patterns are compared, not numbers: 0.0 and -0.0 count as different.
  for (const double v : values) put(bytes, std::bit_cast<uint64_t>(v), 8);
  for (const float f : {rect.Min.x, rect.Min.y, rect.Max.x, rect.Max.y}) put(bytes, std::bit_cast<uint32_t>(f), 4);
  put(bytes, extra, 8);
  put(bytes, std::bit_cast<uint32_t>(ppp), 4);
  return siphash13(bytes);
}

namespace {

// Whether a picture built for a signature and an atlas is to be built again.
bool outdated(const Cached& c, uint64_t s, uint64_t atlas) { return c.sig != s || c.atlas != atlas; }

uint64_t atlas_now() { return theme::atlas_build(*ImGui::GetIO().Fonts); }

}  // namespace

const Cached* find(uint64_t key) {
  const auto& map = pictures().map;
  const auto it = map.find(key);
  return it == map.end() ? nullptr : &it->second;
}

std::optional<bool> stale(uint64_t key, uint64_t s) {
  const Cached* c = find(key);
  if (!c) return std::nullopt;
  return outdated(*c, s, atlas_now());
}

const Cached& cached(ImDrawList* painter, uint64_t key, uint64_t s, const Builder& builder) {
  Pictures& pics = pictures();
  auto it = pics.map.find(key);
  const uint64_t atlas = atlas_now();
  if (it == pics.map.end() || outdated(it->second, s, atlas)) {
    ImDrawList shapes(ImGui::GetDrawListSharedData());
    shapes._ResetForNewFrame();
    // Tessellation follows the painter's flags, such as anti-aliasing.
    shapes.Flags = painter->Flags;
    shapes.PushTextureID(ImGui::GetIO().Fonts->TexID);
    shapes.PushClipRectFullScreen();
    Cached fresh;
    // Runs before the map is touched, so an exception here leaves the old entry in place.
    builder(shapes, fresh.items, fresh.points);
    fresh.mesh = mesh_of(shapes);
    fresh.sig = s;
    fresh.atlas = atlas;
    ++pics.builds;
    // Emptying the map ends the life of every entry that find or cached has handed out, so don't
    // hold one across another cached call. It happens even when the key being rebuilt is already
    // in a full map.
    if (pics.map.size() >= MAX_PICTURES) pics.map.clear();
    it = pics.map.insert_or_assign(key, std::move(fresh)).first;
  }
  add_mesh(painter, *it->second.mesh);
  return it->second;
}

// clear_pictures does not reset this count.
uint64_t builds() { return pictures().builds; }
size_t entries() { return pictures().map.size(); }
void clear_pictures() { pictures().map.clear(); }

}  // namespace plenvor::panels::fx::space
