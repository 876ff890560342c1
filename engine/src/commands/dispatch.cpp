#include "commands/dispatch.h"

#include "commands/argument_keys.h"
#include "commands/chop.h"
#include "commands/eq_band.h"
#include "commands/kavra.h"
#include "commands/lindell.h"
#include "commands/tonnell.h"
#include "commands/tovrin.h"
#include "commands/ulvo.h"
#include "sounds/catalogue.h"

namespace plenvor::commands {

// The instrument families' handlers come first as each family joins the engine; the EQ band
// command and the sounds catalogue are the last two links. No handler sees a key its command does
// not take: the whole command is refused first, before anything changes.
answer::CommandAnswer plugin_command(std::string_view name, const json::Value& args, model::Plugin& snapshot) {
  if (auto refused = refused_key(name, args, snapshot.kind)) return answer::message(std::move(*refused));
  if (auto a = tonnell::plugin_command(name, args, snapshot); !std::holds_alternative<answer::NotMine>(a)) return a;
  if (auto a = tovrin::plugin_command(name, args, snapshot); !std::holds_alternative<answer::NotMine>(a)) return a;
  if (auto a = chop::plugin_command(name, args, snapshot); !std::holds_alternative<answer::NotMine>(a)) return a;
  if (auto a = ulvo::plugin_command(name, args, snapshot); !std::holds_alternative<answer::NotMine>(a)) return a;
  if (auto a = kavra::plugin_command(name, args, snapshot); !std::holds_alternative<answer::NotMine>(a)) return a;
  if (auto a = lindell::plugin_command(name, args, snapshot); !std::holds_alternative<answer::NotMine>(a)) return a;
  if (name == "eq_band_add" && snapshot.kind == "eq") return eq_band_add(snapshot, args);
  return sounds::plugin_command(name, args);
}

}  // namespace plenvor::commands
