// `plenvor-host render`: runs a sound file or notes through the bundle's plug-in, block by block on
// an audio thread of the host's own, and writes what comes out as it comes: neither the input nor
// the output is held whole, so the length of a rendering costs disk, not memory.
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "host/block_io.h"
#include "host/bundle.h"
#include "host/commands.h"
#include "host/input_file.h"
#include "host/note_flush.h"
#include "host/note_loop.h"
#include "host/notes.h"
#include "host/param_args.h"
#include "host/state_streams.h"
#include "host/plugin_session.h"
#include "host/smf_out.h"
#include "host/song_transport.h"
#include "host/wav.h"

namespace plenvor::host {
namespace {

constexpr const char* USAGE =
    "render BUNDLE (--in FILE | --notes FILE.mid|FILE.txt | both) --out FILE.wav [--sidechain FILE]\n"
    "       [--param name=value ...] [--tail SECONDS] [--block N] [--rate R] [--notes-out FILE.mid]\n"
    "       [--tempo BPM | --tempo-map MAP] [--loop START:END] [--stopped] [--state FILE]\n"
    "  --notes plays a Standard MIDI File or a note list (lines of START LENGTH KEY [VELOCITY [CHANNEL]],\n"
    "  seconds) as CLAP note events. After the input (or the last note) comes the plug-in's tail: --tail\n"
    "  seconds of it, else what the plug-in reports (an endless one until the output falls silent, at\n"
    "  most 120 s), else 3 s after notes alone. --rate (48000 by default) sets the rate without --in.\n"
    "  --notes-out writes every note and MIDI event the plug-in sends as a Standard MIDI File, one tick\n"
    "  per frame; every note the plug-in started is ended before the file closes. --tempo gives the\n"
    "  plug-in a playing transport at that tempo from song position 0; --stopped a stopped one (at\n"
    "  --tempo, else 120 BPM). --tempo-map plays a tempo map instead: points BEAT:BPM, or BEAT:BPM:ramp\n"
    "  for a tempo that moves linearly to the next point, separated by commas, spaces or lines (MAP is\n"
    "  the points or a file holding them; '#' starts a comment), the first at beat 0. --loop START:END\n"
    "  (beats) takes the song back from END to START as a DAW's loop does. Without any of these there is\n"
    "  no transport.\n"
    "  --state loads a state saved by `state save` before the --param settings apply.\n"
    "  The plug-in is told it renders offline, as in a bounce.";

// The switch of the suite's keyed effects between their own input and the sidechain input.
constexpr const char* SIDECHAIN_SWITCH = "sc_external";
// What follows the last note when the notes alone set the length.
constexpr double NOTES_TAIL_SECONDS = 3.0;
// How long --notes-out waits after the rendering for the plug-in to end the notes it still plays.
constexpr double NOTE_FLUSH_SECONDS = 4.0;
// An endless tail ends once the output has stayed below SILENCE for SILENCE_SECONDS (longer than
// the longest echo gap of the suite's delays), and after MAX_TAIL_SECONDS in any case.
constexpr float SILENCE = 1e-5f;  // -100 dBFS
constexpr double SILENCE_SECONDS = 2.5;
constexpr double MAX_TAIL_SECONDS = 120.0;
constexpr double DEFAULT_RATE = 48000.0;
// Frames gathered before each write to the output file.
constexpr size_t WRITE_FRAMES = 1 << 16;

// The rates the host runs a plug-in at, from --rate or from the input file's header.
constexpr long LOWEST_RATE = 1;
constexpr long HIGHEST_RATE = 1 << 22;

// A file of other than two channels plays as two: says how.
void note_channels(const std::string& path, const SoundReader& r) {
  if (r.channels() > 2)
    std::fprintf(stderr, "plenvor-host: %s has %u channels; channels 1 and 2 are used\n", path.c_str(),
                 r.channels());
  else if (r.channels() == 1)
    std::fprintf(stderr, "plenvor-host: %s is mono; its channel is used on both channels\n", path.c_str());
}

// Reads the next `n` frames of a file into bus channels, silence past its end; `ended` is set at
// it. Answers the frames read.
Result<size_t> feed(SoundReader& r, bool& ended, uint32_t n, float* const* dst) {
  size_t got = 0;
  while (!ended && got < n) {
    float* at[2] = {dst[0] + got, dst[1] + got};
    auto read = r.read(n - got, at, 2);
    if (!read) return read.error();
    if (*read == 0) ended = true;
    got += *read;
  }
  for (uint32_t c = 0; c < 2; ++c) std::fill(dst[c] + got, dst[c] + n, 0.0f);
  return got;
}

// The frames [at, at + n) of the notes as events of the block that starts at `at`.
void add_block_notes(const std::vector<NoteEvent>& notes, const std::vector<size_t>& frames, size_t& next,
                     size_t at, uint32_t n, InputEvents& events) {
  for (; next < notes.size() && frames[next] < at + n; ++next)
    add_event(events, static_cast<uint32_t>(frames[next] - at), notes[next]);
}

// --tempo in beats per minute, 120 without it.
Result<double> read_tempo(const Args& args) {
  if (!args.has("tempo")) return 120.0;
  const std::string text = args.get("tempo");
  char* end = nullptr;
  const double bpm = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !(bpm >= 1.0 && bpm <= 999.0))
    return Error{"--tempo wants beats per minute from 1 to 999, not '" + text + "'"};
  return bpm;
}

// The song's tempo points: --tempo-map (its text, or a file holding it), else --tempo alone.
Result<std::vector<tempo::TempoPoint>> read_song_tempo(const Args& args) {
  if (!args.has("tempo-map")) {
    auto bpm = read_tempo(args);
    if (!bpm) return bpm.error();
    return std::vector<tempo::TempoPoint>{{0.0, *bpm, false}};
  }
  if (args.has("tempo")) return Error{"give --tempo or --tempo-map, not both"};
  std::string text = args.get("tempo-map");
  // A name of anything that exists is a file, read only when it is a regular one.
  if (struct stat st {}; ::stat(text.c_str(), &st) == 0) {
    auto read = read_regular(text, MAX_TEXT_FILE_BYTES);
    if (!read) return Error{"--tempo-map: " + read.error().message};
    text = std::move(*read);
  }
  auto points = read_tempo_points(text);
  if (!points) return Error{"--tempo-map: " + points.error().message};
  return points;
}

// The song the plug-in plays along, none without --tempo, --tempo-map, --loop or --stopped.
Result<std::optional<SongTransport>> read_song(const Args& args, long rate) {
  auto points = read_song_tempo(args);
  if (!points) return points.error();
  std::optional<Loop> loop;
  if (args.has("loop")) {
    auto read = read_loop(args.get("loop"));
    if (!read) return read.error();
    if (args.has("stopped")) return Error{"--loop needs a playing song, not --stopped"};
    loop = *read;
  }
  if (!args.has("tempo") && !args.has("stopped") && !args.has("tempo-map") && !loop)
    return std::optional<SongTransport>();
  return std::optional<SongTransport>(std::in_place, *points, loop, !args.has("stopped"), rate);
}

// With --notes-out, after the rendering: what the plug-in still plays ends before the file closes.
// The notes not yet sent go in, the plug-in runs until its notes have ended, then it is told that
// all notes are off, as a DAW tells it when playback stops; the host ends whatever still sounds.
// `play` runs a block of the frames it is given with `events` (false when that failed), `frames`
// answers the frames of the next block.
bool end_sounding_notes(const std::function<bool(uint32_t)>& play, const std::function<uint32_t()>& frames,
                        InputEvents& events, const std::vector<NoteEvent>& notes, size_t& next_note,
                        OutputSink& sink, long rate, const size_t& at) {
  SoundingNotes sounding;
  sounding.follow(sink.sent);
  const auto limit = static_cast<size_t>(NOTE_FLUSH_SECONDS * static_cast<double>(rate));
  for (size_t flushed = 0; (next_note < notes.size() || sounding.any()) && flushed <= limit;) {
    const uint32_t n = frames();
    events.clear();
    for (; next_note < notes.size(); ++next_note) add_event(events, 0, notes[next_note]);
    if (flushed + n > limit)
      for (uint8_t c = 0; c < 16; ++c) events.add_midi(0, static_cast<uint8_t>(0xB0 | c), 123, 0);
    if (!play(n)) return false;
    sounding.follow(sink.sent);
    flushed += n;
  }
  if (const size_t ended = sounding.end_all(sink.sent, at); ended > 0)
    std::fprintf(stderr, "plenvor-host: %zu notes the plug-in left sounding end with the rendering\n", ended);
  return true;
}

bool has_audio_output(const Session& session) {
  auto* ext = static_cast<const clap_plugin_audio_ports*>(session.extension(CLAP_EXT_AUDIO_PORTS));
  return ext && ext->count(session.plugin(), false) > 0;
}

bool takes_audio(const Session& session) {
  auto* ext = static_cast<const clap_plugin_audio_ports*>(session.extension(CLAP_EXT_AUDIO_PORTS));
  return ext && ext->count(session.plugin(), true) > 0;
}

bool takes_notes(const Session& session) {
  auto* ext = static_cast<const clap_plugin_note_ports*>(session.extension(CLAP_EXT_NOTE_PORTS));
  return ext && ext->count(session.plugin(), true) > 0;
}

// The sidechain the plug-in listens to and the one given agree. Its external sidechain switched on
// without --sidechain would key it from silence: refused. A --sidechain it does not listen to
// changes nothing: refused where it has no such input, said where the switch is off.
Status check_sidechain(const Session& session, const std::vector<ParamSetting>& settings, bool given,
                       const std::string& bundle) {
  auto* ports = static_cast<const clap_plugin_audio_ports*>(session.extension(CLAP_EXT_AUDIO_PORTS));
  if (given && !(ports && ports->count(session.plugin(), true) > 1))
    return Error{bundle + " has no sidechain input: --sidechain would change nothing"};
  const clap_id id = param_id(SIDECHAIN_SWITCH);
  auto* params = static_cast<const clap_plugin_params*>(session.extension(CLAP_EXT_PARAMS));
  double value = 0.0;
  // Without the switch, a plug-in with a sidechain input always listens to it.
  if (!params || !params->get_value || !params->get_value(session.plugin(), id, &value)) return {};
  for (const ParamSetting& s : settings)
    if (s.id == id) value = s.value;
  if (value >= 0.5 && !given)
    return Error{std::string(SIDECHAIN_SWITCH) +
                 " is on, so the plug-in listens to its sidechain input, and no --sidechain FILE is given"};
  if (value < 0.5 && given)
    std::fprintf(stderr, "plenvor-host: warning: --sidechain is not heard while %s is off (--param %s=1 turns it on)\n",
                 SIDECHAIN_SWITCH, SIDECHAIN_SWITCH);
  return {};
}

// Mistakes that render silence without failing are named. --in to a plug-in without an audio input:
void warn_unheard_input(const Session& session, const std::string& bundle) {
  if (takes_audio(session)) return;
  std::fprintf(stderr, "plenvor-host: warning: %s takes no audio input: --in only sets how long the rendering lasts\n",
               bundle.c_str());
}

// Notes in, digital silence out (an instrument without its kit, instrument or recording): the
// rendering is written, and it failed, as `summary` fails on a silent file.
Status check_heard(const Session& session, const std::vector<NoteEvent>& notes, bool heard) {
  const auto notes_on = std::count_if(notes.begin(), notes.end(), [](const NoteEvent& e) { return e.on && !e.bend; });
  if (notes_on == 0 || heard || !has_audio_output(session)) return {};
  return Error{std::to_string(notes_on) +
               " notes went in and the output is digital silence (the plug-in's log lines above say why, when it "
               "knows)"};
}

// The tail the plug-in reports in frames; none when it reports an endless one or none at all.
std::optional<size_t> reported_tail(const Session& session) {
  auto* ext = static_cast<const clap_plugin_tail*>(session.extension(CLAP_EXT_TAIL));
  if (!ext) return std::nullopt;
  const uint32_t frames = ext->get(session.plugin());
  if (frames >= static_cast<uint32_t>(INT32_MAX)) return std::nullopt;
  return frames;
}

// The rendered stereo output on its way to the file. Frames past `keep_to` are dropped unless
// `keep_loud` and something audible follows them; until then they are held back.
class Output {
 public:
  Output(WavWriter& writer, size_t held_frames) : writer_(writer) {
    for (auto& c : buffer_) c.resize(WRITE_FRAMES + held_frames);
  }
  Status add(const float* l, const float* r, uint32_t n, size_t keep_to, bool keep_loud) {
    const size_t at = rendered_ - written_;
    std::copy_n(l, n, buffer_[0].begin() + static_cast<ptrdiff_t>(at));
    std::copy_n(r, n, buffer_[1].begin() + static_cast<ptrdiff_t>(at));
    if (keep_loud)
      for (uint32_t i = 0; i < n; ++i)
        if (!(std::fabs(l[i]) <= SILENCE && std::fabs(r[i]) <= SILENCE)) keep_ = rendered_ + i + 1;
    for (uint32_t i = 0; i < n && !heard_; ++i) heard_ = l[i] != 0.0f || r[i] != 0.0f;
    rendered_ += n;
    keep_ = std::max(keep_, std::min(rendered_, keep_to));
    return keep_ - written_ >= WRITE_FRAMES ? flush() : Status();
  }
  // Frames rendered since the last one kept.
  size_t silent() const { return rendered_ - keep_; }
  // Whether any sample so far was not exactly zero.
  bool heard() const { return heard_; }
  // Writes what is kept; the held-back frames move to the front.
  Status flush() {
    const size_t n = keep_ - written_, held = rendered_ - keep_;
    const float* ptrs[2] = {buffer_[0].data(), buffer_[1].data()};
    if (auto status = writer_.write(ptrs, n); !status) return status;
    for (auto& c : buffer_) std::copy_n(c.begin() + static_cast<ptrdiff_t>(n), held, c.begin());
    written_ = keep_;
    return {};
  }

