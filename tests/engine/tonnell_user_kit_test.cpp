// User kits saved from a drum-kit state, checked with the public FLAC tools: every file passes
// `flac -t`, metaflac reports the stream's parameters, and `flac -d` read by Python's wave module
// gives the expected 24-bit values; a 48 kHz FLAC source is copied byte for byte (`cmp`).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include "assets/wav_writer.h"
#include "dsp/tonnell/kit/manifest.h"
#include "dsp/tonnell/library/flac.h"
#include "dsp/tonnell/library/installed.h"
#include "dsp/tonnell/library/user_kit.h"
#include "dsp/tonnell/state/state.h"
#include "support/file_bytes.h"
#include "support/process.h"
#include "support/tonnell_commands.h"

namespace {

namespace fs = std::filesystem;
namespace lib = plenvor::dsp::tonnell::library;
namespace kit = plenvor::dsp::tonnell::kit;
using State = plenvor::dsp::tonnell::state::State;
using plenvor::test::run;

// A sample of `frames` frames, silent up to `onset`, where the values `head` begin, then a decay.
std::vector<float> hit(size_t frames, size_t onset, std::vector<float> head = {0.8f}) {
  // The head is cut off if it would run past the last frame. The tail starts right after it: at i
  // = onset + 500 its size is 0.6 * e^-1, about 0.22. Its sign follows the absolute index, three
  // frames up and four down, so the same onset and head give the same samples every time.
  std::vector<float> x(frames, 0.0f);
  for (size_t i = 0; i < head.size() && onset + i < frames; ++i) x[onset + i] = head[i];
  for (size_t i = onset + head.size(); i < frames; ++i) x[i] = 0.6f * std::exp(-0.002f * float(i - onset)) * ((i % 7) < 3 ? 1.0f : -1.0f);
  return x;
}

// ASSERT_TRUE only compiles in a function returning void, and a failure returns from this helper
// alone: the calling test is marked failed but runs on. The parent folder is made first, so a test
// can write straight into a kit folder that does not exist yet.
void wav(const fs::path& path, const std::vector<std::vector<float>>& channels, double rate = 48000.0,
         uint16_t bits = 32) {
  fs::create_directories(path.parent_path());
  ASSERT_TRUE(plenvor::assets::write_wav(path.string(), channels, bits, rate));
}

// metaflac's report of the stream: bits, rate, min and max block size, total samples, channels.
std::string stream_info(const fs::path& flac) {
  // With a single file metaflac prints bare values, one per line, in the order of these options.
  // info() builds its text in the same order, so the two must change together.
  return run("metaflac --show-bps --show-sample-rate --show-min-blocksize --show-max-blocksize --show-total-samples "
             "--show-channels '" + flac.string() + "'").out;
}

// The block size goes in twice, as min and max, because the streams checked here use one fixed
// block size.
std::string info(int bits, int rate, int block, size_t frames, int channels) {
  std::ostringstream o;
  o << bits << "\n" << rate << "\n" << block << "\n" << block << "\n" << frames << "\n" << channels << "\n";
  return o.str();
}

// The first `count` interleaved 24-bit values of a FLAC file through `flac -d` and Python's wave.
std::vector<long> decoded_values(const fs::path& flac, const fs::path& scratch, size_t count) {
  // The decoded file takes the FLAC's stem, so two sources with the same stem share one scratch
  // file and -f lets the later one overwrite it.
  const fs::path out = scratch / (flac.stem().string() + ".decoded.wav");
  // flac would otherwise give 24-bit audio the extensible WAVE header, which older versions of
  // Python's wave module refuse to open.
  EXPECT_EQ(run("flac -s -d -f --force-legacy-wave-format -o '" + out.string() + "' '" + flac.string() + "'").status, 0);
  // The count is in values, not frames: a stereo file gives two per frame. The script asserts
  // three bytes per value and prints fewer than asked if the file is shorter. If it fails, nothing
  // is printed and the caller gets an empty list, which then fails the comparison.
  const auto r = run("python3 -c 'import wave,sys\nw=wave.open(sys.argv[1])\nassert w.getsampwidth()==3\n"
                     "d=w.readframes(w.getnframes())\nn=min(len(d)//3,int(sys.argv[2]))\n"
                     "print(*[int.from_bytes(d[3*i:3*i+3],\"little\",signed=True) for i in range(n)])' '" +
                     out.string() + "' " + std::to_string(count));
  std::vector<long> values;
  std::istringstream in(r.out);
  for (long v; in >> v;) values.push_back(v);
  return values;
}

TEST(TonnellUserKit, FlacWriterValuesAndStreamParameters) {
  plenvor::test::KitsRoot root;
  const fs::path f = root.outside("values.flac");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<float> left = {1.0f, -1.0f, 0.5f, 2.0f, -3.0f, nan, -0.5f, 1e-9f};
  // The eight special values stay in front and 9992 frames of 0.25 follow.
  left.resize(10000, 0.25f);
  std::vector<float> right(10000, -0.25f);
  ASSERT_TRUE(lib::write_flac24(f, {left, right, right}, 48000));  // a third channel is not written
  EXPECT_EQ(run("flac -s -t '" + f.string() + "'").status, 0);
  // 10000 frames make blocks of 4096, 4096 and 1808. The short last block does not count towards
  // the minimum in a FLAC header, so both sizes read 4096.
  EXPECT_EQ(stream_info(f), info(24, 48000, 4096, 10000, 2));
  const std::vector<long> got = decoded_values(f, root.outside(""), 18);
  // Nine stereo frames, left first. Full scale is 2^23 = 8388608, so 0.5 gives 4194304 and 0.25
  // gives 2097152. 1.0 and 2.0 are limited to 8388607, -3.0 to -8388608, NaN becomes 0, and 1e-9
  // rounds to 0. The right channel is -2097152 throughout.
  const std::vector<long> want = {8388607, -2097152, -8388608, -2097152, 4194304, -2097152, 8388607, -2097152,
                                  -8388608, -2097152, 0, -2097152, -4194304, -2097152, 0, -2097152, 2097152, -2097152};
  EXPECT_EQ(got, want);
  // Mono, and no channels at all.
  ASSERT_TRUE(lib::write_flac24(root.outside("mono.flac"), {left}, 48000));
  EXPECT_EQ(stream_info(root.outside("mono.flac")), info(24, 48000, 4096, 10000, 1));
  ASSERT_TRUE(lib::write_flac24(root.outside("none.flac"), {}, 48000));
  EXPECT_EQ(run("flac -s -t '" + root.outside("none.flac").string() + "'").status, 0);
  // A path that cannot be opened.
  auto refused = lib::write_flac24("/proc/no/such.flac", {left}, 48000);
  ASSERT_FALSE(refused);
}

// A kits folder with the kit "src": pads with every kind of source, and a state playing it.
struct Source {
  // Must be declared before dir, whose initializer calls root.path(): members are initialized in
  // declaration order.
  plenvor::test::KitsRoot root;
  fs::path dir = root.path() / "src";
  State state;

