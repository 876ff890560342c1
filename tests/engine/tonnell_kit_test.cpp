// Kit loading: assignments merged into the manifest, files decoded once and shared, rates, muted
// and missing files, overviews against numpy, names confined to the kit folder, and hostile files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "dsp/tonnell/kit/cache.h"
#include "dsp/tonnell/kit/loading.h"
#include "json/parse.h"
#include "support/golden.h"
#include "support/kit_folder.h"

namespace plenvor::dsp::tonnell::kit {
namespace {

namespace fs = std::filesystem;

// Goes the loader's own way without the cache: read the manifest, merge the assignments with
// effective, then decode with load. An unreadable manifest fails the test but still returns an
// empty Kit, so a caller should assert the pad count before it indexes pads.
Kit load_folder(const test::KitFolder& folder, const std::vector<std::string>& muted = {},
                const std::vector<Assign>& assigns = {}, double rate = 48000.0) {
  auto m = Manifest::read(folder.path());
  EXPECT_TRUE(m) << m.error().message;
  if (!m) return {};
  // Progress has to end at exactly 1.0 even when files are muted, missing or refused, because
  // every load made through this helper checks it.
  std::atomic<uint32_t> progress{0};
  Kit kit = load(7, folder.path(), effective(*m, assigns), muted, &progress, rate, assigns);
  EXPECT_EQ(progress_value(progress.load()), 1.0f);
  return kit;
}

// Error lines have the form "name: reason". The rfind at position 0 accepts the name only at the
// start of a line, so "gone.wav" does not match "sub/gone.wav: ...". An empty `part` accepts
// whatever reason follows.
bool has_error(const Kit& kit, const std::string& start, const std::string& part) {
  for (const std::string& e : kit.errors)
    if (e.rfind(start + ": ", 0) == 0 && e.find(part) != std::string::npos) return true;
  return false;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// ---------------------------------------------------------------------------------------------
// effective

Manifest one_pad(std::vector<LayerDef> layers) {
  // "close" comes first on purpose: an assignment without a mic, or with one the kit does not
  // know, lands on the first mic, and the expected layers built by rr_of rely on that.
  Manifest m;
  m.mics = {"close", "OH"};
  m.pads.push_back(PadDef{38, "Snare", "snare", 2, std::move(layers), {}});
  return m;
}

RrDef rr_of(const std::string& file, const std::string& mic = "close") { return RrDef{{{mic, file}}, 0.0f}; }

// Leaves the mic unset; a test that needs one sets it on the result. With no further arguments
// this is a plain replace of the pad at `note`.
Assign assign(uint8_t note, std::string file, std::string mode = "replace", std::optional<size_t> layer = {},
              std::optional<VelRange> vel = {}, std::optional<std::string> name = {}) {
  Assign a;
  a.note = note;
  a.file = std::move(file);
  a.mode = std::move(mode);
  a.layer = layer;
  a.vel = vel;
  a.name = std::move(name);
  return a;
}

TEST(TonnellKitLoad, AssignmentsJoinPadsByMode) {
  // The two layers meet at 63/64 and hold different files, so a result shows which of them an
  // assignment touched.
  const LayerDef soft{{1, 63}, {rr_of("s1.wav"), rr_of("s2.wav")}};
  const LayerDef hard{{64, 127}, {rr_of("h1.wav")}};
  const LayerDef full{{1, 127}, {rr_of("f.wav")}};
  // The directory, the space and the extension matter: a pad renamed after this file must become
  // "Snare Top", the file name without its folder and suffix.
  const RrDef user = rr_of("/u/Snare Top.wav");
  // `layers` go in and `expected` must come out. The name is checked too, because only replace, or
  // an unknown mode acting as it, renames the pad. An rr index past the last layer also leaves a
  // single full-range layer, yet the pad stays "Snare".
  struct Case {
    const char* what;
    std::vector<LayerDef> layers;
    Assign assign;
    std::vector<LayerDef> expected;
    std::string name;
  } cases[] = {
      {"replace", {soft, hard}, assign(38, "/u/Snare Top.wav"), {LayerDef{{1, 127}, {user}}}, "Snare Top"},
      {"replace keeps a given name", {soft}, assign(38, "/u/Snare Top.wav", "replace", {}, {}, "Mine"),
       {LayerDef{{1, 127}, {user}}}, "Mine"},
      {"unknown mode acts as replace", {soft}, assign(38, "/u/Snare Top.wav", "swap"), {LayerDef{{1, 127}, {user}}}, "Snare Top"},
      {"rr on the last layer", {soft, hard}, assign(38, "/u/Snare Top.wav", "rr"),
       {soft, LayerDef{{64, 127}, {rr_of("h1.wav"), user}}}, "Snare"},
      {"rr on layer 0", {soft, hard}, assign(38, "/u/Snare Top.wav", "rr", 0),
       {LayerDef{{1, 63}, {rr_of("s1.wav"), rr_of("s2.wav"), user}}, hard}, "Snare"},
      {"rr beyond the layers", {soft, hard}, assign(38, "/u/Snare Top.wav", "rr", 5), {LayerDef{{1, 127}, {user}}}, "Snare"},
      {"layer", {soft, hard}, assign(38, "/u/Snare Top.wav", "layer", 0), {LayerDef{{1, 63}, {user}}, hard}, "Snare"},
      {"add_layer splits the layer it overlaps", {full}, assign(38, "/u/Snare Top.wav", "add_layer", {}, VelRange{60, 90}),
       {LayerDef{{1, 59}, full.rr}, LayerDef{{60, 90}, {user}}, LayerDef{{91, 127}, full.rr}}, "Snare"},
      {"add_layer without vel", {soft, hard}, assign(38, "/u/Snare Top.wav", "add_layer"),
       {soft, LayerDef{{64, 99}, hard.rr}, LayerDef{{100, 127}, {user}}}, "Snare"},
      {"add_layer repairs its range and removes covered layers", {soft, hard},
       assign(38, "/u/Snare Top.wav", "add_layer", {}, VelRange{200, 0}), {LayerDef{{1, 127}, {user}}}, "Snare"},
  };
  // For add_layer the new range cuts what it overlaps: 60-90 laid over 1-127 leaves 1-59 and
  // 91-127, both with the old round robins. Without a range it takes 100-127, which trims 64-127
  // to 64-99. The range {200, 0} is brought into bounds and order as 1-127, which covers both old
  // layers and removes them.
  for (const Case& c : cases) {
    const Manifest out = effective(one_pad(c.layers), {c.assign});
    // An assignment to a note that already has a pad must change that pad and not add a second
    // one; the assert also guards the indexing below.
    ASSERT_EQ(out.pads.size(), 1u) << c.what;
    EXPECT_EQ(out.pads[0].layers, c.expected) << c.what;
    EXPECT_EQ(out.pads[0].name, c.name) << c.what;
  }
}

// New pads are inserted in note order and not appended: 50 and 51 land between the existing 38 and
// 60, giving 38, 50, 51, 60.
TEST(TonnellKitLoad, AssignmentToANewNoteMakesAPercussionPad) {
  Manifest m = one_pad({LayerDef{{1, 127}, {rr_of("f.wav")}}});
  m.pads.push_back(PadDef{60, "High", "", {}, {LayerDef{{1, 127}, {rr_of("x.wav")}}}, {}});
  const Manifest input = m;
  Assign a = assign(50, "samples/Snare Top.wav");
  a.mic = "OH";
  // A name that starts with its only dot has no extension to strip, so the pad is called ".hidden"
  // and not left nameless.
  Assign b = assign(51, "/x/.hidden");
  b.mic = "nope";
  // MIDI notes end at 127, so this assignment is dropped without a pad; that is why four pads are
  // expected and not five.
  const Assign c = assign(200, "/x/dropped.wav");
  const Manifest out = effective(m, {a, b, c});
  EXPECT_EQ(m, input) << "the input is not changed";
  ASSERT_EQ(out.pads.size(), 4u);
  EXPECT_EQ(out.pads[1].note, 50);
  EXPECT_EQ(out.pads[1].name, "Snare Top");
  EXPECT_EQ(out.pads[1].group, "perc");
  EXPECT_EQ(out.pads[1].layers[0].rr[0].files.begin()->first, "OH");
  EXPECT_EQ(out.pads[2].name, ".hidden");
  EXPECT_EQ(out.pads[2].layers[0].rr[0].files.begin()->first, "close") << "an unknown mic falls back to the first";
  EXPECT_EQ(out.pads[3].note, 60);
}

TEST(TonnellKitLoad, LayerForAVelocity) {
  Pad pad;
  // A pad without layers also answers 0, so the result alone does not prove that a layer exists to
  // index.
  EXPECT_EQ(pad.layer_for(100), 0u);
  pad.layers = {Layer{{20, 60}, {}}, Layer{{80, 127}, {}}};
  // Velocities outside the layers still find one: 10 lies below the first and takes it, while 70,
  // ten away from both 60 and 80, goes to the upper layer.
  const std::pair<uint8_t, size_t> cases[] = {{10, 0}, {20, 0}, {60, 0}, {70, 1}, {80, 1}, {127, 1}};
  for (const auto& [vel, layer] : cases) EXPECT_EQ(pad.layer_for(vel), layer) << int(vel);
}

// ---------------------------------------------------------------------------------------------
// load

TEST(TonnellKitLoad, RatesMutedAndMissingFiles) {
  test::KitFolder folder("rates");
  // Both close samples last 0.1 s, 9600 frames at 96 kHz and 4410 at 44.1 kHz, so their lengths
  // and overviews can be compared across rates.
  folder.wav("k96.wav", 9600, 96000.0);
  folder.wav("s44.wav", 4410, 44100.0, 2);
  folder.wav("oh.wav", 480, 48000.0, 2);
  folder.manifest(R"({"mics": ["close", "OH"], "level_db": 6, "pads": [
    {"note": 36, "name": "Kick", "layers": [{"vel": [1, 127], "rr": [{"files": {"close": "k96.wav", "OH": "oh.wav"}, "gain_db": -6}]}]},
    {"note": 38, "name": "Snare", "layers": [{"vel": [1, 127], "rr": [{"files": {"close": "s44.wav"}},
                                                                     {"files": {"OH": "oh.wav"}},
                                                                     {"files": {"close": "gone.wav"}}]}]},
    {"note": 40, "name": "Lost", "layers": [{"vel": [1, 127], "rr": [{"files": {"close": "gone.wav"}}]}]}]})");
  // The mic is muted as "oh" though the manifest spells it "OH": muting ignores case.
  const Kit kit = load_folder(folder, {"oh"});
  ASSERT_EQ(kit.pads.size(), 2u) << joined(kit.errors);
  const Rr& kick = kit.pads[0].layers[0].rrs[0];
  // The index into pcms follows the manifest's mic order, 0 for "close" and 1 for "OH"; a mic with
  // nothing decoded holds a null pointer that must be tested before use.
  ASSERT_TRUE(kick.pcms[0]);
  EXPECT_EQ(kick.pcms[0]->rate, 48000.0f) << "96 kHz is stored at the requested 48 kHz";
  // 9600 frames halve to 4800; the tolerance of one frame leaves the resampler room for rounding
  // at the end.
  EXPECT_NEAR(double(kick.pcms[0]->frames), 4800.0, 1.0);
  EXPECT_FALSE(kick.pcms[1]) << "a muted mic's file is not decoded";
  EXPECT_NEAR(kick.gain, 1.0f, 0.01f) << "kit +6 dB with the round robin's -6 dB";
  EXPECT_NEAR(kick.seconds, 0.1, 1e-4);
  // One point per millisecond: 0.1 s gives 100.
  EXPECT_EQ(kick.overview.size(), 100u);

