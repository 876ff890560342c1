// A kits folder of a panel test's own for the drum-kit library (PLENVOR_KITS_DIR, and a packs base
// on a local folder), with generated kits: pads from note 36 up, named, each one short sample.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/kit_folder.h"

namespace plenvor::panels::test {

class TonnellKits {
 public:
  TonnellKits() {
    if (const char* v = std::getenv("PLENVOR_KITS_DIR")) old_ = v;
    ::setenv("PLENVOR_KITS_DIR", root.path().c_str(), 1);
    ::setenv("PLENVOR_PACKS_URL", ("file://" + root.outside("packs").string() + "/").c_str(), 1);
  }
  ~TonnellKits() {
    if (old_) ::setenv("PLENVOR_KITS_DIR", old_->c_str(), 1);
    else ::unsetenv("PLENVOR_KITS_DIR");
  }
  TonnellKits(const TonnellKits&) = delete;
  TonnellKits& operator=(const TonnellKits&) = delete;

  // A kit of `pads` pads ("Pad Name 36", ...) with `mics` mics and two velocity layers on the first pad.
  std::filesystem::path kit(const std::string& id, size_t pads, size_t mics = 1,
                            const std::string& category = "acoustic") const {
    root.wav_data(id + "/a.wav", {std::vector<float>(2400, 0.5f)});
    std::string mic_list, files;
    for (size_t m = 0; m < mics; ++m) {
      const std::string name = m == 0 ? "main" : "mic" + std::to_string(m);
      mic_list += (m ? ", \"" : "\"") + name + "\"";
      files += (m ? ", \"" : "\"") + name + "\": \"a.wav\"";
    }
    std::string text = R"({"id": ")" + id + R"(", "name": ")" + id + R"( kit", "category": ")" + category +
                       R"(", "mics": [)" + mic_list + R"(], "pads": [)";
    for (size_t i = 0; i < pads; ++i) {
      const std::string note = std::to_string(36 + i);
      const std::string rr = R"({"files": {)" + files + "}}";
      const std::string layers = i == 0 ? R"([{"vel": [1, 63], "rr": [)" + rr + "," + rr + R"(]}, {"vel": [64, 127], "rr": [)" +
                                              rr + "]}]"
                                        : "[{\"vel\": [1, 127], \"rr\": [" + rr + "]}]";
      text += (i ? ", " : "") + std::string(R"({"note": )") + note + R"(, "name": "Pad Name )" + note +
              R"(", "layers": )" + layers + "}";
    }
    text += "]}";
    std::ofstream(root.path() / id / "kit.json") << text;
    return root.path() / id;
  }

  plenvor::test::KitFolder root{"kits"};

 private:
  std::optional<std::string> old_;
};

}  // namespace plenvor::panels::test
