// plenvor-chords: prints the chord instrument's built-in library as chord symbols, every set in its
// own key and every progression through its own key, so the content can be read and played by ear.
//
//   plenvor-chords             everything
//   plenvor-chords sets        the chord sets only
//   plenvor-chords progressions  the progressions only
#include <cstdio>
#include <string>
#include <string_view>

#include "lindell/library.h"

namespace {

using namespace plenvor::lindell;

std::string names(const std::vector<theory::ChordSym>& chords) {
  std::string s;
  for (const auto& c : chords) s += (s.empty() ? "" : " ") + c.name();
  return s;
}

std::string beats(double b) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", b);
  return buf;
}

void print_sets() {
  std::printf("Chord sets (%zu)\n\n", library::sets().size());
  for (const auto& s : library::sets()) {
    const auto c = s.chords();
    std::printf("%s [%s] %s, %s, %s voicing\n", s.name.c_str(), s.id().c_str(), s.genre.c_str(),
                s.key.name().c_str(), std::string(s.producer->name).c_str());
    std::printf("  main:   %s\n  colour: %s\n  rich:   %s\n\n", names(c.main).c_str(), names(c.colour).c_str(),
                names(c.rich).c_str());
  }
}

void print_progressions() {
  std::printf("Progressions (%zu)\n\n", library::progressions().size());
  for (const auto& p : library::progressions()) {
    std::printf("%s [%s] %s, %s, %s\n ", p.name.c_str(), library::slug(p.name).c_str(), p.genre.c_str(),
                p.key.name().c_str(), std::string(p.rhythm->slug).c_str());
    for (const auto& [chord, length] : p.in_key()) std::printf(" %s:%s", chord.name().c_str(), beats(length).c_str());
    std::printf("\n  %s\n\n", p.about.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view what = argc > 1 ? argv[1] : "";
  if (argc > 2 || (what != "" && what != "sets" && what != "progressions")) {
    std::fprintf(stderr, "usage: plenvor-chords [sets|progressions]\n");
    return 2;
  }
  if (what != "progressions") print_sets();
  if (what != "sets") print_progressions();
  return 0;
}