  Source() {
    // The two channels have different heads, so a test can tell left from right. Three places in
    // kit.json name this file (the kick, the third round robin of the snare's upper layer and the
    // hat's room mic), which is what the tests of shared files rely on.
    wav(dir / "lead.wav", {hit(4000, 1000, {1.0f, -1.0f, 0.5f}), hit(4000, 1000)});  // onset at 1000
    wav(dir / "early.wav", {hit(3000, 30)});
    wav(dir / "silent.wav", {std::vector<float>(2000, 0.001f)});
    // 4410 frames at 44.1 kHz last 0.1 s, which is 4800 frames at 48 kHz.
    wav(dir / "slow.wav", {hit(4410, 0)}, 44100.0);
    wav(dir / "six.wav", std::vector<std::vector<float>>(6, hit(2000, 0)));
    wav(dir / "close.wav", {hit(3000, 1000)});
    wav(dir / "far.wav", {hit(3000, 500)});
    wav(dir / "copied.wav", {hit(3000, 900)}, 48000.0, 24);
    // An ASSERT cannot be used in a constructor, so a failed encode is recorded here and the test
    // goes on.
    EXPECT_EQ(run("flac -s -f -o '" + (dir / "copied.flac").string() + "' '" + (dir / "copied.wav").string() + "' 2>/dev/null").status, 0);
    plenvor::test::write_bytes(dir / "LICENSE.txt", "free to use\n");
    plenvor::test::write_bytes(dir / "kit.json", R"({"id": "src", "name": "Source Kit", "category": "acoustic",
      "about": "Dry", "license": "CC0", "credit": "us", "tags": ["t"], "mics": ["main", "room"], "level_db": -1.5,
      "mix": {"main": {"level_db": -2}},
      "pads": [
        {"note": 36, "name": "Kick!", "choke": 1, "settings": {"decay_ms": 300, "vol": 2},
         "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "lead.wav"}, "gain_db": -1.5}]}]},
        {"note": 38, "name": "Snare", "group": "snares",
         "layers": [{"vel": [1, 60], "rr": [{"files": {"main": "silent.wav"}}]},
                    {"vel": [61, 127], "rr": [{"files": {"main": "slow.wav"}}, {"files": {"main": "six.wav"}},
                      {"files": {"main": "lead.wav"}}, {"files": {"main": "close.wav", "room": "far.wav"}}]}]},
        {"note": 42, "name": "Hat", "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "copied.flac", "room": "lead.wav"}}]}]},
        {"note": 46, "name": "Open Hat", "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "early.wav"}}]}]}],
      "mixes": [{"name": "Near", "about": "", "bus": {"glue": 0.2}}]})");
    state.kit = dir.string();
    state.kit_id = "src";
    // kit.json gives this pad "vol": 2, which the saved manifest holds as level_db. The user's -4
    // must therefore replace the 2, while decay_ms 300 stays.
    state.pads[36]["level_db"] = -4;
    // The kit's own mix has no entry for "room", so this override has to add one beside the "main"
    // entry.
    state.mics["room"]["mute"] = 1;
  }
};

// The hidden entries of the kits root's "user" folder: work folders a save left behind.
std::vector<std::string> leftovers(const fs::path& root) {
  std::vector<std::string> out;
  std::error_code ec;
  // The error_code forms keep a missing "user" folder, or a plain file of that name, from
  // throwing: the loop just ends and the list is empty.
  for (fs::directory_iterator it(root / "user", ec); !ec && it != fs::directory_iterator(); it.increment(ec))
    if (it->path().filename().string().starts_with(".")) out.push_back(it->path().filename().string());
  return out;
}

// Every sample file a saved kit's kit.json names, that is not in its folder.
std::vector<std::string> missing_samples(const fs::path& kit_dir) {
  std::vector<std::string> out;
  // An unreadable manifest also returns an empty list, so the EXPECT below is what makes the test
  // fail in that case. It cannot be an ASSERT, as the function returns a value.
  const auto m = kit::Manifest::read(kit_dir);
  EXPECT_TRUE(m) << kit_dir;
  if (!m) return out;
  for (const auto& pad : m->pads)
    for (const auto& layer : pad.layers)
      for (const auto& rr : layer.rr)
        for (const auto& [mic, file] : rr.files)
          if (!fs::is_regular_file(kit_dir / file)) out.push_back(file);
  return out;
}

TEST(TonnellUserKit, SavedKitFilesManifestAndSettings) {
  Source src;
  // The name is trimmed for the manifest and made into the slug "my-kit" for the folder and id.
  // The category "Rock" is stored in lower case.
  auto saved = lib::save_user_kit(src.root.path(), src.state, "  My Kit ", std::string("Rock"));
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(*saved, src.root.path() / "user" / "my-kit");
  auto m = kit::Manifest::read(*saved);
  ASSERT_TRUE(m) << m.error().message;
  EXPECT_EQ(m->id, "my-kit");
  EXPECT_EQ(m->name, "My Kit");
  EXPECT_EQ(m->category, "rock");
  EXPECT_EQ(m->about, "Made from Source Kit. Dry");
  EXPECT_EQ(m->license, "CC0");
  EXPECT_EQ(m->level_db, -1.5f);
  EXPECT_EQ(m->mics, (std::vector<std::string>{"main", "room"}));
  ASSERT_EQ(m->mixes.size(), 1u);
  // The pad keeps its own settings (by their field names) with the user's overrides over them;
  // the kit's mic mix takes the user's per-mic overrides.
  EXPECT_EQ(m->pads[0].settings, (kit::Values{{"decay_ms", 300}, {"level_db", -4}}));
  EXPECT_EQ(m->pads[0].choke, 1);
  EXPECT_EQ(m->pads[0].layers[0].rr[0].gain_db, -1.5f);
  EXPECT_TRUE(m->pads[1].settings.empty());
  EXPECT_EQ(m->mix, (std::map<std::string, kit::Values>{{"main", {{"level_db", -2}}}, {"room", {{"mute", 1}}}}));
  EXPECT_EQ(plenvor::test::read_bytes(*saved / "LICENSE.txt"), "free to use\n");

  const auto& snare = m->pads[1].layers[1].rr;
  // Sample names are built as note, pad slug, layer number from 1, round-robin letter from a, and
  // mic slug. "Kick!" becomes "kick", and the snare's second layer with its fourth round robin
  // becomes "v2-d".
  EXPECT_EQ(m->pads[0].layers[0].rr[0].files.at("main"), "samples/36-kick-v1-a-main.flac");
  EXPECT_EQ(snare[3].files.at("main"), "samples/38-snare-v2-d-main.flac");
  // One source, one file: the kick's main and the snare's third round robin share it.
  EXPECT_EQ(snare[2].files.at("main"), "samples/36-kick-v1-a-main.flac");

  size_t files = 0;
  for (const auto& e : fs::directory_iterator(*saved / "samples")) {
    ++files;
    EXPECT_EQ(run("flac -s -t '" + e.path().string() + "'").status, 0) << e.path();
    // Frame and channel counts differ between the files, so the text is cut before them: 17
    // characters hold bits, rate, min block size and the first three digits of the max.
    EXPECT_EQ(stream_info(e.path()).substr(0, 17), "24\n48000\n4096\n409") << e.path();
  }
  // Seven sources used once each (silent, slow, six, close, far, copied, early), plus lead.wav
  // twice: trimmed for the kick and the snare, and whole for the hat's room mic.
  EXPECT_EQ(files, 9u);
  EXPECT_EQ(run("cmp '" + (src.dir / "copied.flac").string() + "' '" + (*saved / m->pads[2].layers[0].rr[0].files.at("main")).string() + "'").status, 0);
  EXPECT_TRUE(leftovers(src.root.path()).empty());
}

TEST(TonnellUserKit, LeadInTrimAndAlignment) {
  Source src;
  auto saved = lib::save_user_kit(src.root.path(), src.state, "trim", std::nullopt);
  ASSERT_TRUE(saved) << saved.error().message;
  const fs::path s = *saved / "samples";
  const fs::path scratch = src.root.outside("");
  // n stays 0 when metaflac prints no number, so a missing file shows up as a wrong frame count.
  auto frames = [&](const std::string& name) {
    std::istringstream in(run("metaflac --show-total-samples '" + (s / name).string() + "'").out);
    size_t n = 0;
    in >> n;
    return n;
  };
  // Onset at 1000: 952 frames go, 48 of lead-in stay; 1.0, -1.0 and 0.5 become the 24-bit extremes and half.
  EXPECT_EQ(frames("36-kick-v1-a-main.flac"), 4000u - 952u);
  // 51 stereo frames: the 48 of lead-in and the three head values. Even indexes are the left
  // channel, so the head sits at 96, 98 and 100.
  const std::vector<long> v = decoded_values(s / "36-kick-v1-a-main.flac", scratch, 2 * 51);
  ASSERT_EQ(v.size(), 102u);
  for (size_t i = 0; i < 48; ++i) EXPECT_EQ(v[2 * i], 0) << i;
  EXPECT_EQ((std::vector<long>{v[96], v[98], v[100]}), (std::vector<long>{8388607, -8388608, 4194304}));
  // An onset at 30 is already inside the 48 frames of lead-in, so there is nothing to cut.
  EXPECT_EQ(frames("46-open-hat-v1-a-main.flac"), 3000u);                     // onset at 30: all kept
  EXPECT_EQ(frames("38-snare-v1-a-main.flac"), 2000u);                         // silent: all kept
  // 4410 * 48000 / 44100 = 4800, and with the onset at 0 no frame is trimmed.
  EXPECT_EQ(frames("38-snare-v2-a-main.flac"), 4800u);                         // 44.1 kHz, resampled
  EXPECT_EQ(stream_info(s / "38-snare-v2-b-main.flac"), info(24, 48000, 4096, 2000, 2));  // six channels: two
  // Two mics of one round robin (onsets 1000 and 500) lose the same 452 frames.
  EXPECT_EQ(frames("38-snare-v2-d-main.flac"), 3000u - 452u);
  // The earliest onset decides: 500 - 48 = 452. The close mic then starts at 548 and the far one
  // at 48, so they stay 500 frames apart. Trimming each by its own onset would lose that delay.
  EXPECT_EQ(frames("38-snare-v2-d-room.flac"), 3000u - 452u);
  // The hat's main is copied as it is, so its room file (the kick's source) is not cut either: the
  // same source stored a second time, whole.
  EXPECT_EQ(frames("42-hat-v1-a-room.flac"), 4000u);
}

// Names can collide in two ways here: the round-robin letters run out after z, and different mic
// names give the same slug. A later file gets a number at the end instead of overwriting the
// earlier one.
TEST(TonnellUserKit, SampleFileNamesNeverCollide) {
  plenvor::test::KitsRoot root;
  const fs::path dir = root.path() / "many";
  std::string rrs;
  // 27 is one more than the alphabet: index 25 is z, and index 26 starts again at a, where the
  // name is already taken.
  for (int i = 0; i < 27; ++i) {
    wav(dir / ("r" + std::to_string(i) + ".wav"), {hit(600, 0)});
    rrs += std::string(i ? "," : "") + R"({"files": {"Room L": "r)" + std::to_string(i) + R"(.wav"}})";
  }
  for (const char* m : {"m1", "m2", "m3", "m4"}) wav(dir / (std::string(m) + ".wav"), {hit(600, 0)});
  plenvor::test::write_bytes(dir / "kit.json", R"({"id": "many", "name": "Many", "mics": ["Room L", "room-l", "!!!", "???"],
    "pads": [{"note": 40, "name": "Rim", "layers": [{"vel": [1, 127], "rr": [)" + rrs + R"(]}]},
             {"note": 41, "name": "%%%", "layers": [{"vel": [1, 127], "rr": [{"files": {"Room L": "m1.wav", "room-l": "m2.wav",
                                                                       "!!!": "m3.wav", "???": "m4.wav"}}]}]}]})");
  State s;
  s.kit = dir.string();
  auto saved = lib::save_user_kit(root.path(), s, "many", std::nullopt);
  ASSERT_TRUE(saved) << saved.error().message;
  auto m = kit::Manifest::read(*saved);
  ASSERT_TRUE(m) << m.error().message;
  const auto& rr = m->pads[0].layers[0].rr;
  ASSERT_EQ(rr.size(), 27u);
  EXPECT_EQ(rr[0].files.at("Room L"), "samples/40-rim-v1-a-room-l.flac");
  EXPECT_EQ(rr[25].files.at("Room L"), "samples/40-rim-v1-z-room-l.flac");
  EXPECT_EQ(rr[26].files.at("Room L"), "samples/40-rim-v1-a-room-l-2.flac");
  const auto& mics = m->pads[1].layers[0].rr[0].files;
  EXPECT_EQ(mics.at("!!!"), "samples/41-pad-v1-a-mic.flac");
  EXPECT_EQ(mics.at("???"), "samples/41-pad-v1-a-mic-2.flac");
  EXPECT_EQ(mics.at("Room L"), "samples/41-pad-v1-a-room-l.flac");
  EXPECT_EQ(mics.at("room-l"), "samples/41-pad-v1-a-room-l-2.flac");
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(*saved / "samples")) ++files;
  // 27 round robins and 4 mics. All the sources hold the same audio, so this also shows that a
  // file is shared when the source file is the same, not when the contents match.
  EXPECT_EQ(files, 31u);
}

TEST(TonnellUserKit, NamesAndReplacingAnEarlierKit) {
  Source src;
  // Trimming leaves "!!!", which has no character a slug could use, so the save is refused rather
  // than given a fallback name.
  auto refused = lib::save_user_kit(src.root.path(), src.state, " !!! ", std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "give the kit a name");
  refused = lib::save_user_kit(src.root.path(), State{}, "x", std::nullopt);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "this Tonnell has no kit to save");