  const Layer& snare = kit.pads[1].layers[0];
  ASSERT_EQ(snare.rrs.size(), 2u) << "the muted-only round robin stays, silent; the missing one goes";
  EXPECT_EQ(snare.rrs[0].pcms[0]->rate, 44100.0f) << "44.1 kHz is kept as it is";
  EXPECT_EQ(snare.rrs[0].pcms[0]->chans, 2u);
  EXPECT_EQ(snare.rrs[1].seconds, 0.0);
  EXPECT_EQ(snare.rrs[1].overview.size(), MIN_OVERVIEW);
  EXPECT_EQ(snare.rrs[0].overview.size(), 100u) << "a 100 ms sample at 44.1 kHz has 100 points";

  // note_map holds indexes into pads, not notes, and a note without a playable pad holds NO_PAD.
  EXPECT_EQ(kit.note_map[36], 0);
  EXPECT_EQ(kit.note_map[38], 1);
  EXPECT_EQ(kit.note_map[40], NO_PAD) << "a pad that lost every layer plays nothing";
  // gone.wav is named by the snare's third round robin and by the "Lost" pad, hence two lines for
  // one file.
  EXPECT_EQ(kit.errors.size(), 2u) << "one line per use of the missing file";
  EXPECT_TRUE(has_error(kit, "gone.wav", "cannot open")) << joined(kit.errors);
  EXPECT_EQ(kit.mic_hashes, (std::vector<uint64_t>{name_hash("close"), name_hash("oh")}));
  // The kit's size is the memory of its decoded samples plus 8 bytes for each overview point, a
  // pair of floats. The muted oh.wav adds no sample memory, but the silent round robin's overview
  // still counts.
  uint64_t expected = 0;
  for (const Pcm* p : {kick.pcms[0].get(), snare.rrs[0].pcms[0].get()}) expected += p->memory();
  for (const Pad& p : kit.pads)
    for (const Layer& l : p.layers)
      for (const Rr& r : l.rrs) expected += 8 * r.overview.size();
  EXPECT_EQ(kit.bytes, expected);
}

TEST(TonnellKitLoad, OverviewMatchesNumpyAndSpansItsLimits) {
  test::KitFolder folder("overview");
  fs::copy_file(fs::path(PLENVOR_TEST_DATA) / "kit_tone24.wav", folder.path() / "tone.wav");
  // At a point per millisecond this would give 5 points; the lower limit raises it to 16.
  folder.wav("short.wav", 240);             // 5 ms
  // This would give 3000 points; the upper limit holds it at 1024.
  folder.wav("long.wav", 144000, 48000.0);  // 3 s
  folder.manifest(R"({"pads": [
    {"note": 1, "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "tone.wav"}}]}]},
    {"note": 2, "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "short.wav"}}]}]},
    {"note": 3, "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "long.wav"}}]}]}]})");
  const Kit kit = load_folder(folder);
  ASSERT_EQ(kit.pads.size(), 3u) << joined(kit.errors);
  const auto expected = test::golden_rows("kit_overview.csv");
  const Rr& tone = kit.pads[0].layers[0].rrs[0];
  ASSERT_EQ(tone.overview.size(), expected.size());
  float peak = 0.0f;
  // Column 0 holds the minimum and column 1 the maximum of each point. The peak is the largest
  // magnitude of either sign, so minima are negated, and it is built from the reference rows to
  // stay independent of the kit's own overview.
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(tone.overview[i].first, expected[i][0], 1e-6) << i;
    EXPECT_NEAR(tone.overview[i].second, expected[i][1], 1e-6) << i;
    peak = std::max<float>({peak, float(expected[i][1]), float(-expected[i][0])});
  }
  EXPECT_NEAR(tone.peak, peak, 1e-6);
  EXPECT_EQ(kit.pads[1].layers[0].rrs[0].overview.size(), 16u);
  EXPECT_EQ(kit.pads[2].layers[0].rrs[0].overview.size(), 1024u);
}

TEST(TonnellKitLoad, KitsSharingFilesDecodeThemOnce) {
  test::KitFolder folder("shared");
  folder.wav("a.wav", 4800);
  folder.wav("b.wav", 4800, 48000.0, 2);
  folder.manifest(R"({"pads": [{"note": 36, "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "a.wav"}}, {"files": {"main": "./b.wav"}}]}]},
                              {"note": 38, "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "b.wav"}}]}]}]})");
  const Kit first = load_folder(folder);
  // Sample identity is compared by address, which means something only while `first` is alive: it
  // keeps its samples held through the later loads, so no address can be reused.
  const Pcm* b = first.pads[0].layers[0].rrs[1].pcms[0].get();
  EXPECT_EQ(first.pads[1].layers[0].rrs[0].pcms[0].get(), b) << "two names of one file: one decode";
  // A second kit of the same folder with an assignment of a file the first holds decodes nothing.
  const Kit second = load_folder(folder, {}, {assign(40, "a.wav")});
  // The assigned note 40 sorts behind 36 and 38, so its pad is at index 2.
  EXPECT_EQ(second.pads[2].layers[0].rrs[0].pcms[0].get(), first.pads[0].layers[0].rrs[0].pcms[0].get());
  EXPECT_EQ(second.pads[1].layers[0].rrs[0].pcms[0].get(), b);
  // At another rate it is another sample.
  const Kit third = load_folder(folder, {}, {}, 44100.0);
  EXPECT_NE(third.pads[1].layers[0].rrs[0].pcms[0].get(), b);
}

