/*
 * Reads and writes plug-in parameters for the effect panels by passing each request to the frame's
 * host, so the values shown come from the host's model and not from the snapshot. The snapshot
 * only supplies the plug-in kind, which finds a parameter's description, and the dimmed flag,
 * which greys an accent.
 */
#include "fx/context.h"

#include "param/controls.h"
#include "theme/palette.h"

namespace plenvor::panels::fx {

double Fx::pv(const model::Plugin&, std::string_view name) const { return host.model(name); }

void Fx::fx_send(const json::Value& object, std::optional<std::string_view> tag) const {
  param::send_json(host, object, tag);
}

void Fx::fx_send(std::vector<host::RefValue> values, std::optional<std::string_view> tag) const {
  param::send_values(host, std::move(values), tag);
}

std::map<std::string, double> Fx::shown_params(const model::Plugin&,
                                               std::span<const std::string_view> names) const {
  std::map<std::string, double> shown;
  // A name listed twice gives one entry, since emplace leaves an existing key alone.
  for (const std::string_view name : names) shown.emplace(std::string(name), host.model(name));
  return shown;
}

std::map<std::string, double> Fx::shown_params(std::span<const host::ParamRef> params) const {
  std::map<std::string, double> shown;
  for (const host::ParamRef param : params) shown.emplace(std::string(param.name()), host.model(param));
  return shown;
}

const dsp::ParamSpec* spec_of(const model::Plugin& snapshot, std::string_view name) {
  const dsp::BuiltinInfo* row = dsp::builtin_info(snapshot.kind);
  if (!row) return nullptr;
  for (const dsp::ParamSpec& spec : row->params)
    if (spec.name == name) return &spec;
  // A known kind can still lack the name, so callers must test the pointer either way.
  return nullptr;
}

theme::Rgba accent_of(const model::Plugin& snapshot, theme::Rgba accent) {
  return snapshot.dim ? theme::palette::HINT : accent;
}

}  // namespace plenvor::panels::fx