  // Only the folder name is limited to MAX_SLUG characters; the manifest keeps the full name.
  const std::string long_name(100000, 'q');
  auto saved = lib::save_user_kit(src.root.path(), src.state, long_name, std::nullopt);
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(saved->filename().string(), std::string(lib::MAX_SLUG, 'q'));
  EXPECT_EQ(kit::Manifest::read(*saved)->name, long_name);

  for (const auto& e : fs::directory_iterator(src.root.path() / "user"))
    EXPECT_NE(e.path().filename().string()[0], '.') << e.path();
}

TEST(TonnellUserKit, NamesSharingASlugEachGetAKitAndTheSameNameReplacesItsOwn) {
  Source src;
  // Something in the way that is no kit of these names: kept as it is.
  plenvor::test::write_bytes(src.root.path() / "user" / "odd" / "kit.json", "not a manifest");
  // The order matters, as each save sees the folders of those before it. "rock-kit!" has the slug
  // of "Rock Kit" but is another name, so it moves on to -2. Path characters are dropped from the
  // slug, which keeps "~/evil" inside "user". "Odd" finds its folder taken by something
  // unreadable.
  const std::vector<std::pair<std::string, std::string>> saves = {
      {"Rock Kit", "rock-kit"}, {"rock-kit!", "rock-kit-2"}, {"~/evil", "evil"}, {"..\\..\\evil", "evil-2"},
      {"Odd", "odd-2"}};
  for (const auto& [name, folder] : saves) {
    auto saved = lib::save_user_kit(src.root.path(), src.state, name, std::nullopt);
    ASSERT_TRUE(saved) << name << ": " << saved.error().message;
    EXPECT_EQ(*saved, src.root.path() / "user" / folder) << name;
    const auto m = kit::Manifest::read(*saved);
    ASSERT_TRUE(m) << name;
    EXPECT_EQ(m->id, folder);
    EXPECT_EQ(m->name, name);
  }
  EXPECT_EQ(plenvor::test::read_bytes(src.root.path() / "user" / "odd" / "kit.json"), "not a manifest");
  std::vector<std::string> ids;
  for (const auto& k : lib::installed(src.root.path())) ids.push_back(k.id);
  // Sorted so that the check does not depend on the listing order. "odd" is absent because its
  // kit.json cannot be read as a manifest.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"evil", "evil-2", "odd-2", "rock-kit", "rock-kit-2", "src"}));

  // The same name again, in any letter case, replaces that kit and no other.
  src.state.pads[36]["level_db"] = -9;
  // Trimmed and without regard to case this is "rock-kit!", the name kept in rock-kit-2. Matching
  // by slug alone would have replaced "Rock Kit" in rock-kit.
  auto again = lib::save_user_kit(src.root.path(), src.state, " ROCK-KIT! ", std::nullopt);
  ASSERT_TRUE(again) << again.error().message;
  EXPECT_EQ(*again, src.root.path() / "user" / "rock-kit-2");
  EXPECT_EQ(kit::Manifest::read(*again)->pads[0].settings.at("level_db"), -9.0);
  EXPECT_EQ(kit::Manifest::read(src.root.path() / "user" / "rock-kit")->pads[0].settings.at("level_db"), -4.0);
  EXPECT_EQ(kit::Manifest::read(src.root.path() / "user" / "rock-kit")->name, "Rock Kit");
  EXPECT_TRUE(missing_samples(*again).empty());
  EXPECT_TRUE(leftovers(src.root.path()).empty());
}

TEST(TonnellUserKit, OverlappingSavesOfOneNamePublishOneWholeKitAndLeaveNoWorkFolder) {
  Source src;
  // A long sample that needs resampling keeps each save busy long enough for the two to overlap.
  std::vector<float> long_hit = hit(20 * 44100, 100);
  // 20 s in two channels, 882000 frames each, which come to 960000 at 48 kHz.
  wav(src.dir / "long.wav", {long_hit, long_hit}, 44100.0);
  plenvor::test::write_bytes(src.dir / "kit.json", R"({"id": "src", "name": "Source Kit", "mics": ["main"], "pads": [
    {"note": 36, "name": "Kick", "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "long.wav"}}, {"files": {"main": "lead.wav"}}]}]},
    {"note": 38, "name": "Snare", "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "close.wav"}}, {"files": {"main": "far.wav"}}]}]}]})");
  // Each thread writes only its own result, and both are read after the joins. The state is
  // shared, but nothing changes it while the saves run.
  plenvor::Result<fs::path> first = plenvor::Error{"not run"};
  plenvor::Result<fs::path> second = plenvor::Error{"not run"};
  std::thread a([&] { first = lib::save_user_kit(src.root.path(), src.state, "Big", std::nullopt); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::thread b([&] { second = lib::save_user_kit(src.root.path(), src.state, "Big", std::nullopt); });
  a.join();
  b.join();
  ASSERT_TRUE(first) << first.error().message;
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_EQ(*first, src.root.path() / "user" / "big");
  // Both saves succeed with the same folder: the one that publishes later replaces the other's
  // kit, as the name is the same, and does not move on to "big-2".
  EXPECT_EQ(*second, *first);
  EXPECT_TRUE(missing_samples(*first).empty());
  EXPECT_EQ(lib::installed(src.root.path()).size(), 2u);  // the source and one "Big"
  EXPECT_TRUE(leftovers(src.root.path()).empty());
}

TEST(TonnellUserKit, StaleWorkFoldersGoAtTheNextSaveFreshOnesStay) {
  Source src;
  const fs::path user = src.root.path() / "user";
  for (const char* name : {".saving-old-0badf00d", ".saving-old", ".old-old", ".saving-fresh-12345678"})
    plenvor::test::write_bytes(user / name / "samples" / "x.flac", "x");
  const auto two_hours_ago = fs::file_time_type::clock::now() - std::chrono::hours(2);
  for (const char* name : {".saving-old-0badf00d", ".saving-old", ".old-old"}) {
    // The times are set after all files exist, because creating an entry updates its folder's
    // time. Both levels are aged, so neither looks recent.
    fs::last_write_time(user / name / "samples", two_hours_ago);
    fs::last_write_time(user / name, two_hours_ago);
  }
  ASSERT_TRUE(lib::save_user_kit(src.root.path(), src.state, "next", std::nullopt));
  // The save's own work folder must be gone as well, so the fresh one is the only hidden entry
  // left.
  EXPECT_EQ(leftovers(src.root.path()), (std::vector<std::string>{".saving-fresh-12345678"}));
}

TEST(TonnellUserKit, SamplesThatCannotBeUsedEndTheSave) {
  Source src;
  plenvor::test::write_bytes(src.root.outside("outside.wav"), "x");
  for (const auto& [file, want] : std::vector<std::pair<std::string, std::string>>{
           {"../outside.wav", "../outside.wav: not a file inside the kit folder"},
           {"junk.wav", "unsupported audio file"},
           {"gone.wav", "gone.wav: cannot open"},
           {"one-hertz.wav", "cannot resample from 1 Hz"}}) {
    // Every source is written again in each round, and kit.json then names just one of them, so
    // each round tests a single cause.
    wav(src.dir / "one-hertz.wav", {std::vector<float>(8, 0.5f)}, 1.0);
    plenvor::test::write_bytes(src.dir / "junk.wav", "words, not audio");
    plenvor::test::write_bytes(src.dir / "kit.json", R"({"id": "src", "pads": [{"note": 36, "layers": [{"vel": [1, 127], "rr": [{"files": {"main": ")" +
                                                         file + R"("}}]}]}]})");
    auto saved = lib::save_user_kit(src.root.path(), src.state, "bad", std::nullopt);
    ASSERT_FALSE(saved) << file;
    // Only the start is compared, as a message may go on with further detail.
    EXPECT_EQ(saved.error().message.substr(0, want.size()), want) << saved.error().message;
    EXPECT_TRUE(lib::installed(src.root.path()).size() == 1) << "only the source kit is listed";
    EXPECT_TRUE(leftovers(src.root.path()).empty()) << file;
  }
}

