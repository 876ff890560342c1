/*
 * Answers the host's parameter queries and takes in parameter events outside processing. Queries
 * by id turn the id into a table position first and fail when there is none. A parameter with a
 * step list is stored as the step's value but shown to the host as its position in the list, so
 * values cross through to_host and from_host here. A flush takes one of two paths, chosen by the
 * active flag.
 */
#include "clap/param_callbacks.h"

#include "clap/c_text.h"
#include "clap/instance.h"
#include "clap/process.h"

namespace plenvor::clap {
namespace {

// [main-thread] Without a processor the editor's values are already stored: its gestures and
// values are only reported, and host values are cleaned and stored for the next activation.
void flush_inactive(Instance& inst, const clap_input_events* in, const clap_output_events* out) {
  // A STOP is taken off the ring and ends the loop; events queued behind it wait for a later
  // flush.
  while (auto popped = inst.gui_consumer.pop()) {
    if (popped->kind == GuiEv::STOP) break;
    report_editor_event(inst.table, *popped, out);
  }
  if (!in || !in->size || !in->get) return;
  const uint32_t count = in->size(in);
  for (uint32_t k = 0; k < count; ++k) {
    const clap_event_header* h = in->get(in, k);
    if (!h) continue;
    // Events are stored in list order, so the last one for a parameter wins.
    if (auto change = host_param_value(inst.table, h, 0))
      inst.shared->set_value(change->index, change->value);
  }
}

}  // namespace

clap_param_info_flags param_flags(ParamKind kind) {
  switch (kind) {
    case ParamKind::Continuous: return CLAP_PARAM_IS_AUTOMATABLE;
    case ParamKind::Whole:
    case ParamKind::Switch: return CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_STEPPED;
    case ParamKind::Choice: return CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM;
  }
  return CLAP_PARAM_IS_AUTOMATABLE;
}

uint32_t params_count(const clap_plugin* plugin) {
  return static_cast<uint32_t>(Instance::of(plugin).table.defs.size());
}

bool params_info(const clap_plugin* plugin, uint32_t position, clap_param_info* info) {
  const Table& table = Instance::of(plugin).table;
  if (!info || position >= table.defs.size()) return false;
  const ParamDef& d = table.defs[position];
  // Flags, range and default come from the host's view, not from the definition: a list of five
  // steps is shown as an enumerated choice from 0 to 4.
  const HostView shown = table.host_view(position);
  *info = clap_param_info{};
  info->id = d.id;
  info->flags = param_flags(shown.kind);
  info->cookie = nullptr;
  write_c_text(d.display_name, info->name, sizeof info->name);
  write_c_text(d.module, info->module, sizeof info->module);
  info->min_value = shown.min;
  info->max_value = shown.max;
  info->default_value = shown.def;
  return true;
}

bool params_value(const clap_plugin* plugin, clap_id id, double* value) {
  const Instance& inst = Instance::of(plugin);
  auto position = inst.table.index_of(id);
  if (!value || !position) return false;
  *value = inst.table.to_host(*position, inst.shared->value(*position));
  return true;
}

bool params_to_text(const clap_plugin* plugin, clap_id id, double value, char* text, uint32_t capacity) {
  const Instance& inst = Instance::of(plugin);
  auto position = inst.table.index_of(id);
  if (!text || capacity == 0 || !position) return false;
  // Making the text may throw; the guard then answers false and the buffer is left untouched.
  return inst.guard("showing a parameter value", [&] {
    std::string shown = inst.table.value_to_text(*position, inst.table.from_host(*position, value));
    write_c_text(shown, text, capacity);  // writes only once the text exists
  });
}

bool params_from_text(const clap_plugin* plugin, clap_id id, const char* text, double* value) {
  const Instance& inst = Instance::of(plugin);
  auto position = inst.table.index_of(id);
  if (!text || !value || !position) return false;
  std::optional<double> read;
  // None for text that is not UTF-8 or not a value.
  inst.guard("reading a parameter value", [&] { read = inst.table.text_to_value(*position, text); });
  // Still empty both when the text was refused and when the body threw, so the guard's own answer
  // is not needed.
  if (!read) return false;
  *value = inst.table.to_host(*position, *read);
  return true;
}

void params_flush(const clap_plugin* plugin, const clap_input_events* in, const clap_output_events* out) {
  Instance& inst = Instance::of(plugin);
  if (inst.shared->active.load(std::memory_order_acquire))
    flush_active(inst, in, out);
  else
    flush_inactive(inst, in, out);
}

// Filled by position: the order must match the function pointers of clap_plugin_params.
const clap_plugin_params PARAMS_EXTENSION = {params_count,   params_info,      params_value,
                                             params_to_text, params_from_text, params_flush};

}  // namespace plenvor::clap