TEST(TonnellKitLoad, NamesStayInsideTheKitFolder) {
  test::KitFolder folder("inside");
  folder.wav("ok.wav", 480);
  // This folder is a sibling of the kit folder, which is what lets "../elsewhere/secret.wav" reach
  // it.
  fs::create_directories(folder.outside("elsewhere"));
  {
    test::KitFolder probe("x");  // writes a WAV outside the kit folder through a helper folder
  }
  const fs::path secret = folder.outside("elsewhere") / "secret.wav";
  fs::copy_file(folder.path() / "ok.wav", secret);
  fs::create_symlink(secret, folder.path() / "link.wav");
  // Here the file name itself is no link, but a directory on the way to it is, so checking only
  // the last path component would let it through.
  fs::create_directory_symlink(folder.outside("elsewhere"), folder.path() / "linked");
  fs::create_directory(folder.path() / "sub");
  fs::create_symlink("../ok.wav", folder.path() / "sub" / "up.wav");  // a link that stays inside
  // Opening a FIFO for reading normally blocks until a writer appears, so the loader has to turn
  // it down without hanging on it.
  ASSERT_EQ(::mkfifo((folder.path() / "fifo.wav").c_str(), 0600), 0);
  // A regular file inside the folder, so it passes the path checks and has to fail at decoding.
  std::ofstream(folder.path() / "text.wav") << "not audio at all";
  // Order matters: the first four names lead out of the folder and are picked by index below, and
  // the last two are the ones that play.
  const std::string names[] = {secret.string(), "../elsewhere/secret.wav", "link.wav", "linked/secret.wav",
                               "fifo.wav", "text.wav", "sub/up.wav", "ok.wav"};
  std::string rrs;
  for (const std::string& n : names) rrs += std::string(rrs.empty() ? "" : ",") + R"({"files": {"main": ")" + n + R"("}})";
  folder.manifest(R"({"pads": [{"note": 36, "layers": [{"vel": [1, 127], "rr": [)" + rrs + "]}]}]}");
  const Kit kit = load_folder(folder);
  ASSERT_EQ(kit.pads.size(), 1u);
  // Called directly, load drops the refused names one by one and keeps the rest of the kit,
  // whereas a request through the cache fails the whole kit for a name that leads outside.
  EXPECT_EQ(kit.pads[0].layers[0].rrs.size(), 2u) << "only the two names inside the folder play:\n" << joined(kit.errors);
  for (const std::string& n : {names[0], names[1], names[2], names[3]})
    EXPECT_TRUE(has_error(kit, n, "not a file inside the kit folder")) << n << "\n" << joined(kit.errors);
  EXPECT_TRUE(has_error(kit, "fifo.wav", "not a regular file")) << joined(kit.errors);
  // The empty part accepts any reason, so the test does not depend on the decoder's wording.
  EXPECT_TRUE(has_error(kit, "text.wav", "")) << joined(kit.errors);

  // The user's own assignment may name an absolute file.
  const Kit assigned = load_folder(folder, {}, {assign(50, secret.string())});
  ASSERT_EQ(assigned.note_map[50], 1);
  EXPECT_TRUE(assigned.pads[1].layers[0].rrs[0].pcms[0]);
}

