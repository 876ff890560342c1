// The keys each engine command takes, in one table that the dispatcher holds every argument object
// to before a handler runs: a key the command does not take is refused, named with the nearest it
// does take, so that a misspelt or misplaced argument never passes unnoticed.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/value.h"

namespace plenvor::commands {

struct CommandKeys {
  std::string_view name;
  std::string_view kind;  // the plug-in kind it answers for; empty for any
  std::span<const std::string_view> keys;
  // Keys whose values hold names of their own: "params" the plug-in's parameter names, "mods"
  // modulation routes ("from", "to", "amount" ...).
  bool params = false;
  bool mods = false;
  // How many of the plug-in's first parameters are keys of their own (the amp player's knobs).
  size_t knobs = 0;
  // Any key: the command only points to another one.
  bool any = false;
};

// Every command the dispatcher runs, grouped by instrument family.
std::span<const CommandKeys> command_keys();

// The commands a plug-in of this kind answers, in table order.
std::vector<std::string_view> command_names(std::string_view kind);

// Why the arguments are refused: their first key that the command does not take, with the nearest
// names it does. None for arguments that are not an object and for names or kinds the table does
// not hold (those are no command of this plug-in at all).
std::optional<std::string> refused_key(std::string_view name, const json::Value& args, std::string_view kind);

// "no command 'X'" completed with the nearest command names of the kind, or all of them.
std::string unknown_command(std::string_view kind, std::string_view name);

}  // namespace plenvor::commands
