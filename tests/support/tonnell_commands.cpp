/*
 * Lets tests issue plugin commands against a kits folder of their own and unpack the answers.
 * KitsRoot swaps the environment variable for its lifetime, command() passes a snapshot to the
 * dispatcher, and reply_of() or message_of() takes out the expected kind of answer.
 */
#include "support/tonnell_commands.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "commands/dispatch.h"

namespace plenvor::test {

KitsRoot::KitsRoot() : folder_("kits") {
  // The old value is copied, because setenv may invalidate the pointer getenv returned.
  if (const char* old = std::getenv("PLENVOR_KITS_DIR")) old_ = old;
  ::setenv("PLENVOR_KITS_DIR", folder_.path().c_str(), 1);
}

KitsRoot::~KitsRoot() {
  // An unset variable differs from one set to an empty string, and each is put back as it was.
  if (old_) ::setenv("PLENVOR_KITS_DIR", old_->c_str(), 1);
  else ::unsetenv("PLENVOR_KITS_DIR");
}

model::Plugin tonnell_snapshot(std::optional<std::string> state) {
  model::Plugin p;
  p.id = "t1";
  p.kind = "tonnell";
  p.name = "Tonnell";
  p.state = std::move(state);
  return p;
}

answer::CommandAnswer command(std::string_view name, const json::Value& args, model::Plugin& snapshot) {
  return commands::plugin_command(name, args, snapshot);
}

json::Value reply_of(const answer::CommandAnswer& a) {
  // An answer holds a JSON value for success or a string for failure; anything else means the
  // command was not taken.
  if (const auto* v = std::get_if<json::Value>(&a)) return *v;
  if (const auto* m = std::get_if<std::string>(&a)) ADD_FAILURE() << "the command failed: " << *m;
  else ADD_FAILURE() << "no handler took the command";
  return nullptr;
}

std::string message_of(const answer::CommandAnswer& a) {
  if (const auto* m = std::get_if<std::string>(&a)) return *m;
  if (const auto* v = std::get_if<json::Value>(&a)) ADD_FAILURE() << "the command ran: " << v->dump();
  else ADD_FAILURE() << "no handler took the command";
  return {};
}

}  // namespace plenvor::test
