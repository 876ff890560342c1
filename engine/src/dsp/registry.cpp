// The registry's rows. Help texts hold at least their first sentence; each processor's
// module supplies its parameter list.
#include "dsp/registry.h"

#include <array>

#include "dsp/builtin/compressor_params.h"
#include "dsp/builtin/deesser_params.h"
#include "dsp/builtin/gate_params.h"
#include "dsp/builtin/limiter_params.h"
#include "dsp/classic/buscomp_params.h"
#include "dsp/classic/clipper_params.h"
#include "dsp/classic/fet_params.h"
#include "dsp/classic/opto_params.h"
#include "dsp/click/click_params.h"
#include "dsp/color/bassenh_params.h"
#include "dsp/color/retro/retro_params.h"
#include "dsp/color/saturator/saturator_params.h"
#include "dsp/color/tubeeq_params.h"
#include "dsp/drums/drums_params.h"
#include "dsp/eq/eq_params.h"
#include "dsp/chop/chop_params.h"
#include "dsp/kavra/kavra_params.h"
#include "dsp/sampled/sampled_params.h"
#include "dsp/ulvo/ulvo_params.h"
#include "dsp/modfx/flanger_params.h"
#include "dsp/modfx/phaser_params.h"
#include "dsp/modfx/tremolo_params.h"
#include "dsp/more/amp_params.h"
#include "dsp/more/chorus_params.h"
#include "dsp/more/imager_params.h"
#include "dsp/more/multiband_params.h"
#include "dsp/more/transient_params.h"
#include "dsp/space/echo_params.h"
#include "dsp/space/reverb_params.h"
#include "dsp/synth/synth_params.h"
#include "dsp/tune/tune_params.h"
#include "dsp/ulvo/fx/standalone_params.h"
#include "dsp/vocal_rhythm/halftime_params.h"
#include "dsp/vocal_rhythm/resonance_params.h"
#include "dsp/vocal_rhythm/rider_params.h"
#include "dsp/vocal_rhythm/voice_params.h"
#include "dsp/vocoder/vocoder_params.h"
#include "dsp/lindell/mod.h"
#include "dsp/tovrin/rig/tovrin_params.h"
#include "dsp/tonnell/tonnell_params.h"

