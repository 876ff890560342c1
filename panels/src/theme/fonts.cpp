#include "theme/fonts.h"

#include "theme/stroke_rows.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include <fontconfig/fontconfig.h>
#include <imgui_freetype.h>

namespace plenvor::panels::theme {

namespace {

constexpr const char* WEIGHT_NAMES[9] = {"Thin",     "ExtraLight", "Light",     "Regular", "Medium",
                                         "SemiBold", "Bold",       "ExtraBold", "Black"};

std::optional<std::string> ask_fontconfig(const char* family, int weight, bool mono) {
  if (!FcInit()) return std::nullopt;
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  if (weight > 0) FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  if (mono) FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::optional<std::string> path;
  if (match) {
    FcChar8* file = nullptr;
    FcChar8* matched_family = nullptr;
    int spacing = FC_PROPORTIONAL;
    FcPatternGetInteger(match, FC_SPACING, 0, &spacing);
    const bool family_ok =
        FcPatternGetString(match, FC_FAMILY, 0, &matched_family) == FcResultMatch &&
        (mono ? spacing == FC_MONO : std::string(reinterpret_cast<char*>(matched_family)) == family);
    if (family_ok && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch)
      path = reinterpret_cast<char*>(file);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return path;
}

bool readable_file(const std::string& path) { return std::ifstream(path, std::ios::binary).good(); }

// The glyphs baked for every font: Latin and Greek text and the punctuation, fractions, arrows,
// signs, shapes, stars and accidentals the panels show.
const ImWchar* glyph_ranges() {
  static const ImWchar RANGES[] = {0x0020, 0x024F, 0x0370, 0x03FF, 0x2000, 0x206F, 0x2150, 0x215F,
                                    0x2190, 0x21FF, 0x2200, 0x22FF, 0x25A0, 0x25FF, 0x2605, 0x2606,
                                    0x266D, 0x266F, 0};
  return RANGES;
}

// What the fallback face adds where a family's own face has no glyph: the same ranges but the
// mathematical operators, of which the panels draw two (so the atlas does not carry the rest).
const ImWchar* fallback_ranges() {
  static const ImWchar RANGES[] = {0x0020, 0x024F, 0x0370, 0x03FF, 0x2000, 0x206F, 0x2150, 0x215F,
                                    0x2190, 0x21FF, 0x2212, 0x2212, 0x2248, 0x2248, 0x25A0, 0x25FF,
                                    0x2605, 0x2606, 0x266D, 0x266F, 0};
  return RANGES;
}

// The face that supplies the glyphs a family's own face lacks (symbols, fractions, accidentals):
// fontconfig's DejaVu Sans, else the Debian package's file. Read once for the process: every
// atlas keeps pointers into the bytes. Null when there is none.
const std::vector<uint8_t>* fallback_face() {
  static const std::vector<uint8_t> bytes = [] {
    std::string path = ask_fontconfig("DejaVu Sans", 400, false).value_or("");
    if (path.empty() && readable_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
      path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::vector<uint8_t> b;
    if (path.empty()) return b;
    std::ifstream in(path, std::ios::binary);
    b.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) b.clear();
    return b;
  }();
  return bytes.empty() ? nullptr : &bytes;
}

}  // namespace

int weight_class(float weight) {
  if (!(weight > 0)) return 400;
  return std::clamp(static_cast<int>(std::lround(weight / 100.0f)), 1, 9) * 100;
}

std::optional<std::string> locate_face(Family family, int weight) {
  if (family == Family::Monospace) {
    if (auto p = ask_fontconfig("monospace", 0, true)) return p;
    for (const char* p : {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                          "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf"})
      if (readable_file(p)) return std::string(p);
    return std::nullopt;
  }
  if (auto p = ask_fontconfig("Inter", weight, false)) return p;
  const std::string fixed = std::string("/usr/share/fonts/opentype/inter/Inter-") +
                            WEIGHT_NAMES[std::clamp(weight / 100, 1, 9) - 1] + ".otf";
  if (readable_file(fixed)) return fixed;
  return std::nullopt;
}

Fonts::Key Fonts::key_of(Family family, float size, float weight) const {
  const int quarter = std::max(1, static_cast<int>(std::lround(size * 4)));
  return {family, family == Family::Monospace ? 0 : weight_class(weight), quarter};
}

ImFont* Fonts::get(Family family, float size, float weight) {
  const Key key = key_of(family, size, weight);
  if (const auto it = baked_.find(key); it != baked_.end()) return it->second;
  if (std::find(wanted_.begin(), wanted_.end(), key) == wanted_.end()) {
    wanted_.push_back(key);
    dirty_ = true;
  }
  // Until the next rebuild: the nearest size of the same family and weight, else of the family,
  // else any font at all.
  ImFont* best = nullptr;
  int best_cost = 1 << 30;
  for (const auto& [k, font] : baked_) {
    const int cost = (k.family != family) * 100000 + std::abs(k.weight - key.weight) * 10 +
                     std::abs(k.quarter - key.quarter);
    if (cost < best_cost) best = font, best_cost = cost;
  }
  return best;
}

void Fonts::set_default(Family family, float size, float weight) {
  default_key_ = key_of(family, size, weight);
  get(family, size, weight);
}

void Fonts::set_scale(float scale) {
  if (scale > 0 && scale != scale_) {
    scale_ = scale;
    dirty_ = true;
  }
}

const std::vector<uint8_t>* Fonts::face_bytes(Family family, int weight) {
  auto where = paths_.find({family, weight});
  if (where == paths_.end())
    where = paths_.emplace(std::pair{family, weight}, locate_face(family, weight).value_or("")).first;
  const std::string& path = where->second;
  if (path.empty()) return nullptr;
  auto it = files_.find(path);
  if (it == files_.end()) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) bytes.clear();
    it = files_.emplace(path, std::move(bytes)).first;
  }
  return it->second.empty() ? nullptr : &it->second;
}

