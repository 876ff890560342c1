/*
 * Adds one band to an equaliser snapshot and answers with the band's settings. The arguments are
 * checked and completed with defaults first, then add_band writes them into the snapshot's
 * parameters and gives the band's number. The answer is read back from those parameters and not
 * from the request, so it shows the values as stored.
 */
#include "commands/eq_band.h"

#include "dsp/eq/band.h"
#include "dsp/eq/param_ops.h"

namespace plenvor::commands {
namespace {

using dsp::eq::BandType;
using dsp::eq::Place;

// A choice given by name or number: absent or null gives the first choice, a number is rounded and
// clamped, a name must be known.
template <class Choice>
Result<Choice> read_choice(const json::Value& args, std::string_view key, std::string_view what) {
  const auto it = args.is_object() ? args.find(key) : args.end();
  // The object test comes first, so the iterator is looked at only when it came from a real
  // search.
  if (!args.is_object() || it == args.end() || it->is_null()) return Choice{};
  if (it->is_number()) return Choice::from_f(it->get<double>());
  if (!it->is_string()) return Error{"'" + std::string(key) + "' must be a name"};
  const std::string name = it->get<std::string>();
  if (const auto c = Choice::from_name(name)) return *c;
  std::string names;
  // Builds each choice from its number, so the kinds must run from 0 to COUNT - 1 without gaps.
  for (unsigned i = 0; i < Choice::COUNT; ++i) {
    if (i) names += ", ";
    names += Choice{static_cast<typename Choice::Kind>(i)}.name();
  }
  return Error{"unknown " + std::string(what) + " '" + name + "'. Use one of: " + names};
}

// Band and field both count from 0; a parameter missing from the map reads as 0.
double stored(const dsp::ParamMap& map, size_t band, size_t field) {
  const auto it = map.find(dsp::eq::band_spec(band, field).name);
  return it == map.end() ? 0.0 : it->second;
}

}  // namespace

answer::CommandAnswer eq_band_add(model::Plugin& snapshot, const json::Value& args) {
  const auto type = read_choice<BandType>(args, "type", "band type");
  if (!type) return answer::message(type.error().message);
  const auto place = read_choice<Place>(args, "place", "placement");
  if (!place) return answer::message(place.error().message);
  const auto freq = answer::of(args, "freq");
  if (!freq) return answer::message("missing number 'freq'");

  dsp::eq::BandCfg cfg;
  cfg.type = *type;
  cfg.place = *place;
  cfg.freq = *freq;
  cfg.gain = answer::of(args, "gain").value_or(0.0);
  // The default depends on the band type, so the type has to be settled before this line.
  cfg.q = answer::of(args, "q").value_or(type->default_q());
  cfg.slope = answer::of(args, "slope").value_or(12.0);
  cfg.dyn_thresh = answer::of(args, "dyn_thresh").value_or(-30.0);
  cfg.dyn_range = answer::of(args, "dyn_range").value_or(0.0);
  cfg.on = true;
  cfg.bypass = false;
  // The first step that can change the snapshot; wrong or missing arguments have been answered by
  // now.
  const auto band = dsp::eq::add_band(snapshot.params, cfg);
  if (!band) return answer::message(band.error().message);

  using namespace dsp::eq;
  // add_band counts from 1 and band_spec from 0: band 3 has the prefix "b3" and is read at index
  // 2.
  const size_t b = *band - 1;
  json::Value reply = json::Value::object();
  reply["band"] = *band;
  reply["prefix"] = "b" + std::to_string(*band);
  reply["plugin"] = snapshot.id;
  // Type and place are stored as numbers and turned back into names for the answer.
  reply["type"] = BandType::from_f(stored(snapshot.params, b, FIELD_TYPE)).name();
  reply["freq"] = stored(snapshot.params, b, FIELD_FREQ);
  reply["gain"] = stored(snapshot.params, b, FIELD_GAIN);
  reply["q"] = stored(snapshot.params, b, FIELD_Q);
  reply["slope"] = stored(snapshot.params, b, FIELD_SLOPE);
  reply["dyn_thresh"] = stored(snapshot.params, b, FIELD_DYN_THRESH);
  reply["dyn_range"] = stored(snapshot.params, b, FIELD_DYN_RANGE);
  reply["place"] = Place::from_f(stored(snapshot.params, b, FIELD_PLACE)).name();
  return reply;
}

}  // namespace plenvor::commands
