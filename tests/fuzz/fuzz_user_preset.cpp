// Coverage-guided fuzzing of the settings files' readers: a user preset file and the sounds
// catalogue's file. An accepted preset whose values are finite writes and reads back the same.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fx_presets/user_preset.h"
#include "sounds/catalogue.h"

namespace {

using namespace plenvor;

const std::filesystem::path& sounds_file() {
  static const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                            ("plenvor-fuzz-sounds-" + std::to_string(::getpid()) + ".json");
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto preset = fx_presets::decode_preset(text)) {
    if (auto bytes = fx_presets::encode_preset(*preset)) {
      auto again = fx_presets::decode_preset(*bytes);
      if (!again || *fx_presets::encode_preset(*again) != *bytes) std::abort();
    }
  }
  std::ofstream(sounds_file(), std::ios::binary | std::ios::trunc) << text;
  sounds::reset_prefs();
  sounds::load_prefs(sounds_file());
  std::filesystem::remove(sounds_file());
  const auto listed = sounds::plugin_command("sound_list", json::Value::object());
  if (!std::holds_alternative<json::Value>(listed)) std::abort();
  return 0;
}