bool Fonts::rebuild_if_needed(ImFontAtlas& atlas) {
  if (!dirty_) return false;
  dirty_ = false;
  std::vector<Key> keys;
  for (const auto& [k, font] : baked_) keys.push_back(k);
  for (const Key& k : wanted_)
    if (std::find(keys.begin(), keys.end(), k) == keys.end()) keys.push_back(k);
  if (std::find(keys.begin(), keys.end(), default_key_) == keys.end()) keys.push_back(default_key_);
  wanted_.clear();
  baked_.clear();

  atlas.Clear();
  atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
  atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
  fallback_ = false;
  const std::vector<uint8_t>* fallback = fallback_face();
  for (const Key& k : keys) {
    const std::vector<uint8_t>* bytes = face_bytes(k.family, k.weight);
    if (!bytes) continue;
    ImFontConfig cfg;
    cfg.FontDataOwnedByAtlas = false;  // the bytes stay in files_ for the next rebuild
    cfg.SizePixels = k.quarter / 4.0f * scale_;
    cfg.GlyphRanges = glyph_ranges();
    cfg.OversampleH = cfg.OversampleV = 1;
    ImFont* font = atlas.AddFontFromMemoryTTF(const_cast<uint8_t*>(bytes->data()),
                                              static_cast<int>(bytes->size()), cfg.SizePixels, &cfg);
    if (!font) continue;
    if (fallback) {
      // Glyphs the face lacks come from the fallback face at the same size; those it has stay.
      ImFontConfig more = cfg;
      more.MergeMode = true;
      more.GlyphRanges = fallback_ranges();
      atlas.AddFontFromMemoryTTF(const_cast<uint8_t*>(fallback->data()), static_cast<int>(fallback->size()),
                                 more.SizePixels, &more);
    }
    font->Scale = 1.0f / scale_;  // sizes of stock widgets stay in points
    baked_[k] = font;
  }
  if (baked_.empty()) {
    // No face could be read: the GUI's built-in face serves every family so the editor still opens.
    fallback_ = true;
    ImFontConfig cfg;
    cfg.SizePixels = 13.0f * scale_;
    ImFont* font = atlas.AddFontDefault(&cfg);
    font->Scale = 1.0f / scale_;
    for (const Key& k : keys) baked_[k] = font;
  }
  reserve_stroke_rows(atlas);
  atlas.Build();
  paint_stroke_rows(atlas);
  ImGui::GetIO().FontDefault = baked_.count(default_key_) ? baked_[default_key_] : baked_.begin()->second;
  return true;
}

}  // namespace plenvor::panels::theme
