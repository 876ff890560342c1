// plenvor-wavetable: the synthesizer's wavetables as files, for checking them with outside tools.
//
//   plenvor-wavetable list
//       one line per table: index, frames, kind ("spectral", "time" or the recipe kind), name
//   plenvor-wavetable write INDEX OUT.wav [--user TABLE.json]
//       table INDEX (0 to 159 factory, 160 to 162 a user table read from TABLE.json) as a mono
//       32-bit float WAV holding every stored sample in table order: level by level (0 to 20),
//       within a level frame by frame, 2049 samples per frame
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "dsp/ulvo/recipes.h"
#include "dsp/ulvo/tables.h"
#include "host/wav.h"

namespace {

namespace tables = plenvor::dsp::ulvo::tables;
namespace recipes = plenvor::dsp::ulvo::recipes;

int usage() {
  std::fprintf(stderr,
               "usage: plenvor-wavetable list\n"
               "       plenvor-wavetable write INDEX OUT.wav [--user TABLE.json]\n");
  return 2;
}

int list() {
  const auto& names = tables::names();
  for (unsigned i = 0; i < tables::FACTORY_TABLES; ++i) {
    const char* kind = i < tables::GENERATED_TABLES
                           ? (tables::DEFS[i].generator.kind == tables::GenKind::Spectral ? "spectral" : "time")
                           : recipes::RECIPES[i - tables::GENERATED_TABLES].kind;
    std::printf("%u\t%u\t%s\t%s\n", i, tables::frames_of(i), kind, names[i].c_str());
  }
  return 0;
}

int write(std::string_view index_text, const std::string& out, const char* user_path) {
  char* end = nullptr;
  const std::string text(index_text);
  const unsigned long index = std::strtoul(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || index >= tables::names().size()) {
    std::fprintf(stderr, "plenvor-wavetable: no table %s (0 to %zu)\n", text.c_str(), tables::names().size() - 1);
    return 2;
  }
  std::shared_ptr<const tables::Table> table;
  if (index < tables::FACTORY_TABLES) {
    table = tables::get(static_cast<unsigned>(index));
  } else {
    if (!user_path) {
      std::fprintf(stderr, "plenvor-wavetable: table %lu is a user table: give --user TABLE.json\n", index);
      return 2;
    }
    std::ifstream in(user_path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "plenvor-wavetable: cannot read %s\n", user_path);
      return 1;
    }
    const std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto user = recipes::read_user_table(json);
    if (!user) {
      std::fprintf(stderr, "plenvor-wavetable: %s: %s\n", user_path, user.error().message().c_str());
      return 1;
    }
    table = tables::get_user(*user);
  }
  plenvor::host::Audio audio;
  audio.channels.emplace_back(table->data.begin(), table->data.end());
  if (auto written = plenvor::host::write_wav(out, audio); !written) {
    std::fprintf(stderr, "plenvor-wavetable: %s\n", written.error().message.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string_view command = argv[1];
  if (command == "list" && argc == 2) return list();
  if (command == "write" && (argc == 4 || (argc == 6 && std::string_view(argv[4]) == "--user")))
    return write(argv[2], argv[3], argc == 6 ? argv[5] : nullptr);
  return usage();
}
