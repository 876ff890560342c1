// One plug-in slot of the project model. Inside the plug-in, the editor keeps one as the snapshot
// of its own instance on which engine commands act.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "dsp/params.h"

namespace plenvor::model {

// Where a slot's sidechain comes from: "host" (with index 0) is the host's sidechain input.
struct SidechainSource {
  std::string source;
  uint32_t index = 0;
};

struct Plugin {
  std::string id;                            // the slot's identifier
  std::string kind;                          // the plug-in id: selects the processor and the commands
  std::string name;                          // display name
  std::optional<std::string> state;          // the plug-in's own state text
  std::optional<SidechainSource> sidechain;  // none: no sidechain
  dsp::ParamMap params;                      // the processor's parameters with their present values
  bool bypassed = false;
  bool collapsed = false;
  bool locked = false;
  bool dim = false;  // drawn greyed out (panels draw their accent in grey); never saved
};

}  // namespace plenvor::model
