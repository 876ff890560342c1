// What the amp rig's panel keeps between frames, owned by the editor for as long as the panel
// exists and never saved: the display record of the rig in use, the rigs list and its scroll, the
// name typed for a save and the instrument a capture file is being picked for. [main-thread]
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tovrin/report.h"

namespace plenvor::panels::tovrin {

// The rig in use as the views show it, rebuilt only when the slot's state text changes.
struct Derived {
  std::string slot_id;
  std::string name;
  std::string voicing_label;
  std::vector<float> cab_db;  // 60 gains in dB at 25 x 2^(i/6) Hz
  std::string capture_file;   // empty without a capture
  std::optional<plenvor::tovrin::Report> report;
  std::optional<std::string> capture_summary;  // only with a capture
  uint64_t revision = 0;                       // the editor's snapshot revision last seen
  uint64_t state_hash = 0;                     // of the state text the record was built from
  bool ready = false;
  bool has_target = false;
  bool capture_cab = false;  // a capture with a cabinet curve that is not flat
  uint8_t instrument = 0;    // 0 guitar, 1 bass
  uint8_t learned = 2;       // 2: no learned amp; else its solo flag
};

// One row of the rigs list.
struct RigRow {
  std::optional<double> score;
  std::string name;
  std::string instrument;  // "guitar", "bass" or empty
  std::string detail;      // the second line
  bool user = false;       // a user rig, else a starting rig
};

struct TovrinUi {
  std::string kind;  // slot id the memory belongs to
  std::string save_name;
  Derived derived;
  std::string pick_instrument;  // the instrument a capture file dialog was opened for
  std::optional<std::vector<RigRow>> rigs;
  float rigs_scroll = 0;
  bool rigs_asked = false;
  // The row last loaded from the list or a chip: a user rig may carry a starting rig's name, and
  // only its source tells the two apart.
  std::optional<RigRow> loaded;
};

// "bass" for a bass rig, else "guitar".
inline std::string_view instrument_word(const Derived& d) { return d.instrument == 1 ? "bass" : "guitar"; }

}  // namespace plenvor::panels::tovrin
