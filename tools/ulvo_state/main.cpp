// plenvor-ulvo-state NAME OUT: runs "synth_patch" {"preset": NAME} on a fresh wavetable
// synthesizer snapshot through the engine's command chain and writes the saved plug-in state
// that instance would then hold (every parameter, and its state text) to OUT.
#include <cstdio>
#include <fstream>
#include <string>

#include "clap/saved_state.h"
#include "commands/dispatch.h"
#include "dsp/ulvo/vocabulary.h"

int main(int argc, char** argv) {
  using namespace plenvor;
  if (argc != 3) {
    std::fprintf(stderr, "usage: plenvor-ulvo-state PRESET OUT\n");
    return 2;
  }
  model::Plugin snapshot;
  snapshot.kind = "ulvo";
  const auto answer = commands::plugin_command("synth_patch", json::Value{{"preset", argv[1]}}, snapshot);
  if (const auto* message = std::get_if<std::string>(&answer)) {
    std::fprintf(stderr, "%s\n", message->c_str());
    return 1;
  }
  dsp::ParamMap values;
  for (size_t row = 0; row < dsp::ulvo::PARAM_COUNT; ++row)
    values.emplace(dsp::ulvo::ULVO_PARAMS[row].name, dsp::ulvo::value(snapshot.params, row));
  const std::string text = clap::Saved::make("com.plenvor.ulvo", std::move(values), snapshot.state).encode();
  std::ofstream out(argv[2], std::ios::binary);
  out << text;
  if (!out.flush()) {
    std::fprintf(stderr, "could not write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
