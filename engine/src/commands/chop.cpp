/*
 * Cuts a recording into slices, edits the slices and works out audition notes, with the plug-in
 * snapshot as its only lasting store. The snapshot's state text holds the source path and the
 * slice list; each command parses it into a State, changes that copy and encodes it back at the
 * end. A new file passes a budget check, decoding, range cutting and slicing before it is written
 * as a WAV that becomes the stored source, and cutting again starts from that WAV. The "slice"
 * parameter lives outside the state text, so whatever shortens the list must also bring the
 * parameter back into range.
 */
#include "commands/chop.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

#include "assets/decode.h"
#include "assets/wav_writer.h"
#include "dsp/chop/slicing.h"
#include "dsp/chop/source.h"
#include "dsp/chop/state.h"
#include "dsp/sample_budget.h"
#include "model/new_id.h"
#include "text/case.h"
#include "text/utf8.h"

namespace plenvor::commands::chop {
namespace {

namespace fs = std::filesystem;
using dsp::chop::How;
using dsp::chop::Method;
using dsp::chop::State;

// Null for a missing key as well as for arguments that are not an object; whole() takes that null,
// so the two can be chained.
const json::Value* member(const json::Value& args, std::string_view key) {
  if (!args.is_object()) return nullptr;
  const auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

// A JSON number that is a whole number from 0 (2 and 2.0 alike).
std::optional<uint64_t> whole(const json::Value* v) {
  if (!v || !v->is_number()) return std::nullopt;
  if (v->is_number_unsigned()) return v->get<uint64_t>();
  if (v->is_number_integer()) {
    const auto i = v->get<int64_t>();
    return i >= 0 ? std::optional<uint64_t>(static_cast<uint64_t>(i)) : std::nullopt;
  }
  const auto d = v->get<double>();
  // Written as a negated range so that NaN fails too; 1.8e19 lies just under 2^64, which keeps the
  // cast below in range. 2.5 is refused by the floor test.
  if (!(d >= 0.0 && d < 1.8e19) || d != std::floor(d)) return std::nullopt;
  return static_cast<uint64_t>(d);
}

// Picks the answer's alternative by position, so it depends on the order of the alternatives in
// CommandAnswer.
answer::CommandAnswer reply(json::Value v) { return answer::CommandAnswer(std::in_place_index<1>, std::move(v)); }

// The recording's method, or the message that lists the names.
Result<Method> method_of(const json::Value& args) {
  Method m;
  const auto how = answer::os(args, "how");
  if (!how || *how == "note" || *how == "notes" || *how == "syllables") {
    m.how = How::NOTES;
  } else if (*how == "onsets" || *how == "transient" || *how == "transients") {
    m.how = How::TRANSIENTS;
  } else if (*how == "grid") {
    m.how = How::GRID;
  } else {
    return Error{"unknown how '" + *how + "': notes, transients, grid"};
  }
  // Both are read whatever the method. The defaults are half a beat at 120 beats a minute, which
  // is 0.25 s.
  m.beats = answer::of(args, "grid").value_or(0.5);
  m.bpm = answer::of(args, "bpm").value_or(120.0);
  return m;
}

// One spelling per method goes into the state, whichever alias was asked for: "syllables" is kept
// as "notes", "onsets" as "transients".
std::string_view stored_name(How how) {
  return how == How::NOTES ? "notes" : how == How::TRANSIENTS ? "transients" : "grid";
}

// The display name of a file: its name without folder and extension, or "Audio".
std::string display_name(const std::string& path) {
  const std::string stem = fs::path(path).stem().string();
  return stem.empty() || !text::valid_utf8(stem) ? "Audio" : stem;
}

// Brings the selected slice back into a list of this length: 12 with 5 slices left becomes 4. The
// empty list is handled apart because count - 1 would wrap around.
void store_selected(model::Plugin& snapshot, size_t count) {
  const auto it = snapshot.params.find("slice");
  const double present = it == snapshot.params.end() ? 0.0 : it->second;
  snapshot.params["slice"] = count == 0 ? 0.0 : std::min(present, static_cast<double>(count - 1));
}

// The state into the snapshot; the snapshot stays as it was when it cannot be written.
Status store(model::Plugin& snapshot, const State& state) {
  auto text = State::encode(state);
  if (!text) return Error{"cannot store the cuts"};
  snapshot.state = std::move(*text);
  return {};
}

// What slicing hands back. Only cut_range fills the channels, for write_source; cut_again leaves
// them empty because its recording is already on disk.
struct Cut {
  std::vector<dsp::chop::Slice> slices;
  std::vector<std::vector<float>> channels;  // the range cut, first two channels at most
  double rate = 0.0;
};

// The range of the file the slicer would keep, from its declared length, checked against the
// sample memory budget before a sample is decoded. A file that declares no length is checked
// when its recording loads.
Status range_fits_budget(const std::string& path, const json::Value& args) {
  const dsp::DeclaredAudio declared = dsp::declared_audio(path);
  if (declared.frames == 0 || !(declared.rate > 0.0)) return {};
  const double duration = static_cast<double>(declared.frames) / declared.rate;
  const double start = std::max(answer::of(args, "start").value_or(0.0), 0.0);
  // Must stay the same sum as in cut_range, or the check covers another range than the one cut.
  // Start 10 and end 200 in a 300 s file give 130, so 120 s are counted: 5,292,000 frames at 44100
  // Hz.
  const double end = std::min({answer::of(args, "end").value_or(duration), duration, start + MAX_RANGE_SECONDS});
  // An empty range passes here; cut_range refuses it with its own message after decoding.
  if (!(end > start)) return {};
  const auto frames = static_cast<uint64_t>(std::ceil((end - start) * declared.rate));
  return dsp::budget_refusal("the recording", dsp::stored_bytes(frames, declared.channels, declared.rate, declared.rate));
}

Result<Cut> cut_range(const std::string& path, const json::Value& args, Method method, size_t count) {
  if (Status fits = range_fits_budget(path, args); !fits) return fits.error();
  auto decoded = assets::decode_to_play(path, dsp::chop::MAX_SOURCE_FRAMES);
  if (!decoded) return decoded.error();
  if (decoded->channels.empty() || decoded->channels[0].empty()) return Error{"that file has no audio"};
  const double rate = decoded->sample_rate;
  const size_t frames = decoded->channels[0].size();
  const double duration = static_cast<double>(frames) / rate;
  const double start = std::max(answer::of(args, "start").value_or(0.0), 0.0);
  const double end = std::min({answer::of(args, "end").value_or(duration), duration, start + MAX_RANGE_SECONDS});
  // A range must be longer than 0.1 s: start 5 in a file of 5.05 s is refused.
  if (!(end > start + 0.1)) return Error{"that range of the file is empty"};
  const auto first = std::min(static_cast<size_t>(start * rate), frames);
  // Clamping from first up to frames keeps first <= last, which the iterator pairs below need.
  // Each channel is then held to its own length, as frames comes from the first one alone.
  const auto last = std::clamp(static_cast<size_t>(end * rate), first, frames);
  Cut cut;
  cut.rate = rate;
  for (size_t c = 0; c < std::min<size_t>(decoded->channels.size(), 2); ++c) {
    const std::vector<float>& ch = decoded->channels[c];
    const size_t a = std::min(first, ch.size()), b = std::min(last, ch.size());
    cut.channels.emplace_back(ch.begin() + static_cast<std::ptrdiff_t>(a), ch.begin() + static_cast<std::ptrdiff_t>(b));
  }
  // Only the kept range is sliced, so slice times count from the start of that range, just as they
  // do in the WAV written from these channels.
  const std::vector<float> mono = mono_of(cut.channels);
  cut.slices = dsp::chop::slice_audio(mono, method, count, static_cast<float>(rate));
  if (cut.slices.empty()) return Error{"found nothing to cut in that audio (silent?)"};
  return cut;
}

// Slices the whole stored recording. "start" and "end" are not read, since the stored file already
// is the range kept by the first cut.
Result<Cut> cut_again(const std::string& path, Method method, size_t count) {
  auto decoded = assets::decode_to_play(path, dsp::chop::MAX_SOURCE_FRAMES);
  if (!decoded) return decoded.error();
  Cut cut;
  cut.rate = decoded->sample_rate;
  const std::vector<float> mono = mono_of(decoded->channels);
  cut.slices = dsp::chop::slice_audio(mono, method, count, static_cast<float>(cut.rate));
  if (cut.slices.empty()) return Error{"found nothing to cut in that audio (silent?)"};
  return cut;
}

// Every step that can fail comes before the snapshot changes, so a refused cut leaves the earlier
// slices and selection as they were.
answer::CommandAnswer run_chop(const json::Value& args, model::Plugin& snapshot) {
  auto method = method_of(args);
  if (!method) return answer::message(method.error().message);
  const auto wanted = whole(member(args, "slices"));
  // A missing, negative or fractional number gives 16, while 0 becomes 1. The clamp works on 64
  // bits, before the cast to size_t.
  const size_t count = wanted ? static_cast<size_t>(std::clamp<uint64_t>(*wanted, 1, dsp::chop::MAX_SLICES)) : 16;
  State state;
  if (const auto file = answer::os(args, "source")) {
    auto cut = cut_range(*file, args, *method, count);
    if (!cut) return answer::message(cut.error().message);
    // Taken from the file the user named, because the written WAV carries a generated id in its
    // name.
    state.from = display_name(*file);
    auto written = write_source(fs::path(*file).stem().string(), cut->channels, cut->rate);
    if (!written) return answer::message(written.error().message);
    state.source = std::move(*written);
    state.slices = std::move(cut->slices);
  } else {
    // Parsing keeps the source and its display name; the slice list is replaced as a whole, and
    // with it the gains, names and other edits made through "chop_slice".
    state = State::parse(snapshot.state);
    if (!state.source) return answer::message("this Chop has no recording yet: open or drop an audio file");
    auto cut = cut_again(*state.source, *method, count);
    if (!cut) return answer::message(cut.error().message);
    state.slices = std::move(cut->slices);
  }
  state.how = std::string(stored_name(method->how));
  // Stored before the selection is touched, so a failure here leaves the parameters alone as well.
  if (auto stored = store(snapshot, state); !stored) return answer::message(stored.error().message);
  store_selected(snapshot, state.slices.size());
  json::Value out = json::Value::object();
  out["cuts"] = state.slices.size();
  out["from"] = text::lossy_utf8(state.from);
  return reply(std::move(out));
}

}  // namespace

std::vector<float> mono_of(std::span<const std::vector<float>> channels) {
  if (channels.empty()) return {};
  if (channels.size() == 1) return channels[0];
  const size_t n = std::min(channels[0].size(), channels[1].size());
  std::vector<float> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = (channels[0][i] + channels[1][i]) * 0.5f;
  return out;
}

std::string file_name_part(std::string_view stem) {
  std::string out;
  while (!stem.empty()) {
    const int len = text::utf8_sequence(stem);
    // A byte that starts no valid sequence becomes one "_" and is skipped alone, so the loop moves
    // on and can pick up again at the next byte.
    if (len <= 0) {
      out += '_';
      stem.remove_prefix(1);
      continue;
    }
    const auto b = [&](int i) { return static_cast<char32_t>(static_cast<unsigned char>(stem[static_cast<size_t>(i)])); };
    // Decodes the character: the mask drops the length bits of the first byte, and each following
    // byte adds six bits. C3 A9 gives 3, then 3 * 64 + 41 = 233, which is "é".
    char32_t c = len == 1 ? b(0) : len == 2 ? (b(0) & 0x1F) : len == 3 ? (b(0) & 0x0F) : (b(0) & 0x07);
    for (int i = 1; i < len; ++i) c = (c << 6) | (b(i) & 0x3F);
    const bool keep = c == U'-' || text::is_alphanumeric(c);
    out += keep ? std::string(stem.substr(0, static_cast<size_t>(len))) : std::string("_");
    stem.remove_prefix(static_cast<size_t>(len));
  }
  const size_t a = out.find_first_not_of('_');
  // Nothing but "_" gives an empty name, and write_source then starts the file name with "_" and
  // the id. "(Vocal) take 1" ends up as "Vocal__take_1".
  if (a == std::string::npos) return {};
  return out.substr(a, out.find_last_not_of('_') - a + 1);
}

Result<std::string> write_source(std::string_view name, std::span<const std::vector<float>> channels, double rate) {
  const std::string root = dsp::chop::chops_root();
  std::error_code ec;
  fs::create_directories(root, ec);
  if (ec) return Error{"cannot make " + root + ": " + ec.message()};
  float peak = 0.0f;
  for (const auto& ch : channels)
    for (float x : ch) peak = std::max(peak, std::fabs(x));
  // A peak of 0.5 gives a factor of 1.78. Near silence keeps its level, which avoids dividing by
  // zero and blowing up faint noise.
  const float scale = peak > 0.00001f ? WRITTEN_PEAK / peak : 1.0f;
  std::vector<std::vector<float>> scaled(channels.begin(), channels.end());
  for (auto& ch : scaled)
    for (float& x : ch) x *= scale;
  const std::string path = (fs::path(root) / (file_name_part(name) + "_" + model::new_id("chop") + ".wav")).string();
  if (auto written = assets::write_wav(path, scaled, 24, rate); !written) return written.error();
  // Loading at once finds a recording that cannot be played before its path reaches the state.
  if (auto loaded = dsp::chop::load_source(path); !loaded) {
    // A recording that cannot be played (over the budget) is not kept.
    std::error_code ignored;
    fs::remove(path, ignored);
    return loaded.error();
  }
  return path;
}

namespace {

std::string form_message() { return "slice: a number from 0, or \"all\""; }

// The listed indices: every one for "all", else the one named; or the message.
Result<std::vector<size_t>> listed(const json::Value* v, size_t count) {
  // v must not be null; edit_slices checks that first. "all" on an empty list gives no indices and
  // is no error.
  std::optional<uint64_t> index;
  if (v->is_string()) {
    const std::string text = v->get<std::string>();
    if (text::to_lower(text) == "all") {
      std::vector<size_t> all(count);
      for (size_t i = 0; i < count; ++i) all[i] = i;
      return all;
    }
    std::string_view digits = text;
    // from_chars takes no plus sign, so "+3" has it removed. A number too large for 64 bits sets
    // ec and ends in the form message.
    if (digits.starts_with('+')) digits.remove_prefix(1);
    uint64_t n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    const bool only_digits = std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits.empty() && only_digits && ec == std::errc() && end == digits.data() + digits.size()) index = n;
  } else {
    index = whole(v);
  }
  if (!index) return Error{form_message()};
  // Callers index and erase with the result unchecked, so this bound is what keeps them inside the
  // list.
  if (*index >= count)
    return Error{"no cut " + std::to_string(*index) + ": this Chop has " + std::to_string(count) + " (0 to " +
                 std::to_string(static_cast<int64_t>(count) - 1) + ")"};
  return std::vector<size_t>{static_cast<size_t>(*index)};
}

// The stored source's length in seconds; none without one that loads.
std::optional<double> duration_of(const State& state) {
  if (!state.source) return std::nullopt;
  auto loaded = dsp::chop::load_source(*state.source);
  if (!loaded || !((*loaded)->pcm.rate > 0.0f)) return std::nullopt;
  return static_cast<double>((*loaded)->pcm.frames) / (*loaded)->pcm.rate;
}

// x held to [lo, hi] when lo <= hi; left as it is when the bounds cross (a slice or a source
// shorter than 20 ms) or are not numbers.
double bounded(double x, double current, double lo, double hi) {
  if (!(lo <= hi)) return current;
  return std::max(lo, std::min(hi, x));
}

// Changes only what the arguments name. Gain, tune, reverse and name replace the old value,
// whereas "start_ms" and "end_ms" are added to the present times.
void edit_one(dsp::chop::Slice& slice, const json::Value& args, double duration) {
  if (auto g = answer::of(args, "gain_db")) slice.gain_db = static_cast<float>(dsp::in_range(*g, dsp::chop::SLICE_GAIN_DB));
  if (auto t = answer::of(args, "tune")) slice.tune = static_cast<float>(dsp::in_range(*t, dsp::chop::SLICE_TUNE));
  if (auto r = answer::ob(args, "reverse")) slice.rev = *r;
  // Keeps at least 20 ms before the end: for a slice from 1.0 to 1.5 s, 600 gives 1.48 and not
  // 1.6.
  if (auto ms = answer::of(args, "start_ms")) slice.s = bounded(slice.s + *ms / 1000.0, slice.s, 0.0, slice.e - 0.02);
  // Runs after the start has moved, so the end is held against the new start, while the start was
  // held against the old end.
  if (auto ms = answer::of(args, "end_ms"))
    slice.e = bounded(slice.e + *ms / 1000.0, slice.e, slice.s + 0.02, duration);
  if (auto name = answer::os(args, "name")) slice.name = std::move(*name);
}

answer::CommandAnswer overview_reply(const json::Value& args) {
  const auto source = answer::os(args, "source");
  if (!source) return answer::message("missing 'source'");
  const auto wanted = whole(member(args, "columns"));
  // 0 becomes 1 column; a missing or unusable number gives OVERVIEW_COLUMNS.
  const size_t columns = static_cast<size_t>(std::clamp<uint64_t>(wanted.value_or(OVERVIEW_COLUMNS), 1,
                                                                  dsp::chop::MAX_COLUMNS));
  // Loaded first for its message: the overview alone only tells that it failed.
  if (auto loaded = dsp::chop::load_source(*source); !loaded) return answer::message(loaded.error().message);
  const auto made = dsp::chop::overview(*source, columns);
  if (!made) return answer::message("cannot read " + *source);
  json::Value lows = json::Value::array(), highs = json::Value::array();
  for (const auto& [lo, hi] : made->columns) {
    lows.push_back(static_cast<double>(lo));
    highs.push_back(static_cast<double>(hi));
  }
  json::Value out = json::Value::object();
  out["source"] = *source;
  out["seconds"] = made->seconds;
  out["min"] = std::move(lows);
  out["max"] = std::move(highs);
  return reply(std::move(out));
}

answer::CommandAnswer edit_slices(const json::Value& args, model::Plugin& snapshot) {
  State state = State::parse(snapshot.state);
  // The selection is written before the state is stored, so a failed store needs this copy to undo
  // it.
  const dsp::ParamMap params_before = snapshot.params;
  const json::Value* slice_arg = member(args, "slice");
  if (!slice_arg) return answer::message("missing 'slice'");
  auto indices = listed(slice_arg, state.slices.size());
  if (!indices) return answer::message(indices.error().message);
  // Without a source that loads, slices can still be edited; their end then has no upper limit.
  const double duration = duration_of(state).value_or(std::numeric_limits<double>::infinity());
  for (size_t i : *indices) edit_one(state.slices[i], args, duration);
  // For "all" this selects slice 0. It comes before the removal so that store_selected can correct
  // it: selecting and removing the last of 5 gives 4, then 3.
  if (answer::ob(args, "select").value_or(false) && !indices->empty())
    snapshot.params["slice"] = static_cast<double>(indices->front());
  const bool remove = answer::ob(args, "remove").value_or(false);
  if (remove) {
    std::vector<size_t> order = *indices;
    // Highest index first, because each erase shifts the slices behind it and would make the
    // remaining larger indices wrong.
    std::sort(order.rbegin(), order.rend());
    for (size_t i : order) state.slices.erase(state.slices.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (remove) store_selected(snapshot, state.slices.size());
  if (auto stored = store(snapshot, state); !stored) {
    snapshot.params = params_before;
    return answer::message(stored.error().message);
  }
  json::Value out = json::Value::object();
  out["cuts"] = state.slices.size();
  return reply(std::move(out));
}

}  // namespace

answer::CommandAnswer plugin_command(std::string_view name, const json::Value& args, model::Plugin& snapshot) {
  // NotMine lets the dispatcher offer the command to the next handler.
  if (snapshot.kind != "chop") return answer::NotMine{};
  if (name == "chop") return run_chop(args, snapshot);
  if (name == "chop_slice") return edit_slices(args, snapshot);
  if (name == "chop_overview") return overview_reply(args);
  return answer::NotMine{};
}

std::optional<std::pair<uint8_t, double>> audition_note(const model::Plugin& plugin, const json::Value& args) {
  if (!args.is_object()) return std::nullopt;
  const State state = State::parse(plugin.state);
  const auto it = plugin.params.find("slice");
  const double param = it == plugin.params.end() ? 0.0 : it->second;
  // The cap at 1e18 keeps the cast within 64 bits.
  uint64_t slice = param >= 1.0 ? static_cast<uint64_t>(std::min(param, 1e18)) : 0;  // NaN gives 0
  uint8_t note = 0;
  // "note" wins when both keys are given, and the length then comes from the selected slice.
  if (const auto n = whole(member(args, "note"))) {
    note = static_cast<uint8_t>(std::min<uint64_t>(*n, 127));
  } else if (const auto s = whole(member(args, "slice"))) {
    // Pads start at note 36, so slice 0 plays 36 and slice 91 plays 127; later slices share 127
    // but keep their own length.
    note = static_cast<uint8_t>(36 + std::min<uint64_t>(*s, 91));
    slice = *s;
  } else {
    return std::nullopt;
  }
  if (state.slices.empty()) return std::nullopt;
  // An index past the end falls back to the last slice. The empty list has to be turned away
  // first, or size() - 1 would wrap.
  const dsp::chop::Slice& chosen = state.slices[std::min<uint64_t>(slice, state.slices.size() - 1)];
  // The slice's length in seconds, held between 0.1 and 4: a slice of 50 ms plays for 0.1 s, one
  // of 6 s for 4 s.
  return std::pair<uint8_t, double>{note, std::max(0.1, std::min(4.0, chosen.e - chosen.s))};
}

}  // namespace plenvor::commands::chop
