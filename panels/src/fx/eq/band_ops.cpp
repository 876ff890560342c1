/*
 * Turns edits to EQ bands into parameter values sent through `Fx`, and new bands into JSON
 * requests to the host. The setters gather their values into one list and pass it to `fx_send` in
 * a single call, so a change of several fields travels together. Band indices count from 0 here,
 * while the solo parameter and the host's replies count from 1, so both are converted where they
 * meet.
 */
#include <algorithm>
#include <cmath>
#include <vector>
#include <string>

#include "dsp/eq/eq_params.h"
#include "fx/eq/frame.h"
#include "kit/fmt.h"

namespace plenvor::panels::fx {

namespace {

using dsp::eq::Field;

// Types whose Q means the same thing: a change between families starts from the new type's Q.
int family_of(BandType t) {
  switch (t.kind) {
    case BandType::BELL:
    case BandType::NOTCH:
    case BandType::BAND_PASS: return 0;
    case BandType::TILT: return 1;
    // Shelves and cuts share this family, so going from a low shelf to a high cut keeps the band's
    // Q.
    default: return 2;
  }
}

}  // namespace

// JSON has no NaN or infinity, so those become null.
json::Value eq_number(double v) { return std::isfinite(v) ? json::Value(v) : json::Value(nullptr); }

std::string eq_param_name(size_t band, Field field) {
  return std::string(dsp::eq::band_spec(band, field).name);
}

double eq_round(double v, double step) {
  if (step >= 1) return kit::round_half_away(v / step) * step;
  // Scaling by a whole number instead of the fraction keeps decimals tidy: with step 0.1, 0.34
  // becomes 3.4, then 3, then 3 / 10. This relies on 1 / step being close to whole.
  const double per = std::round(1 / step);
  return kit::round_half_away(v * per) / per;
}

double ladder_freq(double freq) {
  if (!std::isfinite(freq)) return freq;
  const double f = std::clamp(freq, 10.0, 30000.0);
  // The step grows with each decade: 47.26 becomes 47.3, 1234 becomes 1230 and 12345 becomes
  // 12300.
  const double step = f < 100 ? 0.1 : f < 1000 ? 1 : f < 10000 ? 10 : 100;
  return eq_round(f, step);
}

BandType type_at(double freq) {
  if (freq < 30) return {BandType::LOW_CUT};
  if (freq < 90) return {BandType::LOW_SHELF};
  if (freq <= 9000) return {BandType::BELL};
  if (freq <= 16000) return {BandType::HIGH_SHELF};
  return {BandType::HIGH_CUT};
}

std::optional<size_t> band_of_reply(const json::Value& reply) {
  if (!reply.is_object() || !reply.contains("band")) return std::nullopt;
  const json::Value& b = reply.at("band");
  if (!b.is_number()) return std::nullopt;
  const double n = b.get<double>();
  // Written as a negated range so that NaN is refused too. A reply of 3 gives index 2; 0 and 2.5
  // give nothing.
  if (!(n >= 1 && n <= static_cast<double>(EQ_BANDS)) || n != std::floor(n)) return std::nullopt;
  return static_cast<size_t>(n) - 1;
}

void eq_set(const Fx& fx, size_t band, std::span<const FieldValue> fields, std::optional<std::string_view> tag) {
  std::vector<dsp::RefValue> values;
  for (const auto& [field, v] : fields) values.push_back({eq_ref(band, field), v});
  fx.fx_send(std::move(values), tag);
}

void eq_set_type(const Fx& fx, size_t band, const BandCfg& cfg, BandType type) {
  if (type == cfg.type) return;
  std::vector<FieldValue> fields{{dsp::eq::FIELD_TYPE, static_cast<double>(type.index())}};
  if (family_of(type) != family_of(cfg.type)) fields.emplace_back(dsp::eq::FIELD_Q, type.default_q());
  // A band that was already a cut keeps its slope; one that becomes a cut starts at 24.
  if (type.is_cut() && !cfg.type.is_cut()) fields.emplace_back(dsp::eq::FIELD_SLOPE, 24.0);
  eq_set(fx, band, fields);
}

void eq_remove_band(const Fx& fx, size_t band) {
  std::vector<dsp::RefValue> values{{eq_ref(band, dsp::eq::FIELD_ON), 0.0},
                                    {eq_ref(band, dsp::eq::FIELD_BYPASS), 0.0},
                                    {eq_ref(band, dsp::eq::FIELD_DYN_RANGE), 0.0}};
  // Solo holds the band number plus one, so removing band index 4 clears a solo of 5 and leaves
  // another band's solo alone.
  if (kit::round_half_away(fx.host.model(EQ_SOLO)) == static_cast<double>(band + 1))
    values.push_back({EQ_SOLO, 0.0});
  fx.fx_send(std::move(values), std::nullopt);
  if (fx.state.selected == band) fx.state.selected.reset();
}

json::Value eq_band_args(std::string_view target, std::string_view plugin, BandType type, double freq,
                         double gain) {
  json::Value args = json::Value::object();
  args["target"] = std::string(target);
  args["plugin"] = std::string(plugin);
  args["freq"] = eq_number(ladder_freq(freq));
  args["type"] = std::string(type.name());
  if (type.has_gain()) args["gain"] = eq_number(eq_round(std::clamp(gain, -30.0, 30.0), 0.1));
  if (type.is_cut()) args["slope"] = 24;
  return args;
}

void eq_add_band(const Fx& fx, std::string_view target, std::string_view plugin, BandType type, double freq,
                 double gain) {
  // The reply is collected under this same name by `take_reply` in eq_panel.cpp, which then
  // selects the band it names.
  fx.host.request("eq_band_add", "eq_band_add", eq_band_args(target, plugin, type, freq, gain));
}

bool eq_delete_selected(host::PanelHost& host, FxUi& view, std::string_view, const model::Plugin& snapshot,
                        bool live, std::shared_ptr<const model::Project> project, double time, double now) {
  // The selection is tested first because it is dereferenced below.
  if (!view.selected || now - view.stamp > 0.25 || snapshot.kind != "eq") return false;
  const Fx fx{now, host, std::move(project), view, time, live};
  eq_remove_band(fx, *view.selected);
  return true;
}

double wheel_q(double q, float scroll_points) {
  // Equal scrolls multiply Q by equal ratios: 100 points scale it by e^0.6, so 1.00 becomes 1.82.
  return eq_round(std::clamp(q * std::exp(0.006 * scroll_points), 0.05, 40.0), 0.01);
}

}  // namespace plenvor::panels::fx
