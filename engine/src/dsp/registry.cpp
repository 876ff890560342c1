// The registry: one row per processor, from which the processor factory, the plug-in table
// (clap/desc.h) and the list of bundles (cmake/bundles.cmake reads this file) are derived. A
// processor's help text, features and parameter list live in its own folder.
#include "dsp/registry.h"

#include <array>

#include "dsp/builtin/compressor.h"
#include "dsp/builtin/deesser.h"
#include "dsp/builtin/gate.h"
#include "dsp/builtin/limiter.h"
#include "dsp/chop/chop.h"
#include "dsp/classic/buscomp.h"
#include "dsp/classic/clipper.h"
#include "dsp/classic/fet.h"
#include "dsp/classic/opto.h"
#include "dsp/click/click.h"
#include "dsp/color/bassenh.h"
#include "dsp/color/retro/retro.h"
#include "dsp/color/saturator/saturator.h"
#include "dsp/color/tubeeq.h"
#include "dsp/drums/drums.h"
#include "dsp/eq/eq.h"
#include "dsp/kavra/synth.h"
#include "dsp/lindell/proc.h"
#include "dsp/modfx/flanger.h"
#include "dsp/modfx/phaser.h"
#include "dsp/modfx/tremolo.h"
#include "dsp/more/amp.h"
#include "dsp/more/chorus.h"
#include "dsp/more/imager.h"
#include "dsp/more/multiband.h"
#include "dsp/more/transient.h"
#include "dsp/row_traits.h"
#include "dsp/sampled/player.h"
#include "dsp/space/echo.h"
#include "dsp/space/reverb.h"
#include "dsp/standalone/factory.h"
#include "dsp/synth/synth.h"
#include "dsp/tonnell/sampler/sampler.h"
#include "dsp/tovrin/rig/tovrin.h"
#include "dsp/tune/tune.h"
#include "dsp/ulvo/fx/dist.h"
#include "dsp/ulvo/fx/gate.h"
#include "dsp/ulvo/fx/ott.h"
#include "dsp/ulvo/fx/pump.h"
#include "dsp/ulvo/fx/shifter.h"
#include "dsp/ulvo/fx/shimmer.h"
#include "dsp/ulvo/fx/wah.h"
#include "dsp/ulvo/synth.h"
#include "dsp/vocal_rhythm/halftime.h"
#include "dsp/vocal_rhythm/resonance.h"
#include "dsp/vocal_rhythm/rider.h"
#include "dsp/vocal_rhythm/voice.h"
#include "dsp/vocoder/vocoder.h"

