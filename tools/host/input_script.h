// Scripted input for `plenvor-host gui --input`: one step a line, in the editor's points.
//   move X Y            pointer to (X, Y) from the editor's top-left corner
//   press [BUTTON]      BUTTON: left (default), middle or right
//   release [BUTTON]
//   click [BUTTON] [N]  N (1 to 3) presses and releases sent together, so that the editor takes
//                       them in consecutive frames (a double click however slowly frames come)
//   wheel DY [DX]       wheel notches, positive DY scrolls up, positive DX right
//   key NAME [down|up]  an X key name ("Return", "BackSpace", "a"); press and release without a word
//   text CHARACTERS     typed one key at a time (printable ASCII)
//   wait SECONDS        the editor runs on meanwhile
//   settle              until the work the editor started is done (a file dialog, a request to the
//                       plug-in), however long a busy machine makes it
//   play-notes          the --notes start here, not with the audio (what the script did before
//                       then has had its effect however slowly the editor took it)
//   drop PATH           the file PATH dragged in from outside and dropped where the pointer is
//   drag-param DX DY    the first control bound to a parameter that the editor drew, pressed in
//                       its middle, dragged by (DX, DY) and released (the editor says where it is)
// Empty lines and lines starting with '#' are skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "result/result.h"

namespace plenvor::host {

struct InputStep {
  enum Kind { MOVE, PRESS, RELEASE, CLICK, WHEEL, KEY, TEXT, WAIT, DROP, DRAG_PARAM, SETTLE, PLAY_NOTES } kind = WAIT;
  double x = 0, y = 0;  // move: position; wheel: DY, DX; drag-param: DX, DY
  int button = 1;       // X button number
  int count = 1;        // click: how many
  std::string text;     // key name, typed characters or dropped path
  bool down = true, up = true;
  double seconds = 0;
};

// The steps of a script, or the first fault as "line N: ...".
Result<std::vector<InputStep>> parse_input_script(std::string_view script);

}  // namespace plenvor::host
