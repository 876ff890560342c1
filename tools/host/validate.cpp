/*
 * Runs a list of checks against a CLAP bundle, prints PASS or FAIL for each and returns 1 if any
 * failed. A first instance serves only to read the bus layout and parameters into the Target,
 * which each check then receives with its own random generator and an empty Findings. The helpers
 * outside the anonymous namespace let other code make instances, set parameters and draw values
 * from that Target. Unloading the bundle comes last and is a result of its own.
 */
#include "host/validate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/block_io.h"
#include "host/check_blocks.h"
#include "host/check_descriptor.h"
#include "host/check_lifecycle.h"
#include "host/check_processing.h"
#include "host/check_state.h"
#include "host/check_text.h"
#include "host/commands.h"
#include "host/param_args.h"

namespace plenvor::host {
namespace {

constexpr size_t FINDINGS_SHOWN = 3;

// The buses a host would connect, read from the plug-in's audio ports.
Layout layout_of(const Fresh& fresh) {
  // Starts with no channels, and a port that is absent or cannot be described stays that way.
  Layout l;
  auto* ports = static_cast<const clap_plugin_audio_ports*>(fresh.session.extension(CLAP_EXT_AUDIO_PORTS));
  if (!ports || !ports->count || !ports->get) return l;
  const clap_plugin* p = fresh.plugin();
  clap_audio_port_info in{}, side{}, out{};
  const uint32_t inputs = ports->count(p, true);
  if (inputs > 0 && ports->get(p, 0, true, &in)) l.in_channels = in.channel_count;
  if (inputs > 1 && ports->get(p, 1, true, &side)) l.sidechain_channels = side.channel_count;
  if (ports->count(p, false) > 0 && ports->get(p, 0, false, &out)) l.out_channels = out.channel_count;
  // Needs a main input, equal widths and an output whose in_place_pair names that input's id. If
  // the output could not be read, out_channels is 0 and the widths differ, so two zeroed ids are
  // not mistaken for a pair.
  l.in_place = l.in_channels && l.in_channels == l.out_channels && out.in_place_pair == in.id;
  return l;
}

std::vector<clap_param_info> params_list(const Fresh& fresh) {
  std::vector<clap_param_info> list;
  auto* params = static_cast<const clap_plugin_params*>(fresh.session.extension(CLAP_EXT_PARAMS));
  if (!params || !params->count || !params->get_info) return list;
  const uint32_t n = params->count(fresh.plugin());
  for (uint32_t i = 0; i < n; ++i) {
    clap_param_info info{};
    if (params->get_info(fresh.plugin(), i, &info)) list.push_back(info);
  }
  return list;
}

// Five findings give the first three joined by "; ", then " (+2 more)".
std::string summary(const Findings& f) {
  std::string line;
  for (size_t i = 0; i < f.list().size() && i < FINDINGS_SHOWN; ++i) line += (i ? "; " : "") + f.list()[i];
  if (f.list().size() > FINDINGS_SHOWN)
    line += " (+" + std::to_string(f.list().size() - FINDINGS_SHOWN) + " more)";
  return line;
}

}  // namespace

std::unique_ptr<Fresh> Target::fresh(Findings& f) const {
  auto instance = std::make_unique<Fresh>();
  if (auto status = instance->session.create(bundle); !status) {
    f.add(status.error().message);
    return nullptr;
  }
  return instance;
}

const clap_plugin_params* params_of(const Fresh& fresh, Findings& f) {
  auto* params = static_cast<const clap_plugin_params*>(fresh.session.extension(CLAP_EXT_PARAMS));
  const bool complete = params && params->count && params->get_info && params->get_value &&
                        params->value_to_text && params->text_to_value && params->flush;
  f.expect(complete, "the parameters extension is missing or incomplete");
  return complete ? params : nullptr;
}

std::vector<double> set_and_read(Fresh& fresh, const std::vector<std::pair<clap_id, double>>& values,
                                 Findings& f) {
  // NaN marks values that were not read, such as those left over when a failed flush ends the loop
  // early.
  std::vector<double> read(values.size(), NAN);
  auto* params = params_of(fresh, f);
  if (!params) return read;
  InputEvents events;
  // Each value gets its own flush and is read back before the next is sent, so a result shows what
  // the plug-in reports right after that change, not after later ones that might affect it.
  for (size_t i = 0; i < values.size(); ++i) {
    events.clear();
    events.add(0, values[i].first, values[i].second);
    if (auto status = fresh.session.flush(events.queue()); !status) {
      f.add(status.error().message);
      return read;
    }
    if (!params->get_value(fresh.plugin(), values[i].first, &read[i]))
      f.add("get_value answered false for id " + std::to_string(values[i].first));
  }
  return read;
}

std::string param_name(const Target& t, clap_id id) {
  for (const auto& p : t.params)
    if (p.id == id) return std::string("'") + p.name + "'";
  return "parameter " + std::to_string(id);
}

clap_id unknown_id(const Target& t) {
  clap_id id = 0x7FFFFFFF;
  // Counts down past ids in use: if 0x7FFFFFFF is taken, 0x7FFFFFFE is tried next.
  while (std::any_of(t.params.begin(), t.params.end(), [id](const clap_param_info& p) { return p.id == id; }))
    --id;
  return id;
}

std::vector<std::pair<clap_id, double>> random_settings(const Target& t, Rng& rng) {
  std::vector<std::pair<clap_id, double>> settings;
  for (const auto& p : t.params) {
    std::uniform_real_distribution<double> in_range(p.min_value, p.max_value);
    double v = in_range(rng);
    // With a range of 0 to 3, a draw of 2.6 becomes 3. The two end values come up half as often as
    // the inner ones, since only half a step rounds to each.
    if (p.flags & CLAP_PARAM_IS_STEPPED) v = std::round(v);
    settings.emplace_back(p.id, v);
  }
  return settings;
}

int cmd_validate(const Args& args) {
  if (args.positional.size() != 1) return usage("validate BUNDLE [--seed N]");
  auto seed = read_count(args, "seed", 0, 2147483647L, 1);
  if (!seed) return fail(seed.error());
  Bundle bundle;
  if (auto status = bundle.open(args.positional[0]); !status) return fail(status.error());

  Target target{bundle, static_cast<uint64_t>(*seed), {}, {}};
  Findings setup;
  auto first = target.fresh(setup);
  if (!first) return fail(summary(setup));
  target.layout = layout_of(*first);
  target.params = params_list(*first);
  const char* id = first->plugin()->desc && first->plugin()->desc->id ? first->plugin()->desc->id : "?";
  std::printf("validating %s (%s), seed %ld\n", bundle.path().c_str(), id, *seed);
  // The probing instance goes here so that it neither lives beside the instances the checks make
  // nor outlasts the bundle's close.
  first.reset();

  std::vector<Check> checks;
  for (auto list :
       {descriptor_checks, processing_checks, text_checks, state_checks, lifecycle_checks, block_checks})
    for (auto& c : list()) checks.push_back(std::move(c));
  int passed = 0, failed = 0;
  for (size_t i = 0; i < checks.size(); ++i) {
    // Seeding from the run's seed and the check's index keeps a check's draws independent of how
    // many numbers earlier checks used. Inserting or reordering checks shifts the indexes, so the
    // same seed then gives them different inputs.
    std::seed_seq seq{static_cast<uint64_t>(*seed), static_cast<uint64_t>(i)};
    Rng rng(seq);
    Findings f;
    checks[i].run(target, rng, f);
    if (f.list().empty()) {
      ++passed;
      std::printf("PASS %s\n", checks[i].name.c_str());
    } else {
      ++failed;
      std::printf("FAIL %s: %s\n", checks[i].name.c_str(), summary(f).c_str());
    }
    // Pushes each result out at once, so it is not lost in the buffer if a later check crashes the
    // process.
    std::fflush(stdout);
  }
  // Unloaded, the bundle's memory is no longer a root: what it left behind is a leak to a leak checker.
  if (auto unloaded = bundle.close(); unloaded) {
    // The unload counts too, so the totals add up to one more than the number of checks.
    ++passed;
    std::printf("PASS unload: after deinit and dlclose the bundle is gone\n");
  } else {
    ++failed;
    std::printf("FAIL unload: %s\n", unloaded.error().message.c_str());
  }
  std::printf("%d passed, %d failed\n", passed, failed);
  // A leak checker ends the process at exit without flushing what is buffered.
  std::fflush(stdout);
  return failed ? 1 : 0;
}

}  // namespace plenvor::host
