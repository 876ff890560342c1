// The two font families of the editors, baked into Dear ImGui's font atlas one font per family,
// weight and size in use. A size or weight asked for during a frame that has no baked font yet is
// drawn with the nearest baked one of its family, scaled, and gets a font of its own when the atlas
// is rebuilt before the next frame. The atlas is also rebuilt at a new display scale, so glyphs
// are always rasterised at the pixel size they are shown at.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

namespace plenvor::panels::theme {

enum class Family : uint8_t { Proportional, Monospace };

// Where each face comes from: fontconfig's answer for Inter at the weight and for a monospace
// face, else fixed paths of the Debian packages.
std::optional<std::string> locate_face(Family family, int weight);

// The weight class (100..900) of the proportional face that serves a weight: the nearest one.
int weight_class(float weight);

class Fonts {
 public:
  // Asks for the font of a family, size (points) and weight (0: the face's default). Answers a
  // baked font, the nearest one of the family until the next rebuild, or null before any build.
  ImFont* get(Family family, float size, float weight = 0);

  // The baked font for the GUI's stock widgets (body text).
  void set_default(Family family, float size, float weight = 0);

  // Points to pixels; a change rebuilds every font.
  void set_scale(float scale);
  float scale() const { return scale_; }

  // Rebuilds the atlas when fonts were asked for that are not baked or the scale changed; call it
  // between frames. True when the atlas changed and its texture must be uploaded again.
  bool rebuild_if_needed(ImFontAtlas& atlas);

  // True when no face could be read and the GUI's built-in face stands in.
  bool fallback() const { return fallback_; }

 private:
  struct Key {
    Family family;
    int weight;   // weight class for the proportional family, 0 for monospace
    int quarter;  // size in quarter points
    auto operator<=>(const Key&) const = default;
  };
  Key key_of(Family family, float size, float weight) const;
  const std::vector<uint8_t>* face_bytes(Family family, int weight);

  std::map<Key, ImFont*> baked_;
  std::vector<Key> wanted_;
  Key default_key_{Family::Proportional, 400, 48};
  std::map<std::string, std::vector<uint8_t>> files_;  // read once, shared by every size
  std::map<std::pair<Family, int>, std::string> paths_;
  float scale_ = 1;
  bool dirty_ = true;
  bool fallback_ = false;
};

}  // namespace plenvor::panels::theme