 private:
  WavWriter& writer_;
  std::vector<float> buffer_[2];
  size_t rendered_ = 0, written_ = 0, keep_ = 0;
  bool heard_ = false;
};

// A fixed tail in frames: --tail (when not negative), the plug-in's own finite one, or the notes'
// 3 s; none when the rendering runs until silent.
std::optional<size_t> fixed_tail(double tail_seconds, const Session& session, bool with_input, long rate) {
  if (tail_seconds >= 0.0) return static_cast<size_t>(std::llround(tail_seconds * rate));
  if (auto reported = reported_tail(session)) return *reported;
  if (!with_input) return static_cast<size_t>(std::llround(NOTES_TAIL_SECONDS * rate));
  return std::nullopt;
}

// A bounce: the plug-in is told it renders offline, so whatever it loads in the background (a drum
// kit) is waited for before the first block rather than missed.
Status activate_offline(Session& session, long rate, long block) {
  if (const auto* mode = static_cast<const clap_plugin_render*>(session.extension(CLAP_EXT_RENDER)))
    mode->set(session.plugin(), CLAP_RENDER_OFFLINE);
  return session.activate(static_cast<double>(rate), 1, static_cast<uint32_t>(block));
}

// The frame at which each note event falls, at `rate`.
std::vector<size_t> frames_of(const std::vector<NoteEvent>& notes, long rate) {
  std::vector<size_t> frames;
  frames.reserve(notes.size());
  for (const NoteEvent& e : notes) frames.push_back(static_cast<size_t>(std::llround(e.seconds * rate)));
  return frames;
}

}  // namespace