namespace plenvor::dsp {
namespace {

// Searched in this order.
constexpr BuiltinInfo TABLE[] = {
    {"eq", "EQ",
     "Parametric EQ with up to 24 bands (b1…b24). Each band: on, type (bell, low/high shelf, low/high cut, "
     "notch, band-pass, tilt), freq, gain, Q, slope for cuts, stereo placement (stereo/left/right/mid/side) "
     "and an optional dynamic range that compresses or expands just that band. Setting any property of a "
     "band turns it on; eq_band_add picks a free band for you. Zero latency, minimum phase.",
     eq::EQ_PARAMS, false},
    {"compressor", "Compressor",
     "Feed-forward stereo-linked compressor with soft knee and parallel mix. Takes a sidechain key from "
     "another track or bus (fx_sidechain, or duck for the usual kick-ducks-bass move); key_hpf_hz filters "
     "what the detector hears, range_db caps the gain reduction.",
     builtin::COMPRESSOR_PARAMS, false},
    {"gate", "Gate",
     "Noise gate / expander. Takes a sidechain key from another track or bus (fx_sidechain), so one track "
     "can open another.",
     builtin::GATE_PARAMS, false},
    {"deesser", "De-esser",
     "Split-band de-esser: compresses only the band above `freq` when sibilance crosses the threshold.",
     builtin::DEESSER_PARAMS, false},
    {"saturator", "Saturator",
     "Saturation and distortion with nine characters (mode): 0 soft (smooth, the original tape curve), 1 "
     "warm (asymmetric, the original tube curve), 2 hard clip, 3 fuzz, 4 tube preamp (even harmonics, rounds "
     "the top), 5 console (transformer weight, the lows saturate first), 6 tape (soft top, head bump, "
     "glues), 7 pentode (aggressive, bites), 8 transistor (hard, buzzy fuzz). drive_db pushes into the "
     "curve; punish adds 18 dB more for destruction. After the curve: tilt_db (dark to bright), low_cut_hz "
     "and tone_hz (high cut). mix below 1 for parallel saturation. auto_gain keeps the loudness about the "
     "same as drive changes, so judge the colour, not the volume. Oversampled 2x (oversample 0) or 4x "
     "(oversample 1).",
     color::saturator::SATURATOR_PARAMS, false},
    {"limiter", "Limiter",
     "Look-ahead brickwall limiter (5 ms). Push `gain_db` into `ceiling_db` for loudness.",
     builtin::LIMITER_PARAMS, false},
    {"delay", "Delay",
     "Styled stereo echo: style 0 digital (clean), 1 tape (saturation, wow and flutter, repeats that "
     "darken), 2 analog (dark, a little lo-fi), 3 space echo (three playback heads, pick them with heads), 4 "
     "ping-pong.",
     space::ECHO_PARAMS, false},
    {"reverb", "Reverb",
     "Algorithmic reverb: algo 1 plate (vocals, snares), 2 hall (big and smooth), 3 room (tight, drums), 4 "
     "chamber (dense and warm), 5 space (huge, slowly evolving tails up to 100 s, for pads and ambient "
     "washes), 0 classic (the original).",
     space::REVERB_PARAMS, false},
    {"amp", "Amp",
     "Guitar/bass amp simulator with cabinet. model 0 clean, 1 crunch, 2 high gain. Put it first on a DI "
     "guitar or bass; also useful subtly on vocals or keys for grit.",
     more::AMP_PARAMS, false},
    {"tovrin", "Tovrin", "Tovrin: an amp and cabinet matched to a recording.", tovrin::rig::TOVRIN_PARAMS, false},
    {"multiband", "Multiband Compressor",
     "Three-band compressor (crossovers at low_freq and high_freq). For controlling low end on a bass or the "
     "mix bus, taming harsh upper mids only when they jump out, or gluing a master. Takes a sidechain key "
     "(fx_sidechain): each band then follows the same band of the key.",
     more::MULTIBAND_PARAMS, false},
    {"imager", "Stereo Imager",
     "Stereo width (mid/side) and bass mono. width 0 = mono, 1 = unchanged, 2 = double the sides. mono_below "
     "keeps the low end centred.",
     more::IMAGER_PARAMS, false},
    {"transient", "Transient Shaper",
     "Level-independent attack and sustain control. More attack for punch on drums, less sustain to dry up "
     "room or ring.",
     more::TRANSIENT_PARAMS, false},
    {"chorus", "Chorus",
     "Stereo chorus / doubler. Short delay_ms with feedback gets flanger-like; rate near 0.3 with depth 5 "
     "thickens pads and backing vocals.",
     more::CHORUS_PARAMS, false},
    {"tune", "Vocal Tune",
     "Real-time pitch correction for a lead vocal or any monophonic line, to sing through while tracking or "
     "to leave on in the mix.",
     tune::TUNE_PARAMS, false},
    {"synth", "Basic Synth", "16-voice subtractive synth.", synth::SYNTH_PARAMS, true},
    {"ulvo",
     "Ulvo",
     "Flagship wavetable synth: 3 wavetable oscillators (160 tables, unison to 16, warp), sub, noise, 2 "
     "multimode filters, 4 envelopes, 4 LFOs, 4 macros, a 32-slot modulation matrix and an effects rack.",
     ulvo::ULVO_PARAMS,
     true},
    {"drums", "Drum Kit",
     "Twelve synthesized drum pads on the General MIDI notes: kick 36, rim 37, snare 38, clap 39, low tom "
     "41, closed hat 42, mid tom 45, open hat 46, high tom 48, crash 49, ride 51, perc 56.",
     drums::DRUMS_PARAMS, true},
    {"tonnell",
     "Tonnell",
     "Signature drum sampler: plays sampled drum kits (acoustic, electronic, percussion, lo-fi) from the kit "
     "library.",
     tonnell::TONNELL_PARAMS,
     true},
    {"chop",
     "Chop",
     "Signature vocal chop instrument: a vocal (or any recording) cut into slices by sung note, transient or "
     "grid, played from the keyboard. keymap split (default): pads from C2 pick and play a cut, keys from C4 "
     "play that cut as a melody, so one hand swaps cuts while the other plays; slices: every key its own "
     "slice; keys: one cut across the keyboard. Classic repitch with pitch_lock (the key you press is the "
     "note you hear). Gate, one-shot or loop playback, tempo-synced stutter, glide and mono legato, filter "
     "with synced wobble, drive, crush, multiband squash, compressor, delay, reverb. Make one with the chop "
     "command (from a track, a time range or a file); edit cuts with chop_slice; read it with chop_describe.",
     chop::CHOP_PARAMS,
     true},
    {"sampled",
     "Vorl",
     "Vorl, the signature sampled-instrument player: plays real recorded instruments from the instrument "
     "library (recorded with the maker's capture tool or imported from SFZ).",
     sampled::SAMPLED_PARAMS,
     true},
    {"kavra",
     "Kavra",
     "Signature analog-style mono/duo synth in the classic 70s American monosynth tradition: 3 band-limited "
     "oscillators (triangle, sharktooth, saw, square, wide/narrow pulse, variable; osc 3 doubles as an LFO), "
     "sub and noise, a mixer with an overdrive feedback path, a self-oscillating 4-pole ladder low-pass "
     "(6-24 dB, drive, key tracking), two snappy ADSRs, two LFOs, a six-row mod matrix with mod-wheel depth, "
     "glide, mono or duo paraphonic voicing, an arpeggiator, a 16-step sequencer (accent, glide, tie, rest), "
     "output drive, tape delay and spring reverb. Program it with kavra_patch (presets, params), read it "
     "with kavra_describe; kavra_presets lists 120+ factory sounds; kavra_arp and kavra_seq drive the "
     "pattern section.",
     kavra::KAVRA_PARAMS,
     true},
    {"click", "Click",
     "The metronome as a track: a click on every beat of the session's tempo and meter maps (an eighth-note "
     "click in 17/8, the bar's first beat accented), with its own fader, mute, solo, inserts and output.",
     click::CLICK_PARAMS, true},
    {"fet", "FET Compressor",
     "Fast, aggressive character compressor: the first compressor in a vocal chain to catch peaks, and the "
     "one that smashes drums. Turn `input_db` up to drive it into its fixed threshold (more input = more "
     "compression and more colour), bring `output_db` down to match. Attack in microseconds (20-800), "
     "release "
     "50-1100 ms, ratio 4/8/12/20, and `all` for every ratio at once (over-compression, distortion and "
     "pumping; "
     "use it in parallel with mix 0.3-0.5). Harmonic colour rises with gain reduction.",
     classic::FET_PARAMS, false},
    {"opto", "Opto Compressor",
     "Slow, smooth, program-dependent leveller (light-dependent cell): about 10 ms attack, then a fast ~60 "
     "ms release of half the reduction and a slow 1-5 s tail that gets longer the longer and harder it was "
     "working. One control does the work: `peak_reduction`; `gain_db` makes it back up. `limit` 1 for a "
     "firmer "
     "ratio. Put it after a fast compressor to level a vocal or bass; `warmth` adds subtle tube colour.",
     classic::OPTO_PARAMS, false},
    {"buscomp", "Bus Compressor",
     "VCA mix-bus glue compressor, stereo linked and feed-forward. Ratio 2/4/10, attack 0.1/0.3/1/3/10/30 "
     "ms, "
     "release 0.1/0.3/0.6/1.2 s or auto_release (fast after hits, slow under sustained compression). For 1-3 "
     "dB "
     "of glue on a mix or drum bus, or slammed in parallel (mix < 1). sc_hpf_hz keeps the low end from "
     "pumping "
     "it. Takes a sidechain key (fx_sidechain).",
     classic::BUSCOMP_PARAMS, false},
    {"clipper", "Clipper",
     "4x oversampled soft/hard clipper with a ceiling that is never exceeded. Shaves peaks off drums, 808s "
     "or a "
     "whole mix before the limiter so the limiter works less. `input_db` drives it, `shape` 0 hard to 1 "
     "soft, "
     "`delta` 1 plays only what is being clipped off. 48 samples of latency (1 ms at 48 kHz, compensated).",
     classic::CLIPPER_PARAMS, false},
    {"tubeeq", "Tube EQ",
     "Passive-style program EQ with tube warmth, for weight and air that never sounds harsh. Low section: "
     "pick low_freq (0 = 20, 1 = 30, 2 = 60, 3 = 100 Hz), then low_boost_db raises a shelf there and "
     "low_atten_db cuts a shelf a little higher; use both together for the classic tight, deep low end (the "
     "bottom comes up, the mud just above goes down). High section: high_boost_db is a bell at high_freq (0 "
     "= 3k, 1 = 4k, 2 = 5k, 3 = 8k, 4 = 10k, 5 = 12k, 6 = 16k) whose width is high_bw (0 sharp, 1 broad); "
     "high_atten_db is a gentle shelf cut at high_atten_freq (0 = 5k, 1 = 10k, 2 = 20k) to smooth the very "
     "top. drive adds subtle even harmonics. Kick, bass, vocals, the mix bus and the master.",
     color::tubeeq::TUBEEQ_PARAMS, false},
    {"retro", "Retro",
     "Lo-fi colour box for vintage texture on anything: samples, keys, drums, vocals, the whole beat. Six "
     "modules, each off at 0: noise (noise_type 0 vinyl crackle, 1 tape hiss, 2 hum 50 Hz, 3 hum 60 Hz; "
     "generated, plays only while the transport runs), wobble (wow and flutter, wobble_rate_hz sets the slow "
     "drift; free-running, not tempo-synced), distort (soft drive), digital (bit depth `bits` and "
     "sample-rate reduction `rate_hz`), space (a short dark room) and magnetic (tape saturation, head bump, "
     "top-end loss and random dropouts). tone darkens (negative) or thins (positive) the result; magnitude "
     "scales every module at once; mix blends with the dry signal. 6 ms latency, compensated.",
     color::retro::RETRO_PARAMS, false},
    {"bassenh", "Bass Enhancer",
     "Psychoacoustic bass: makes kick and bass audible on phones, laptops and small speakers without adding "
     "sub energy. freq is the crossover: the band below it is used to generate harmonics (2x, 3x, 4x the "
     "note) that the ear hears as the missing low note. harmonics sets how much of them; bass_db sets the "
     "level of the original low band (turn it down to save headroom while keeping the perceived bass). Use "
     "on a kick, 808 or bass track, or gently on the mix bus.",
     color::bassenh::BASSENH_PARAMS, false},
    {"voice",
     "Voice Shifter",
     "Real-time pitch and formant shifting for vocal character: deeper or higher voices, chipmunk, gender "
     "flips, an octave-down double, a monotone robot.",
     vocal_rhythm::voice::VOICE_PARAMS,
     false},
    {"resonance",
     "Resonance Suppressor",
     "Dynamic resonance suppressor: finds the frequencies that ring or stick out of the sound moment to "
     "moment (harsh 2-5 kHz on a vocal, boxy room modes, cymbal fizz, whistling guitar) and pulls only those "
     "down, leaving the rest of the tone alone.",
     vocal_rhythm::resonance::RESONANCE_PARAMS,
     false},
    {"rider",
     "Vocal Rider",
     "Rides the vocal's gain toward a target level in real time, before compression, like an engineer riding "
     "the fader: quiet words come up, loud ones come down, at most range_db either way, at speed_ms.",
     vocal_rhythm::rider::RIDER_PARAMS,
     false},
    {"halftime",
     "Halftime / Stutter",
     "Tempo-synced rhythm effect on whatever plays through it: halftime (the window plays at half speed, an "
     "octave down: the half-time drop), stutter (the first slice repeats, 1/4 to 1/32), reverse (slices "
     "played backwards) and tape stop (slows to a halt).",
     vocal_rhythm::halftime::HALFTIME_PARAMS,
     false},
    {"vocoder",
     "Keela",
     "Vocoder with its own synth: the track's voice shapes a carrier so the carrier speaks the words.",
     vocoder::VOCODER_PARAMS,
     false},
    {"phaser", "Phaser",
     "Stereo phaser: 2-12 all-pass stages swept by an LFO, free (rate_hz) or locked to the song (sync in "
     "beats per cycle).",
     modfx::PHASER_PARAMS, false},
    {"flanger", "Flanger",
     "Flanger: a 0.1-10 ms delay swept by an LFO (free or synced), with positive or negative feedback.",
     modfx::FLANGER_PARAMS, false},
    {"tremolo", "Tremolo / Auto-pan",
     "Level modulation: free (rate_hz) or locked to the song (sync in beats), sine/triangle/square/saw.",
     modfx::TREMOLO_PARAMS, false},
};

// Rows kept beside the modules that own them, matched after the table.
constexpr BuiltinInfo BESIDE[] = {
    {"ott",
     "Multiband Squash",
     "Three-band upward and downward compression: squeezes the loud parts and lifts quiet detail, the hyped, "
     "aggressive sound used on basses, leads and drum buses.",
     ulvo::fx::OTT_PARAMS,
     false},
    {"pump",
     "Pump",
     "Tempo-synced volume shaper: sidechain-style ducking on every beat without a sidechain, plus swell, "
     "reverse, offbeat, chop and tremolo shapes.",
     ulvo::fx::PUMP_PARAMS,
     false},
    {"gater",
     "Gater",
     "Tempo-synced gate with eight 16-step patterns: turns a held chord or pad into a rhythm.",
     ulvo::fx::GATER_PARAMS,
     false},
    {"shimmer",
     "Shimmer Reverb",
     "Long, lush reverb (up to 40 s) with a pitch-shifted halo fed back into the tail, and freeze.",
     ulvo::fx::SHIMMER_PARAMS,
     false},
    {"shifter", "Frequency Shifter", "Frequency shifter / ring modulator.", ulvo::fx::SHIFTER_PARAMS, false},
    {"autowah",
     "Auto-Wah",
     "Envelope-following wah: the harder you play, the further the filter opens (or closes).",
     ulvo::fx::AUTOWAH_PARAMS,
     false},
    {"lindell",
     "Lindell",
     "Signature chord instrument (a MIDI effect ahead of the track's instrument): one key plays a full, "
     "voiced chord from a curated set for a genre and mood.",
     lindell::LINDELL_PARAMS,
     false},
    {"distortion",
     "Distortion",
     "Ten distortion curves (tape, tube, clip, fuzz, fold, bitcrush, diode, sine fold, downsample, "
     "asymmetric) with a high-pass before and a low-pass after, and a mode that keeps the dynamics.",
     ulvo::fx::DISTORTION_PARAMS,
     false},
};

bool is_former_kavra_name(std::string_view id) {
  constexpr std::string_view former = "sunfell";
  if (id.size() != former.size()) return false;
  for (size_t i = 0; i < id.size(); ++i) {
    char c = id[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != former[i]) return false;
  }
  return true;
}

constexpr auto make_rows() {
  std::array<const BuiltinInfo*, std::size(TABLE) + std::size(BESIDE)> rows{};
  size_t k = 0;
  for (const auto& r : TABLE) rows[k++] = &r;
  for (const auto& r : BESIDE) rows[k++] = &r;
  return rows;
}
constexpr auto ROWS = make_rows();

}  // namespace

const BuiltinInfo* builtin_info(std::string_view id) {
  if (is_former_kavra_name(id)) id = "kavra";
  for (const auto& r : TABLE)
    if (r.id == id) return &r;
  for (const auto& r : BESIDE)
    if (r.id == id) return &r;
  return nullptr;
}

std::span<const BuiltinInfo* const> builtin_rows() { return ROWS; }

}  // namespace plenvor::dsp