// A WAV header of 8-bit mono at 48 kHz claiming `bytes` of data, extended (sparsely) to that size.
void long_wav(const fs::path& path, uint32_t bytes) {
  // Appends the low `n` bytes of `v`, least significant first, as WAV requires: 48000 (0xBB80) in
  // four bytes becomes 80 BB 00 00.
  auto le = [](std::string& s, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
  };
  std::string h = "RIFF";
  // The RIFF size counts everything after itself: 4 bytes of "WAVE", 24 of the fmt chunk and 8 of
  // the data chunk's header make 36, plus the data. `bytes` must leave room for that 36 or the
  // 32-bit sum wraps.
  le(h, 36 + bytes, 4);
  h += "WAVEfmt ";
  le(h, 16, 4);
  // The fmt fields in order: PCM, one channel, sample rate, bytes per second, bytes per frame,
  // bits per sample. At one byte per frame the byte count is also the frame count.
  le(h, 1, 2);
  le(h, 1, 2);
  le(h, 48000, 4);
  le(h, 48000, 4);
  le(h, 1, 2);
  le(h, 8, 2);
  h += "data";
  le(h, bytes, 4);
  // The temporary stream closes at the end of this statement, so the header is on disk before the
  // file is extended.
  std::ofstream(path, std::ios::binary) << h;
  fs::resize_file(path, h.size() + bytes);
}

