/*
 * Turns the text of a script into a list of steps. parse_input_script cuts it into lines and hands
 * each one that is neither blank nor a comment to step_of, which chooses the step by its first
 * word and reads the operands through number and button from one shared stream. The first error
 * ends the parse, and the line number is put in front of it on the way out.
 */
#include "host/input_script.h"

#include <cmath>
#include <sstream>

namespace plenvor::host {
namespace {

Result<double> number(std::istringstream& in, const char* what) {
  std::string word;
  if (!(in >> word)) return Error{std::string("missing ") + what};
  size_t used = 0;
  double v = 0;
  try {
    v = std::stod(word, &used);
  } catch (...) {
    // stod throws on a word that is no number or is out of range. A word read from the stream is
    // never empty, so a count of 0 fails the test below and gives the same "bad" message.
    used = 0;
  }
  // The whole word must be used: "12px" stops after 2 of 4 characters and is refused. stod also
  // accepts "nan" and "inf", hence the finite test.
  if (used != word.size() || !std::isfinite(v)) return Error{std::string("bad ") + what + " '" + word + "'"};
  return v;
}

Result<int> button(std::istringstream& in) {
  std::string word;
  // The end of the line counts as left, so a bare "press" yields button 1.
  if (!(in >> word) || word == "left") return 1;
  if (word == "middle") return 2;
  if (word == "right") return 3;
  return Error{"unknown button '" + word + "' (left, middle or right)"};
}

Result<InputStep> step_of(std::string_view line) {
  std::istringstream in{std::string(line)};
  std::string verb;
  in >> verb;
  InputStep s;
  if (verb == "move" || verb == "drag-param") {
    s.kind = verb == "move" ? InputStep::MOVE : InputStep::DRAG_PARAM;
    auto x = number(in, verb == "move" ? "x" : "dx");
    if (!x) return x.error();
    auto y = number(in, verb == "move" ? "y" : "dy");
    if (!y) return y.error();
    s.x = *x, s.y = *y;
  } else if (verb == "press" || verb == "release") {
    s.kind = verb == "press" ? InputStep::PRESS : InputStep::RELEASE;
    auto b = button(in);
    if (!b) return b.error();
    s.button = *b;
  } else if (verb == "click") {
    s.kind = InputStep::CLICK;
    auto b = button(in);
    if (!b) return b.error();
    s.button = *b;
    std::string count;
    if (in >> count) {
      // Comparing text refuses "02" and "2.0", and leaves a single digit for the conversion below.
      if (count != "1" && count != "2" && count != "3") return Error{"click takes 1 to 3 clicks, not '" + count + "'"};
      s.count = count[0] - '0';
    }
  } else if (verb == "wheel") {
    s.kind = InputStep::WHEEL;
    auto dy = number(in, "wheel steps");
    if (!dy) return dy.error();
    // The first operand is vertical: "wheel -1 2" gives y = -1 and x = 2.
    s.y = *dy;
    std::string rest;
    if (in >> rest) {
      // number treats an absent word as an error, but DX is optional, so the word is taken first
      // and then parsed from a stream of its own.
      std::istringstream again(rest);
      auto dx = number(again, "wheel steps");
      if (!dx) return dx.error();
      s.x = *dx;
    }
  } else if (verb == "key") {
    s.kind = InputStep::KEY;
    if (!(in >> s.text)) return Error{"missing key name"};
    std::string how;
    if (in >> how) {
      if (how != "down" && how != "up") return Error{"key takes 'down' or 'up', not '" + how + "'"};
      // Without a word both flags keep their default of true, a full press and release.
      s.down = how == "down";
      s.up = how == "up";
    }
  } else if (verb == "text") {
    s.kind = InputStep::TEXT;
    // Taken from the raw line, since reading words would lose the spaces inside: "text  a b" gives
    // "a b".
    const size_t start = line.find_first_not_of(" \t", line.find("text") + 4);
    s.text = start == std::string_view::npos ? "" : std::string(line.substr(start));
    for (char c : s.text)
      if (c < 32 || c > 126) return Error{"text takes printable ASCII characters only"};
    // Returns early because the check for extra words below would refuse the rest of the text.
    return s;
  } else if (verb == "drop") {
    s.kind = InputStep::DROP;
    const size_t start = line.find_first_not_of(" \t", line.find("drop") + 4);
    if (start == std::string_view::npos) return Error{"missing the path to drop"};
    s.text = std::string(line.substr(start));
    return s;
  } else if (verb == "wait") {
    s.kind = InputStep::WAIT;
    auto t = number(in, "seconds");
    if (!t) return t.error();
    if (*t < 0 || *t > 3600) return Error{"wait takes 0 to 3600 seconds"};
    s.seconds = *t;
  } else if (verb == "settle" || verb == "play-notes") {
    s.kind = verb == "settle" ? InputStep::SETTLE : InputStep::PLAY_NOTES;
  } else {
    return Error{"unknown step '" + verb +
                 "' (move, press, release, click, wheel, key, text, wait, drop, drag-param, settle, play-notes)"};
  }
  std::string extra;
  if (in >> extra) return Error{"unexpected '" + extra + "'"};
  return s;
}

}  // namespace

Result<std::vector<InputStep>> parse_input_script(std::string_view script) {
  std::vector<InputStep> steps;
  size_t number = 0;
  while (!script.empty()) {
    const size_t end = script.find('\n');
    std::string_view line = script.substr(0, end);
    script = end == std::string_view::npos ? std::string_view{} : script.substr(end + 1);
    // Skipped lines count too, so the number in a message matches the script as written.
    ++number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') continue;
    auto step = step_of(line.substr(first));
    if (!step) return Error{"line " + std::to_string(number) + ": " + step.error().message};
    steps.push_back(std::move(*step));
  }
  return steps;
}

}  // namespace plenvor::host