TEST(TonnellUserKit, AFailedSaveLeavesTheEarlierKitAndListsNoPartialFolder) {
  Source src;
  auto first = lib::save_user_kit(src.root.path(), src.state, "keep", std::nullopt);
  ASSERT_TRUE(first) << first.error().message;
  // Kept as bytes, so that the check after the failed save notices any rewrite, even one that
  // would still read as a valid kit.
  const std::string manifest = plenvor::test::read_bytes(*first / "kit.json");
  const std::string sample = plenvor::test::read_bytes(*first / "samples" / "36-kick-v1-a-main.flac");
  auto listed = [&] {
    std::vector<std::string> names;
    for (const auto& k : lib::installed(src.root.path())) names.push_back(k.dir.filename().string());
    return names;
  };

  // The disk fills part-way: no file may grow past 4 KiB while the save runs.
  src.state.pads[36]["level_db"] = -12;
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default SIGXFSZ ends the process. When it is ignored, a write past the limit fails with
  // EFBIG, whose text is the "File too large" expected below.
  const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Only the soft limit is lowered. An unprivileged process can raise it again up to the hard
  // limit, but could not restore a lowered hard limit.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto full = lib::save_user_kit(src.root.path(), src.state, "keep", std::nullopt);
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, old_handler);
  // Checked only after the limit and the handler are back: a failing ASSERT leaves the test at
  // once, and the 4 KiB limit would then apply to the tests after it.
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error().message, "FLAC encoding failed: File too large");
  // The manifest still holds level_db -4, not the -12 set for the failed save.
  EXPECT_EQ(plenvor::test::read_bytes(*first / "kit.json"), manifest);
  EXPECT_EQ(plenvor::test::read_bytes(*first / "samples" / "36-kick-v1-a-main.flac"), sample);
  EXPECT_EQ(listed(), (std::vector<std::string>{"src", "keep"}));

  // A kits folder whose "user" cannot hold folders.
  fs::rename(src.root.path() / "user", src.root.outside("user-moved"));
  // Creating a folder below a plain file fails with ENOTDIR. The error names the work folder
  // ".saving-keep", so the save stops before any sample is written.
  plenvor::test::write_bytes(src.root.path() / "user", "a file, not a folder");
  auto blocked = lib::save_user_kit(src.root.path(), src.state, "keep", std::nullopt);
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().message, "cannot create " + (src.root.path() / "user" / ".saving-keep").string() + ": Not a directory");
  // The earlier kit was moved away with its folder, and a "user" that is a file must not keep the
  // listing from finding the source kit.
  EXPECT_EQ(listed(), (std::vector<std::string>{"src"}));
}

}  // namespace