TEST(TonnellKitLoad, OverlongSamplesAreRefusedByTheirLimit) {
  test::KitFolder folder("long");
  // 4 x 3600 x 48000 is 691,200,000 frames and as many bytes, which still fits the 32-bit size
  // fields.
  long_wav(folder.path() / "hours.wav", 4u * 3600u * 48000u);  // four hours claimed and present
  folder.wav("ok.wav", 480);
  folder.manifest(R"({"pads": [{"note": 36, "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "hours.wav"}}, {"files": {"main": "ok.wav"}}]}]}]})");
  const Kit kit = load_folder(folder);
  ASSERT_EQ(kit.pads.size(), 1u);
  EXPECT_EQ(kit.pads[0].layers[0].rrs.size(), 1u);
  EXPECT_TRUE(has_error(kit, "hours.wav", std::to_string(MAX_SAMPLE_FRAMES))) << joined(kit.errors);
}

// ---------------------------------------------------------------------------------------------
// Hashes against Python's SipHash-1-3

TEST(TonnellKitLoad, HashesEqualPythonsSipHash) {
  std::ifstream in(std::string(PLENVOR_TEST_DATA) + "/kit_hashes.txt");
  size_t names = 0, keys = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    // Lines read kind|input|hash in hex. Splitting at the first and the last bar lets the input
    // itself contain bars.
    const size_t a = line.find('|'), b = line.rfind('|');
    const std::string kind = line.substr(0, a), input = line.substr(a + 1, b - a - 1);
    const uint64_t expected = std::stoull(line.substr(b + 1), nullptr, 16);
    if (kind == "name") {
      EXPECT_EQ(name_hash(input), expected) << input;
      ++names;
      continue;
    }
    auto doc = json::parse_document(input);
    ASSERT_TRUE(doc);
    const json::Value& v = doc->root;
    LoadSpec spec;
    spec.dir = v["dir"].get<std::string>();
    spec.rate = v["rate"].get<double>();
    for (const auto& m : v["muted"]) spec.muted_mics.push_back(m.get<std::string>());
    const json::Node node = doc->node();
    auto assigns = read_assigns(*node.find("assigns"));
    ASSERT_TRUE(assigns);
    spec.assigns = *assigns;
    EXPECT_EQ(spec.key(), expected) << input;
    ++keys;
  }
  // If the data file were absent or cut short, the loop would simply check less and pass; the
  // counts turn that into a failure.
  EXPECT_EQ(names, 5u);
  EXPECT_EQ(keys, 4u);
}

