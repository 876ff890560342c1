#include "state.h"

#include <algorithm>
#include <string>

#include "instance.h"
#include "saved_state.h"

namespace plenvor::clap {
namespace {

constexpr size_t READ_CHUNK = 16384;
constexpr size_t MAX_STATE_BYTES = 268435456;  // 256 MiB

// The whole stream, or none when it fails, breaks the stream contract or grows past the cap.
std::optional<std::string> read_all(const clap_istream* stream) {
  std::string bytes;
  char buffer[READ_CHUNK];
  for (;;) {
    const int64_t n = stream->read(stream, buffer, READ_CHUNK);
    if (n < 0) return std::nullopt;
    if (n == 0) return bytes;
    // A stream that claims more than it was asked for cannot be trusted with the buffer.
    if (static_cast<uint64_t>(n) > READ_CHUNK) return std::nullopt;
    bytes.append(buffer, static_cast<size_t>(n));
    if (bytes.size() > MAX_STATE_BYTES) return std::nullopt;
  }
}

}  // namespace

bool state_save(const clap_plugin* plugin, const clap_ostream* stream) {
  if (!plugin || !stream || !stream->write) return false;
  const Instance& inst = Instance::of(plugin);
  dsp::ParamMap values;
  for (uint32_t pos = 0; pos < inst.table.defs.size(); ++pos)
    values.emplace(inst.table.defs[pos].name, inst.shared->value(pos));
  const std::string text = Saved::make(inst.row.clap_id(), std::move(values), inst.state).encode();
  size_t done = 0;
  while (done < text.size()) {
    const size_t left = text.size() - done;
    const int64_t n = stream->write(stream, text.data() + done, left);
    if (n <= 0) return false;
    done += std::min(static_cast<size_t>(n), left);
  }
  return true;
}

bool state_load(const clap_plugin* plugin, const clap_istream* stream) {
  if (!plugin || !stream || !stream->read) return false;
  Instance& inst = Instance::of(plugin);
  const auto bytes = read_all(stream);
  if (!bytes) return false;
  auto decoded = Saved::decode(*bytes);
  Saved* saved = std::get_if<Saved>(&decoded);
  if (!saved || saved->plugin != inst.row.clap_id()) return false;

  // Every parameter lands: the saved value cleaned, or the default when the state lacks it.
  for (uint32_t pos = 0; pos < inst.table.defs.size(); ++pos) {
    const ParamDef& def = inst.table.defs[pos];
    auto it = saved->params.find(def.name);
    inst.shared->set_value(pos, it == saved->params.end() ? def.def : inst.table.clean(pos, it->second));
  }
  inst.state = std::move(saved->state);
  ++inst.state_revision;
  inst.refresh_core();
  if (inst.host_params && inst.host_params->rescan) inst.host_params->rescan(inst.host, CLAP_PARAM_RESCAN_VALUES);
  return true;
}

}  // namespace plenvor::clap
