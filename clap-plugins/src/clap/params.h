// The parameter table of a plug-in row: the list of parameters presented to the host, with
// their host ids, display names and modules, the kinds, value names, steps and rates their rows
// declare, and the one rule by which every value coming from the host, the editor or saved state
// is cleaned.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "clap/desc.h"
#include "dsp/registry.h"

namespace plenvor::clap {

using ParamKind = dsp::ParamKind;

// One entry of a table.
struct ParamDef {
  std::optional<uint32_t> processor_index;  // registry row index; none for the sidechain switch
  std::string display_name;
  std::string module;  // the host's grouping path; empty for plug-ins of 40 parameters or fewer
  std::optional<std::vector<std::string>> value_names;  // one per value of a choice, from the minimum
  std::string_view name;                                // static: the registry's name
  std::string_view unit;                                // static: the registry's unit
  std::span<const float> steps;                         // static: the row's steps, if any
  double min = 0.0;
  double max = 0.0;
  double def = 0.0;  // the registry default clamped to the range
  uint32_t id = 0;   // the host-facing id
  bool main_thread =
      false;  // a control-rate row: a change needs main-thread work before the processor can use it
  ParamKind kind = ParamKind::Continuous;
};

// The boundary-only switch that turns an effect's external sidechain on.
inline constexpr std::string_view SIDECHAIN_SWITCH_NAME = "sc_external";

// What a host is told of an entry's values.
struct HostView {
  double min = 0.0;
  double max = 0.0;
  double def = 0.0;
  ParamKind kind = ParamKind::Continuous;
};

// (parameter name, value) pairs in table order.
using NamedValues = std::vector<std::pair<std::string_view, double>>;

struct Table {
  std::vector<ParamDef> defs;                       // positions equal positions in the instance's value array
  std::string_view plugin_id;                       // static
  std::unordered_map<uint32_t, uint32_t> id_index;  // host id -> position

  // The table of a plug-in row. Stops the program when the build's data are inconsistent.
  static Table build(const Def& row);
  // The same from a registry row; the sidechain switch is appended when asked for.
  static Table build(const dsp::BuiltinInfo& info, bool sidechain_switch);

  // Constant time and allocation-free: safe on the audio thread.
  std::optional<uint32_t> index_of(uint32_t id) const;
  std::optional<uint32_t> index_by_name(std::string_view name) const;

  // The cleaning rule: a non-finite value gives the default; clamp to the range; round (halves
  // away from zero) unless continuous; move to the nearest of the row's steps, if it has any.
  // Allocation-free: safe on the audio thread.
  double clean(uint32_t pos, double v) const;

  // Main thread: the text the host shows for a value, and the value of a typed text (none when
  // the text is not UTF-8 or cannot be read as a value).
  std::string value_to_text(uint32_t pos, double v) const;
  std::optional<double> text_to_value(uint32_t pos, std::string_view text) const;

  // A parameter whose row allows only a few uneven values (its steps) is shown to hosts as a
  // choice over their positions 0 to n - 1: a host then holds only values that have a text of
  // their own, so value -> text -> value returns the value it started from. The instance, its
  // editor, its processor and saved state keep the values themselves; these convert at the
  // host's edge. Every other parameter passes unchanged. Allocation-free: safe on the audio thread.
  double from_host(uint32_t pos, double host_value) const;
  double to_host(uint32_t pos, double value) const;
  // The range, default and kind the host is told of.
  HostView host_view(uint32_t pos) const;

  // (name, value) views over the instance's values, one per position: the processor's entries
  // (the sidechain switch excluded), and every entry for saved state.
  NamedValues processor_values(std::span<const double> values) const;
  NamedValues saved_values(std::span<const double> values) const;
};

namespace params {
// The table of plug-in row 0 to 44. The first call builds all 45 tables once for the process;
// afterwards they are read-only and shared by every thread.
const Table& table(uint32_t row);

}  // namespace params

// Host id of a parameter name: 32-bit FNV-1a with bit 31 cleared.
uint32_t param_id(std::string_view name);

// Display name from a parameter name ("env1_attack_ms" gives "ENV1 Attack").
std::string pretty(std::string_view name);

// The host's grouping path of a parameter of a large plug-in ("osc1_table" gives "osc1",
// "fx_comp_attack_ms" gives "fx/comp").
std::string module_of(std::string_view name);

}  // namespace plenvor::clap
