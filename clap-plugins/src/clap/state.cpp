#include "clap/state.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "clap/instance.h"
#include "clap/saved_state.h"

namespace plenvor::clap {
namespace {

constexpr size_t READ_CHUNK = 16384;
constexpr size_t MAX_STATE_BYTES = 268435456;  // 256 MiB

// The whole stream, or none when it fails, breaks the stream contract or grows past the cap.
// Read into blocks and joined once: twice the state's size allocated in all, where a text grown
// by doubling would take up to four times.
std::optional<std::string> read_all(const clap_istream* stream) {
  constexpr size_t BLOCK = 64 * READ_CHUNK;
  std::vector<std::string> blocks;
  size_t total = 0;
  for (;;) {
    if (blocks.empty() || blocks.back().size() + READ_CHUNK > BLOCK) blocks.emplace_back().reserve(BLOCK);
    std::string& block = blocks.back();
    const size_t before = block.size();
    block.resize(before + READ_CHUNK);
    const int64_t n = stream->read(stream, block.data() + before, READ_CHUNK);
    // A stream that claims more than it was asked for cannot be trusted with the buffer.
    if (n < 0 || static_cast<uint64_t>(n) > READ_CHUNK) return std::nullopt;
    block.resize(before + static_cast<size_t>(n));
    total += static_cast<size_t>(n);
    if (total > MAX_STATE_BYTES) return std::nullopt;
    if (n == 0) break;
  }
  std::string bytes;
  bytes.reserve(total);
  for (std::string& block : blocks) {
    bytes += block;
    std::string().swap(block);
  }
  return bytes;
}

// Whether the table holds a parameter of this name: a hash lookup, since a state may name millions.
bool in_table(const Table& table, std::string_view name) {
  auto pos = table.index_of(param_id(name));
  return pos && table.defs[*pos].name == name;
}

// The EQ reads states written with its earlier parameter names: those names are kept while the
// state is read, and a map in the earlier layout is converted to bands before it loads (the EQ's
// table is its own parameters only, all of which the conversion carries over).
bool wanted(const Instance& inst, std::string_view name) {
  const auto earlier = inst.row.traits->earlier_name;
  return in_table(inst.table, name) || (earlier && earlier(name));
}

void convert_earlier_layout(const Instance& inst, dsp::ParamMap& params) {
  if (const auto convert = inst.row.traits->convert_earlier) convert(params);
}

bool save(const Instance& inst, const clap_ostream* stream) {
  dsp::ParamMap values;
  for (uint32_t pos = 0; pos < inst.table.defs.size(); ++pos)
    values.emplace(inst.table.defs[pos].name, inst.shared->value(pos));
  return write_text(stream, Saved::make(inst.row.clap_id(), std::move(values), inst.state).encode());
}

// What a load replaces, kept to put back when finishing the load fails.
struct Before {
  std::vector<double> values;
  std::optional<std::string> state;
  uint64_t revision = 0;
  bool rebuild_pending = false;
};

// A refused state is refused with its reason in the host's log: a project from a newer build, or
// saved by another plug-in, says so instead of loading nothing in silence.
bool refuse(const Instance& inst, const std::string& why) {
  inst.log(CLAP_LOG_WARNING, "the saved state was not loaded", why.c_str());
  return false;
}

bool load(Instance& inst, const clap_istream* stream) {
  std::optional<std::string> bytes = read_all(stream);
  if (!bytes) return refuse(inst, "the host's stream failed or held more than 256 MiB");
  auto saved = Saved::decode(*bytes, [&](std::string_view name) { return wanted(inst, name); });
  bytes.reset();  // the record holds what is used; the text may be large
  if (!saved) return refuse(inst, saved.error().message);
  if (saved->plugin != inst.row.clap_id())
    return refuse(inst, "it was saved by " + saved->plugin + ", not by " + inst.row.clap_id());
  convert_earlier_layout(inst, saved->params);

  // Every parameter lands: the saved value cleaned, or the default when the state lacks it.
  const size_t count = inst.table.defs.size();
  std::vector<double> values(count);
  for (uint32_t pos = 0; pos < count; ++pos) {
    const ParamDef& def = inst.table.defs[pos];
    auto it = saved->params.find(def.name);
    values[pos] = it == saved->params.end() ? def.def : inst.table.clean(pos, it->second);
  }
  Before before{std::vector<double>(count), std::nullopt, inst.state_revision, inst.rebuild_pending};
  for (uint32_t pos = 0; pos < count; ++pos) before.values[pos] = inst.shared->value(pos);

  // Nothing has changed up to here. Sending the new core may still run out of memory: the
  // instance then goes back to what it was, and the core in use stays.
  for (uint32_t pos = 0; pos < count; ++pos) inst.shared->set_value(pos, values[pos]);
  before.state = std::exchange(inst.state, std::move(saved->state));
  ++inst.state_revision;
  try {
    inst.refresh_core();
  } catch (...) {
    for (uint32_t pos = 0; pos < count; ++pos) inst.shared->set_value(pos, before.values[pos]);
    inst.state = std::move(before.state);
    inst.state_revision = before.revision;
    inst.rebuild_pending = before.rebuild_pending;
    throw;
  }
  // No values rescan: the host asked for this load and reads the values afterwards. A rescan
  // while it is still loading a project makes it compare them with what it held before and mark
  // the project changed when it was only opened.
  return true;
}

}  // namespace

bool write_text(const clap_ostream* stream, std::string_view text) {
  size_t done = 0;
  while (done < text.size()) {
    const size_t left = text.size() - done;
    const int64_t n = stream->write(stream, text.data() + done, left);
    if (n <= 0) return false;
    done += std::min(static_cast<size_t>(n), left);
  }
  return true;
}

bool state_save(const clap_plugin* plugin, const clap_ostream* stream) {
  if (!plugin || !stream || !stream->write) return false;
  const Instance& inst = Instance::of(plugin);
  bool saved = false;
  return inst.guard("saving the state", [&] { saved = save(inst, stream); }) && saved;
}

bool state_load(const clap_plugin* plugin, const clap_istream* stream) {
  if (!plugin || !stream || !stream->read) return false;
  Instance& inst = Instance::of(plugin);
  bool loaded = false;
  return inst.guard("loading a saved state", [&] { loaded = load(inst, stream); }) && loaded;
}

}  // namespace plenvor::clap
