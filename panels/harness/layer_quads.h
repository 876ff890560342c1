// The quads that show kept layers (see ui::Layer): each names its layer as its texture; for the
// drawing they name the layer's OpenGL texture instead, between callbacks that blend them as
// premultiplied colour (the layer's pixels already carry their cover).
#pragma once

#include <span>
#include <vector>

#include <imgui.h>

#include "ui/owned_imvector.h"

namespace plenvor::panels::harness {

struct LayerTexture {
  ImTextureID tag;      // what the quads name
  ImTextureID texture;  // the OpenGL texture holding the layer's pixels
};

class LayerQuads {
 public:
  // Rewrites the lists' commands that name a layer; `restore` gives the lists their commands back.
  void wrap(ImDrawData& data, std::span<const LayerTexture> layers);
  void restore(ImDrawData& data);

 private:
  std::vector<ui::OwnedImVector<ImDrawCmd>> cmds_;
  bool swapped_ = false;
};

}  // namespace plenvor::panels::harness
