// What the slicer panel keeps between frames, owned by the editor for as long as the panel
// exists and never saved: the cuts' flashes, the recording's waveform overview, the cut in flight
// and the parsed state it last drew. [main-thread]
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dsp/chop/state.h"

namespace plenvor::panels::chop {

// The waveform summary of one recording: (minimum, maximum) per column and its length.
struct Overview {
  std::string source;
  std::vector<std::pair<float, float>> columns;
  double seconds = 0;
};

// A file to cut: its path and how.
struct CutAsk {
  std::string path;
  std::string how;
};

struct ChopView {
  std::string key;              // slot id of the snapshot this memory belongs to
  std::vector<float> flashes;   // one brightness 0..1 per cut
  std::optional<Overview> overview;
  std::optional<std::string> cutting;  // present while a cut request runs: the text shown meanwhile
  // A file chosen or dropped while a cut ran: it is cut once that one answers, so that one key
  // never has two requests out (the newest such file wins).
  std::optional<CutAsk> waiting;
  // The source whose overview is being made on a worker.
  std::optional<std::string> overview_asked;
  // A source whose overview could not be made, and why: not asked for again until the source changes.
  std::optional<std::pair<std::string, std::string>> overview_failed;
  // The state text last read and its record, read again only when the text changes.
  std::optional<std::string> state_text;
  dsp::chop::State state;
  bool state_read = false;
};

}  // namespace plenvor::panels::chop