// The exit status for a render asked without what it needs, or none.
std::optional<int> render_request_fault(const Args& args) {
  if (args.positional.size() != 1) return missing("render wants one BUNDLE", USAGE);
  if (!args.has("in") && !args.has("notes")) return missing("render wants --in FILE or --notes FILE", USAGE);
  if (!args.has("out")) return missing("render wants --out FILE.wav", USAGE);
  if (auto named = written_format("out", args.get("out"), "wav", "WAV files"); !named) return fail(named.error());
  return std::nullopt;
}

int cmd_render(const Args& args) {
  const bool with_input = args.has("in"), with_notes = args.has("notes"),
             with_sidechain = args.has("sidechain");
  if (auto fault = render_request_fault(args)) return *fault;
  SoundReader input, sidechain;
  if (with_input)
    if (auto status = input.open(args.get("in")); !status) return fail(status.error());
  std::vector<NoteEvent> notes;
  if (with_notes)
    if (auto status = read_notes(args.get("notes"), notes); !status) return fail(status.error());
  if (with_sidechain)
    if (auto status = sidechain.open(args.get("sidechain")); !status) return fail(status.error());
  const uint32_t file_rate = with_input ? input.rate() : static_cast<uint32_t>(DEFAULT_RATE);
  if (with_sidechain && with_input && sidechain.rate() != input.rate())
    return fail(args.get("sidechain") + " runs at " + std::to_string(sidechain.rate()) +
                " Hz, the input at " + std::to_string(input.rate()) +
                " Hz: a sidechain must have the input's rate");
  // The header's rate stands in for --rate, within the same limits.
  if (with_input && !args.has("rate") && (input.rate() < LOWEST_RATE || input.rate() > HIGHEST_RATE))
    return fail(args.get("in") + " has a rate of " + std::to_string(input.rate()) + " Hz; plug-ins run at " +
                std::to_string(LOWEST_RATE) + " to " + std::to_string(HIGHEST_RATE) + " Hz");
  auto block_option = read_count(args, "block", 1, 1 << 16, 256);
  if (!block_option) return fail(block_option.error());
  auto rate_option = read_count(args, "rate", LOWEST_RATE, HIGHEST_RATE, file_rate);
  if (!rate_option) return fail(rate_option.error());
  auto tail_option = read_seconds(args, "tail", 0.0, MAX_TAIL_SECONDS, -1.0);
  if (!tail_option) return fail(tail_option.error());
  const bool notes_out = args.has("notes-out");
  const long block = *block_option, rate = *rate_option;
  auto song_option = read_song(args, rate);
  if (!song_option) return fail(song_option.error());
  const bool with_transport = song_option->has_value();
  if (with_sidechain && !with_input && sidechain.rate() != static_cast<uint32_t>(rate))
    return fail(args.get("sidechain") + " runs at " + std::to_string(sidechain.rate()) +
                " Hz, the rendering at " + std::to_string(rate) +
                " Hz: a sidechain must have the rendering's rate");
  if (with_input) note_channels(args.get("in"), input);
  if (with_sidechain) note_channels(args.get("sidechain"), sidechain);
  const std::vector<size_t> note_frames = frames_of(notes, rate);
  const size_t notes_end = note_frames.empty() ? 0 : note_frames.back();

  Bundle bundle;
  if (auto status = bundle.open(args.positional[0]); !status) return fail(status.error());
  Host host;
  Session session(host);
  if (auto status = session.create(bundle); !status) return fail(status.error());
  if (with_notes && !takes_notes(session))
    return fail(args.positional[0] +
                " holds an effect without a note input: --notes needs an instrument or a "
                "note effect");

  if (with_input) warn_unheard_input(session, args.positional[0]);
  // A saved state first; the settings given on the command line then change it.
  if (args.has("state"))
    if (auto status = load_state_file(session, args.get("state")); !status) return fail(status.error());
  auto read_settings = read_params(args, session);
  if (!read_settings) return fail(read_settings.error());
  const std::vector<ParamSetting>& settings = *read_settings;
  if (auto status = check_sidechain(session, settings, with_sidechain, args.positional[0]); !status)
    return fail(status.error());
  // A note effect builds its tables on the main thread from the values it holds: it gets the
  // settings before activation, as a host restoring a project gives them.
  if (!settings.empty() && !has_audio_output(session)) {
    InputEvents initial;
    add_events(settings, initial);
    if (auto flushed = session.flush(initial.queue()); !flushed) return fail(flushed.error());
  }
  if (auto status = activate_offline(session, rate, block); !status) return fail(status.error());

  const std::optional<size_t> tail = fixed_tail(*tail_option, session, with_input, rate);
  const auto max_tail = static_cast<size_t>(MAX_TAIL_SECONDS * rate);
  const auto silence_frames = static_cast<size_t>(SILENCE_SECONDS * rate);

  WavWriter writer;
  if (auto status = writer.open(args.get("out"), static_cast<uint32_t>(rate), 2); !status) {
    session.deactivate();
    return fail(status.error());
  }
  BlockIo io(static_cast<uint32_t>(block), with_input ? 2 : 0, with_sidechain ? 2 : 0, 2);
  InputEvents events;
  OutputSink sink;
  sink.record = notes_out;
  if (notes_out) sink.sent.reserve(1 << 16);
  SongTransport song = with_transport ? std::move(**song_option) : SongTransport({}, std::nullopt, false, rate);
  Output output(writer, silence_frames + static_cast<size_t>(block));
  bool input_ended = !with_input, sidechain_ended = !with_sidechain, failed = false;
  Status error;

  auto status = session.run_audio([&](const clap_plugin* p) {
    size_t next_note = 0, main_end = notes_end;  // the end of the input and the notes, once known
    size_t at = 0, keep_to = SIZE_MAX;
    bool keep_loud = false, writing = true;
    // One block of n frames with the events gathered for it.
    const auto play = [&](uint32_t n) {
      sink.block_start = at;
      if (p->process(p, io.process(n, static_cast<int64_t>(at), events.queue(), sink.queue(),
                                   with_transport ? song.transport() : nullptr)) == CLAP_PROCESS_ERROR)
        return !(failed = true);
      song.advance(n);
      if (writing && !(error = output.add(io.output(0), io.output(1), n, keep_to, keep_loud))) return false;
      at += n;
      return true;
    };
    for (;;) {
      const bool in_main = !input_ended || at < main_end;
      if (!in_main &&
          (tail ? at >= main_end + *tail : output.silent() >= silence_frames || at >= main_end + max_tail))
        break;
      auto n = static_cast<uint32_t>(block);
      if (!in_main && tail) n = static_cast<uint32_t>(std::min<size_t>(n, main_end + *tail - at));
      if (with_transport) n = song.fit(n);
      if (!input_ended) {
        auto got = feed(input, input_ended, n, io.inputs());
        if (!got) {
          error = got.error();
          return;
        }
        if (input_ended) main_end = std::max(main_end, at + *got);
      } else if (with_input) {
        for (uint32_t c = 0; c < 2; ++c) std::fill_n(io.inputs()[c], n, 0.0f);
      }
      if (with_sidechain)
        if (auto got = feed(sidechain, sidechain_ended, n, io.sidechains()); !got) {
          error = got.error();
          return;
        }
      events.clear();
      if (at == 0) add_events(settings, events);
      add_block_notes(notes, note_frames, next_note, at, n, events);
      keep_to = !input_ended ? SIZE_MAX : tail ? main_end + *tail : main_end;
      keep_loud = !tail;
      if (!play(n)) return;
    }
    writing = false;  // what sounds while the notes end is not written
    const auto frames = [&] { return with_transport ? song.fit(static_cast<uint32_t>(block)) : static_cast<uint32_t>(block); };
    if (notes_out && !end_sounding_notes(play, frames, events, notes, next_note, sink, rate, at)) return;
    error = output.flush();
  });
  session.deactivate();
  if (!status) return fail(status.error());
  if (failed) return fail("the plug-in reported a processing error");
  if (!error) return fail(error.error());
  if (host.restarts_requested) std::fprintf(stderr, "plenvor-host: the plug-in asked for a restart\n");
  if (auto closed = writer.close(); !closed) return fail(closed.error());
  if (notes_out)
    if (auto written = write_smf(args.get("notes-out"), sink.sent, static_cast<uint32_t>(rate)); !written)
      return fail(written.error());
  if (auto heard = check_heard(session, notes, output.heard()); !heard) return fail(heard.error());
  return 0;
}

}  // namespace plenvor::host
