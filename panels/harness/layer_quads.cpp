/*
 * Swaps each draw list's commands for a rewritten copy in which layer quads carry real textures
 * and their own blending, then swaps the originals back. `restore` must follow `wrap` with the
 * same draw data, since saved commands are matched to lists by index.
 */
#include "harness/layer_quads.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

namespace plenvor::panels::harness {
namespace {

// The source factor is one because the colour is already multiplied by its alpha; using the alpha
// again would darken translucent edges.
void begin_premultiplied(const ImDrawList*, const ImDrawCmd*) {
  glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Back to the blending Dear ImGui's renderer sets up for every frame.
void end_premultiplied(const ImDrawList*, const ImDrawCmd*) {
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

}  // namespace

void LayerQuads::wrap(ImDrawData& data, std::span<const LayerTexture> layers) {
  // `swapped_` stays false here, so the matching `restore` leaves the lists alone.
  if (layers.empty()) return;
  if (cmds_.size() < static_cast<size_t>(data.CmdListsCount)) cmds_.resize(data.CmdListsCount);
  for (int n = 0; n < data.CmdListsCount; ++n) {
    ImDrawList& list = *data.CmdLists[n];
    ImVector<ImDrawCmd>& out = cmds_[n];
    out.resize(0);
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      const LayerTexture* layer = nullptr;
      for (const LayerTexture& l : layers)
        if (!cmd.UserCallback && cmd.TextureId == l.tag) layer = &l;
      if (!layer) {
        out.push_back(cmd);
        continue;
      }
      if (!layer->texture) continue;  // a layer the renderer could not keep shows nothing
      ImDrawCmd call = cmd;
      call.ElemCount = 0;
      call.UserCallback = begin_premultiplied;
      out.push_back(call);
      ImDrawCmd quad = cmd;
      quad.TextureId = layer->texture;
      out.push_back(quad);
      call.UserCallback = end_premultiplied;
      out.push_back(call);
    }
    // The list now holds the rewritten commands, and `cmds_[n]` keeps the originals for `restore`.
    list.CmdBuffer.swap(out);
  }
  swapped_ = true;
}

void LayerQuads::restore(ImDrawData& data) {
  if (!swapped_) return;
  for (int n = 0; n < data.CmdListsCount; ++n) data.CmdLists[n]->CmdBuffer.swap(cmds_[n]);
  swapped_ = false;
}

}  // namespace plenvor::panels::harness