namespace plenvor::dsp {
namespace {

// Turns a processor class into a plain function that a row of the table can name at compile time;
// no processor exists until that function is called. P needs a constructor without arguments, and
// prepare and the settings are left to the caller. The rows that use standalone::make_standalone
// fill the same slot with a factory from elsewhere, so both kinds must keep this signature.
template <class P>
ProcessorBox make_processor() {
  // Allocates, so the call belongs on the main thread, where processors are built. The pointer to
  // P converts to a ProcessorBox, and deleting through that base type works because Processor has
  // a virtual destructor.
  return std::make_unique<P>();
}

// One line a processor: id, display name, help, parameter list, whether it is an instrument, maker,
// module, what a host sees of its plug-in ({} for none) and its traits. Plug-ins come in the plug-in table's order.
// clang-format off
constexpr BuiltinInfo TABLE[] = {
    {"ulvo", "Ulvo", ulvo::ULVO_HELP, ulvo::ULVO_PARAMS, true, make_processor<ulvo::synth::Ulvo>, "ulvo", {"Ulvo", ulvo::ULVO_FEATURES, "Instrument|Synth"}, &traits::ULVO},
    {"kavra", "Kavra", kavra::KAVRA_HELP, kavra::KAVRA_PARAMS, true, make_processor<kavra::synth::Kavra>, "kavra", {"Kavr", kavra::KAVRA_FEATURES, "Instrument|Synth"}, &traits::KAVRA},
    {"tonnell", "Tonnell", tonnell::TONNELL_HELP, tonnell::TONNELL_PARAMS, true, make_processor<tonnell::sampler::Tonnell>, "tonnell/sampler", {"Tonl", tonnell::TONNELL_FEATURES, "Instrument|Drum"}, &traits::TONNELL},
    {"chop", "Chop", chop::CHOP_HELP, chop::CHOP_PARAMS, true, make_processor<chop::Chop>, "chop", {"Chop", chop::CHOP_FEATURES, "Instrument|Sampler"}},
    {"sampled", "Vorl", sampled::SAMPLED_HELP, sampled::SAMPLED_PARAMS, true, make_processor<sampled::player::Sampler>, "sampled", {"Smpl", sampled::SAMPLED_FEATURES, "Instrument|Sampler"}, &traits::SAMPLED},
    {"synth", "Basic Synth", synth::SYNTH_HELP, synth::SYNTH_PARAMS, true, make_processor<synth::Synth>, "synth", {"Bsyn", synth::SYNTH_FEATURES, "Instrument|Synth"}},
    {"drums", "Drum Kit", drums::DRUMS_HELP, drums::DRUMS_PARAMS, true, make_processor<drums::Drums>, "drums", {"Drum", drums::DRUMS_FEATURES, "Instrument|Drum"}},
    {"vocoder", "Keela", vocoder::VOCODER_HELP, vocoder::VOCODER_PARAMS, false, make_processor<vocoder::Vocoder>, "vocoder", {"Keel", vocoder::VOCODER_FEATURES, "Fx|Modulation"}, &traits::VOCODER},
    {"lindell", "Lindell", lindell::LINDELL_HELP, lindell::LINDELL_PARAMS, false, make_processor<lindell::proc::Lindell>, "lindell", {"Lind", lindell::LINDELL_FEATURES, "Fx|Tools", true}, &traits::LINDELL},
    {"tune", "Vocal Tune", tune::TUNE_HELP, tune::TUNE_PARAMS, false, make_processor<tune::Tune>, "tune", {"Tune", tune::TUNE_FEATURES, "Fx|Pitch Shift"}, &traits::TUNE},
    {"tovrin", "Tovrin", tovrin::rig::TOVRIN_HELP, tovrin::rig::TOVRIN_PARAMS, false, make_processor<tovrin::rig::Tovrin>, "tovrin/rig", {"Tvrn", tovrin::rig::TOVRIN_FEATURES, "Fx|Distortion"}},
    {"voice", "Voice Shifter", vocal_rhythm::voice::VOICE_HELP, vocal_rhythm::voice::VOICE_PARAMS, false, make_processor<vocal_rhythm::voice::Voice>, "vocal_rhythm", {"Voic", vocal_rhythm::voice::VOICE_FEATURES, "Fx|Pitch Shift"}, &traits::VOICE},
    {"resonance", "Resonance Suppressor", vocal_rhythm::resonance::RESONANCE_HELP, vocal_rhythm::resonance::RESONANCE_PARAMS, false, make_processor<vocal_rhythm::resonance::Resonance>, "vocal_rhythm", {"Rsnc", vocal_rhythm::resonance::RESONANCE_FEATURES, "Fx|EQ"}},
    {"rider", "Vocal Rider", vocal_rhythm::rider::RIDER_HELP, vocal_rhythm::rider::RIDER_PARAMS, false, make_processor<vocal_rhythm::rider::Rider>, "vocal_rhythm", {"Ridr", vocal_rhythm::rider::RIDER_FEATURES, "Fx|Dynamics"}},
    {"halftime", "Halftime / Stutter", vocal_rhythm::halftime::HALFTIME_HELP, vocal_rhythm::halftime::HALFTIME_PARAMS, false, make_processor<vocal_rhythm::halftime::Halftime>, "vocal_rhythm", {"HTim", vocal_rhythm::halftime::HALFTIME_FEATURES, "Fx|Modulation"}},
    {"eq", "EQ", eq::EQ_HELP, eq::EQ_PARAMS, false, make_processor<eq::Eq>, "eq", {"Pequ", eq::EQ_FEATURES, "Fx|EQ"}, &traits::EQ},
    {"compressor", "Compressor", builtin::COMPRESSOR_HELP, builtin::COMPRESSOR_PARAMS, false, make_processor<builtin::Compressor>, "builtin", {"Comp", builtin::COMPRESSOR_FEATURES, "Fx|Dynamics"}, &traits::SIDECHAIN},
    {"gate", "Gate", builtin::GATE_HELP, builtin::GATE_PARAMS, false, make_processor<builtin::Gate>, "builtin", {"Gate", builtin::GATE_FEATURES, "Fx|Dynamics"}, &traits::SIDECHAIN},
    {"deesser", "De-esser", builtin::DEESSER_HELP, builtin::DEESSER_PARAMS, false, make_processor<builtin::DeEsser>, "builtin", {"DeEs", builtin::DEESSER_FEATURES, "Fx|Dynamics"}},
    {"limiter", "Limiter", builtin::LIMITER_HELP, builtin::LIMITER_PARAMS, false, make_processor<builtin::Limiter>, "builtin", {"Limt", builtin::LIMITER_FEATURES, "Fx|Dynamics"}},
    {"multiband", "Multiband Compressor", more::MULTIBAND_HELP, more::MULTIBAND_PARAMS, false, make_processor<more::Multiband>, "more", {"MbCp", more::MULTIBAND_FEATURES, "Fx|Dynamics"}, &traits::SIDECHAIN},
    {"fet", "FET Compressor", classic::FET_HELP, classic::FET_PARAMS, false, make_processor<classic::Fet>, "classic", {"FetC", classic::FET_FEATURES, "Fx|Dynamics"}},
    {"opto", "Opto Compressor", classic::OPTO_HELP, classic::OPTO_PARAMS, false, make_processor<classic::Opto>, "classic", {"Opto", classic::OPTO_FEATURES, "Fx|Dynamics"}},
    {"buscomp", "Bus Compressor", classic::BUSCOMP_HELP, classic::BUSCOMP_PARAMS, false, make_processor<classic::BusComp>, "classic", {"BusC", classic::BUSCOMP_FEATURES, "Fx|Dynamics"}, &traits::SIDECHAIN},
    {"clipper", "Clipper", classic::CLIPPER_HELP, classic::CLIPPER_PARAMS, false, make_processor<classic::Clipper>, "classic", {"Clip", classic::CLIPPER_FEATURES, "Fx|Dynamics"}},
    {"transient", "Transient Shaper", more::TRANSIENT_HELP, more::TRANSIENT_PARAMS, false, make_processor<more::Transient>, "more", {"Trns", more::TRANSIENT_FEATURES, "Fx|Dynamics"}},
    {"imager", "Stereo Imager", more::IMAGER_HELP, more::IMAGER_PARAMS, false, make_processor<more::Imager>, "more", {"Imgr", more::IMAGER_FEATURES, "Fx|Spatial"}},
    {"tubeeq", "Tube EQ", color::tubeeq::TUBEEQ_HELP, color::tubeeq::TUBEEQ_PARAMS, false, make_processor<color::tubeeq::TubeEq>, "color", {"TbEQ", color::tubeeq::TUBEEQ_FEATURES, "Fx|EQ"}},
    {"bassenh", "Bass Enhancer", color::bassenh::BASSENH_HELP, color::bassenh::BASSENH_PARAMS, false, make_processor<color::bassenh::BassEnh>, "color", {"BsEn", color::bassenh::BASSENH_FEATURES, "Fx|Restoration"}},
    {"saturator", "Saturator", color::saturator::SATURATOR_HELP, color::saturator::SATURATOR_PARAMS, false, make_processor<color::saturator::Saturator>, "color/saturator", {"Satu", color::saturator::SATURATOR_FEATURES, "Fx|Distortion"}},
    {"retro", "Retro", color::retro::RETRO_HELP, color::retro::RETRO_PARAMS, false, make_processor<color::retro::Retro>, "color", {"Retr", color::retro::RETRO_FEATURES, "Fx|Distortion"}},
    {"amp", "Amp", more::AMP_HELP, more::AMP_PARAMS, false, make_processor<more::Amp>, "more", {"Ampl", more::AMP_FEATURES, "Fx|Distortion"}},
    {"delay", "Delay", space::ECHO_HELP, space::ECHO_PARAMS, false, make_processor<space::Echo>, "space", {"Dlay", space::ECHO_FEATURES, "Fx|Delay"}},
    {"reverb", "Reverb", space::REVERB_HELP, space::REVERB_PARAMS, false, make_processor<space::Reverb>, "space", {"Rvrb", space::REVERB_FEATURES, "Fx|Reverb"}},
    {"chorus", "Chorus", more::CHORUS_HELP, more::CHORUS_PARAMS, false, make_processor<more::Chorus>, "more", {"Chrs", more::CHORUS_FEATURES, "Fx|Modulation"}},
    {"phaser", "Phaser", modfx::PHASER_HELP, modfx::PHASER_PARAMS, false, make_processor<modfx::Phaser>, "modfx", {"Phsr", modfx::PHASER_FEATURES, "Fx|Modulation"}},
    {"flanger", "Flanger", modfx::FLANGER_HELP, modfx::FLANGER_PARAMS, false, make_processor<modfx::Flanger>, "modfx", {"Flng", modfx::FLANGER_FEATURES, "Fx|Modulation"}},
    {"tremolo", "Tremolo / Auto-pan", modfx::TREMOLO_HELP, modfx::TREMOLO_PARAMS, false, make_processor<modfx::Tremolo>, "modfx", {"Trem", modfx::TREMOLO_FEATURES, "Fx|Modulation"}},
    {"shimmer", "Shimmer Reverb", ulvo::fx::SHIMMER_HELP, ulvo::fx::SHIMMER_PARAMS, false, standalone::make_standalone<ulvo::fx::Shimmer, ulvo::fx::SHIMMER_PARAMS>, "standalone", {"Shmr", ulvo::fx::SHIMMER_FEATURES, "Fx|Reverb"}},
    {"ott", "Multiband Squash", ulvo::fx::OTT_HELP, ulvo::fx::OTT_PARAMS, false, standalone::make_standalone<ulvo::fx::OttUnit, ulvo::fx::OTT_PARAMS>, "standalone", {"MbSq", ulvo::fx::OTT_FEATURES, "Fx|Dynamics"}},
    {"distortion", "Distortion", ulvo::fx::DISTORTION_HELP, ulvo::fx::DISTORTION_PARAMS, false, standalone::make_standalone<ulvo::fx::Dist, ulvo::fx::DISTORTION_PARAMS>, "standalone", {"Dist", ulvo::fx::DISTORTION_FEATURES, "Fx|Distortion"}},
    {"shifter", "Frequency Shifter", ulvo::fx::SHIFTER_HELP, ulvo::fx::SHIFTER_PARAMS, false, standalone::make_standalone<ulvo::fx::Shifter, ulvo::fx::SHIFTER_PARAMS>, "standalone", {"FShf", ulvo::fx::SHIFTER_FEATURES, "Fx|Modulation"}},
    {"gater", "Gater", ulvo::fx::GATER_HELP, ulvo::fx::GATER_PARAMS, false, standalone::make_standalone<ulvo::fx::Gate, ulvo::fx::GATER_PARAMS>, "standalone", {"Gatr", ulvo::fx::GATER_FEATURES, "Fx|Modulation"}},
    {"autowah", "Auto-Wah", ulvo::fx::AUTOWAH_HELP, ulvo::fx::AUTOWAH_PARAMS, false, standalone::make_standalone<ulvo::fx::Wah, ulvo::fx::AUTOWAH_PARAMS>, "standalone", {"AWah", ulvo::fx::AUTOWAH_FEATURES, "Fx|Filter"}},
    {"pump", "Pump", ulvo::fx::PUMP_HELP, ulvo::fx::PUMP_PARAMS, false, standalone::make_standalone<ulvo::fx::Pump, ulvo::fx::PUMP_PARAMS>, "standalone", {"Pump", ulvo::fx::PUMP_FEATURES, "Fx|Dynamics"}, &traits::SIDECHAIN},
    {"click", "Click", click::CLICK_HELP, click::CLICK_PARAMS, true, make_processor<click::Click>, "click", {}},
};
// clang-format on

constexpr size_t plugin_rows() {
  // Runs at compile time for the assertion below, so it costs nothing when the program starts.
  size_t n = 0;
  // A row counts when its plug-in part has a code. The click row ends in empty braces and adds 0,
  // while the other 45 of the 46 rows add 1 each, giving 45.
  for (const BuiltinInfo& row : TABLE) n += row.plugin.code.empty() ? 0 : 1;
  return n;
}
// TABLE is local to this source, so code elsewhere has to rely on the constant in the header.
// Adding or removing a row with a plug-in, or giving click one, stops the build here until the
// constant is changed with it. The check compares totals alone: swapping one plug-in row for
// another, or reordering rows, passes.
static_assert(plugin_rows() == PLUGIN_ROWS, "PLUGIN_ROWS in dsp/registry.h counts the rows that offer a plug-in");

// Tells whether an id is the earlier name of the kavra row, whatever the case of its ASCII
// letters: "SunFell" matches, "sunfell2" does not. This leniency belongs to the earlier name
// alone, as current ids are compared exactly.
bool is_former_kavra_name(std::string_view id) {
  // Must stay in lower case: the loop folds the letters of the id and not these, so a capital here
  // could not match anything.
  constexpr std::string_view former = "sunfell";
  // Comparing lengths first keeps former[i] in range below, and rejects the empty id as well as
  // names that merely begin with the earlier one.
  if (id.size() != former.size()) return false;
  for (size_t i = 0; i < id.size(); ++i) {
    char c = id[i];
    // Folds A to Z by arithmetic, independent of the locale, and leaves other bytes as they are.
    // For 'S' this is 83 - 65 + 97 = 115, which is 's'. The sum is an int, hence the cast back to
    // char.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != former[i]) return false;
  }
  return true;
}

// Collects the addresses of the rows in table order. The list holds pointers and not copies, so an
// entry of it and the result of a look-up for the same id are the same pointer and can be compared
// directly.
constexpr auto make_rows() {
  // Sized from TABLE, so a new row lengthens the list with no other change here.
  std::array<const BuiltinInfo*, std::size(TABLE)> rows{};
  size_t k = 0;
  // The reference matters: with a copy, &r would be the address of a loop variable that is gone
  // after each pass. k rises once per row and so ends at the size of the array, leaving no null
  // entry.
  for (const auto& r : TABLE) rows[k++] = &r;
  return rows;
}
// Has static storage, which is what lets builtin_rows hand out a view of it that stays valid while
// the program runs.
constexpr auto ROWS = make_rows();

}  // namespace

// Finds a row by its current id, with case counting and no translation: "kavra" is found, while
// "Kavra" and "sunfell" both give null. The scan is linear, and were two rows to share an id, the
// earlier one would be returned. The result points into the constant table, so the caller neither
// frees it nor has to watch its lifetime.
const BuiltinInfo* exact_row(std::string_view id) {
  for (const auto& r : TABLE)
    if (r.id == id) return &r;
  return nullptr;
}

// The look-up for ids that may come from older settings: the earlier name is replaced before the
// exact search, so "SUNFELL" gives the kavra row. The literal here has to equal the id in that
// row, or the earlier name would find nothing. An unknown id gives null, which default_params
// turns into an empty map and merge_params into an error. After a translation the caller still
// holds the old spelling; row->id has the current one.
const BuiltinInfo* builtin_info(std::string_view id) { return exact_row(is_former_kavra_name(id) ? "kavra" : id); }

// Lists all 46 rows in table order, click included, so a caller interested in plug-ins has to skip
// the rows whose plugin.code is empty.
std::span<const BuiltinInfo* const> builtin_rows() { return ROWS; }

}  // namespace plenvor::dsp
