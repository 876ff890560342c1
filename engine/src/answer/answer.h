// What every engine command handler answers, and the readers of command arguments they share;
// below every module that handles commands (the dispatcher, the catalogues), so that none of them
// includes another for these.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "json/value.h"
#include "result/result.h"

namespace plenvor::answer {

// No handler of the chain knows the command (or the plug-in kind it needs).
struct NotMine {};

// Not mine; a value (the command ran, the snapshot may have changed); or a message for the user
// (the command failed).
using CommandAnswer = std::variant<NotMine, json::Value, std::string>;

inline CommandAnswer message(std::string text) {
  return CommandAnswer(std::in_place_index<2>, std::move(text));
}

// Arguments count only when `args` is an object holding the key; keys match exactly.
// The string at `key`, or "missing '<key>'".
Result<std::string> s(const json::Value& args, std::string_view key);
// The boolean at `key`.
std::optional<bool> ob(const json::Value& args, std::string_view key);
// The number at `key`: integers to the nearest double, floats as they are, texts never.
std::optional<double> of(const json::Value& args, std::string_view key);
// The string at `key`.
std::optional<std::string> os(const json::Value& args, std::string_view key);

// A note-grid text as a length in beats (quarter notes): "1/16" is 0.25, "1/8T" 1/3, "1/4D" and
// "1/4." 1.5, a plain number greater than 0 itself.
Result<double> grid_beats(std::string_view text);

}  // namespace plenvor::answer