TEST(TonnellKitLoad, KeyFollowsWhatChangesTheKit) {
  test::KitFolder folder("keys");
  folder.manifest("{}", 1'700'000'000);
  LoadSpec spec{folder.path(), {}, {"OH"}, 48000.0};
  const uint64_t first = spec.key();
  EXPECT_NE(first, 0u);
  // The manifest is empty and has no "room" mic, so the key follows the mutes as requested,
  // whether or not the kit has such mics.
  spec.muted_mics = {"room", "oh"};
  EXPECT_NE(spec.key(), first);
  spec.muted_mics = {"oh"};
  EXPECT_EQ(spec.key(), first) << "unmuting gives back the first key; case does not matter";
  // A fraction of a hertz does not make another kit: 48000.3 shares the key of 48000.
  spec.rate = 48000.3;
  EXPECT_EQ(spec.key(), first);
  spec.rate = 44100.0;
  EXPECT_NE(spec.key(), first);
  // The rate goes back first, so that the modification time, one second later over the same
  // contents, is all that differs from the first key.
  spec.rate = 48000.0;
  folder.manifest("{}", 1'700'000'001);
  EXPECT_NE(spec.key(), first) << "a new modification time of kit.json";
}

}  // namespace
}  // namespace plenvor::dsp::tonnell::kit
