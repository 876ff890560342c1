// Instrument manifests: defaults and tidying, the problems list, hostile files (messages with their
// place, bounded memory), files kept inside their folder, the saved state record, and the library's
// scan, search form (against Python's str.lower and isalnum) and lookups.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dsp/sampled/library.h"
#include "dsp/sampled/manifest.h"
#include "json/parse.h"
#include "support/file_bytes.h"
#include "support/instrument_folder.h"

namespace plenvor::dsp::sampled {
namespace {

namespace fs = std::filesystem;

// One articulation "a" of `kind` holding `zones` (JSON text of the zone list).
std::string with_zones(std::string_view zones, std::string_view kind = "sustain") {
  // The articulation id is fixed to "a", which is why the expected problems begin with "a zone".
  // The text is one whole object, so a caller can cut its opening brace and put more fields in
  // front.
  return R"({"articulations": [{"id": "a", "kind": ")" + std::string(kind) + R"(", "zones": [)" + std::string(zones) +
         "]}]}";
}

// One velocity layer with a single take for the output "main". The file need not exist in tests
// that parse the text without reading audio.
std::string layer(int lo, int hi, std::string_view file = "t.wav") {
  return R"({"vel": [)" + std::to_string(lo) + ", " + std::to_string(hi) + R"(], "rr": [{"files": {"main": ")" +
         std::string(file) + R"("}}]})";
}

TEST(SampledManifest, EmptyManifestTakesTheFolderNameAndDefaults) {
  test::InstrumentRoot root;
  const fs::path folder = root.instrument("Grand", "{}");
  const auto m = Manifest::read(folder);
  ASSERT_TRUE(m) << m.error().message;
  EXPECT_EQ(m->id, "Grand");
  EXPECT_EQ(m->name, "Grand");
  EXPECT_EQ(m->profile, "generic");
  // A manifest that names no outputs gets one called "main", the name the takes in these tests
  // file their audio under.
  EXPECT_EQ(m->outputs, std::vector<std::string>{"main"});
  EXPECT_EQ(m->format, 1u);
  EXPECT_EQ(m->range, (Range{0, 127}));
  EXPECT_EQ(m->level_db, 0.0f);
  EXPECT_TRUE(m->articulations.empty());
  // Called without a folder, problems judges the manifest alone and does not look for sample
  // files.
  EXPECT_TRUE(Manifest::problems(*m).empty());
  const fs::path empty_outputs = root.instrument("Harp", R"({"outputs": [], "name": "Concert Harp"})");
  // An empty list counts as no list and gets the same default.
  EXPECT_EQ(Manifest::read(empty_outputs)->outputs, std::vector<std::string>{"main"});
  // The id comes from the folder and not from the display name, which is "Concert Harp" here.
  EXPECT_EQ(Manifest::read(empty_outputs)->id, "Harp");
}

TEST(SampledManifest, TidyingSortsLayersAndZonesAndDropsEmptyOnes) {
  // The text is out of order on purpose: roots 64, 60 with a position, 60 without one, 50, and in
  // the first zone the loud layer before the soft one.
  const std::string zones = R"({"root": 64, "layers": [)" + layer(64, 127) + ", " + layer(1, 63) +
                            R"(]}, {"root": 60, "position": {"string": 1, "fret": 0}, "layers": [)" + layer(1, 127) +
                            R"(]}, {"root": 60, "layers": [)" + layer(1, 127) +
                            R"(]}, {"root": 50, "layers": [{"vel": [1, 127], "rr": []}]})";
  // parse_manifest keeps the order of the text. Sorting and dropping happen in normalise, which
  // changes the manifest in place.
  auto m = parse_manifest(with_zones(zones));
  ASSERT_TRUE(m) << m.error().message();
  Manifest::normalise(*m);
  const auto& z = m->articulations[0].zones;
  ASSERT_EQ(z.size(), 3u) << "the zone whose only layer had no takes is gone";
  EXPECT_EQ(z[0].root, 60);
  // Both zones have root 60, and the one with a position stood first in the text, so the position
  // must have decided the order.
  EXPECT_FALSE(z[0].position) << "zones without a position come first";
  EXPECT_TRUE(z[1].position);
  EXPECT_EQ(z[2].root, 64);
  EXPECT_EQ(z[2].layers[0].vel, (Range{1, 63}));
  EXPECT_EQ(z[2].layers[1].vel, (Range{64, 127}));
  EXPECT_TRUE(Manifest::problems(*m).empty());
  auto emptied = parse_manifest(with_zones(R"({"root": 50, "layers": [{"vel": [1, 127], "rr": []}]})"));
  Manifest::normalise(*emptied);
  ASSERT_EQ(emptied->articulations.size(), 1u) << "an articulation that lost its zones stays";
  EXPECT_TRUE(emptied->articulations[0].zones.empty());
}

TEST(SampledManifest, ProblemsFollowTheirTemplates) {
  // This fragment ends in a comma and has no braces. Cases join it to with_zones(...).substr(1),
  // which lacks its opening brace, and add one brace in front, so the result is a single object.
  const std::string fretted = R"("profile": "fretted", "fretted": {"strings": [{"name": "E", "open": 64}, {"name": "B", "open": 59}]}, )";
  struct Case {
    std::string text;
    // Compared as a whole and in order, so a surplus message fails a case just as a missing one
    // does.
    std::vector<std::string> problems;
  };
  // Strings are numbered from 0: string 1 is B with open note 59, so fret 5 gives 59 + 5 = 64, and
  // string 2 is past the end of the two strings. Noise and release articulations may leave
  // velocities uncovered. The zone with keys 40..50 also stops at velocity 100, yet it reports the
  // misplaced root alone.
  const std::vector<Case> cases = {
      {with_zones(R"({"root": 60, "layers": [)" + layer(1, 63) + ", " + layer(70, 127) + "]}"),
       {"a zone 60: velocity layers must cover 1..127 without gaps"}},
      {with_zones(R"({"root": 60, "layers": [)" + layer(1, 100) + "]}"), {"a zone 60: velocity layers stop at 100"}},
      {with_zones(R"({"root": 60, "layers": [)" + layer(1, 100) + "]}", "noise"), {}},
      {with_zones(R"({"root": 60, "layers": [)" + layer(1, 100) + "]}", "release"), {}},
      {with_zones(R"({"root": 60, "keys": [40, 50], "layers": [)" + layer(1, 100) + "]}"),
       {"a zone 60: keys 40..50 do not contain the root"}},
      {R"({"profile": "Fretted"})", {"unknown profile \"Fretted\" (plays as generic)"}},
      {R"({"profile": "x\"y\\z"})", {"unknown profile \"x\\\"y\\\\z\" (plays as generic)"}},
      {R"({"profile": "fretted"})", {"fretted profile without strings"}},
      {R"({"articulations": [{"id": "s", "kind": "bowed", "for": "s"}, {"id": "t", "kind": "legato", "for": "q"}]})",
       {"s: unknown kind \"bowed\"", "t: `for` names missing articulation q"}},
      {"{" + fretted + with_zones(R"({"root": 64, "position": {"string": 1, "fret": 5}, "layers": [)" + layer(1, 127) + "]}").substr(1), {}},
      {"{" + fretted + with_zones(R"({"root": 65, "position": {"string": 1, "fret": 5}, "layers": [)" + layer(1, 127) + "]}").substr(1),
       {"a zone 65: string 1 fret 5 is note 64"}},
      {"{" + fretted + with_zones(R"({"root": 64, "position": {"string": 2, "fret": 5}, "layers": [)" + layer(1, 127) + "]}").substr(1),
       {"a zone 64: string 2 does not exist"}},
  };
  for (const Case& c : cases) {
    auto m = parse_manifest(c.text);
    ASSERT_TRUE(m) << c.text << ": " << m.error().message();
    // Tidying comes before the check so that layers are compared in velocity order; 1..63 followed
    // by 70..127 then shows the gap.
    Manifest::normalise(*m);
    EXPECT_EQ(Manifest::problems(*m), c.problems) << c.text;
  }
}

// Runs `body` in a child process whose address space may grow by at most `extra` bytes; answers
// the child's exit code (0: it returned true).
int bounded(size_t extra, const std::function<bool()>& body) {
  // The first number in statm is the size of the whole address space in pages. It is read before
  // the fork, as the child starts out with the same mappings.
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0;
  statm >> pages;
  // The limit is set in a child because a lowered hard limit cannot normally be raised again and
  // would hold for the tests that follow. Nothing but the exit code comes back, so body has to
  // return its verdict; a gtest failure recorded in the child would be lost.
  const pid_t pid = ::fork();
  if (pid == 0) {
    // RLIMIT_AS caps the total address space and not its growth, so the size already in use is
    // added to the allowance.
    const rlim_t limit = pages * static_cast<size_t>(::sysconf(_SC_PAGESIZE)) + extra;
    const rlimit lim{limit, limit};
    ::setrlimit(RLIMIT_AS, &lim);
    // An allocation refused under the limit arrives as an exception and counts as a failed body.
    // The child then leaves through _exit, which skips exit handlers and does not write out stdio
    // buffers copied from the parent.
    bool ok = false;
    try {
      ok = body();
    } catch (...) {
      ok = false;
    }
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by a signal answers 100 plus the signal's number, for example 111 for a
  // segmentation fault, so a crash can be told from an ordinary failure, which is 1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(SampledManifest, HostileManifestsAreRefusedWithTheirPlaceAndBoundedMemory) {
  test::InstrumentRoot root;
  std::string zones_1e6 = R"({"articulations": [{"id": "a", "kind": "sustain", "zones": [)";
  // One million zones of ten characters each. The limit of 8192 has to stop the read early,
  // because building all of them would cost far more memory than the text does.
  for (int i = 0; i < 1'000'000; ++i) zones_1e6 += i ? R"(,{"root":1})" : R"({"root":1})";
  zones_1e6 += "]}]}";
  // 100,000 levels of nesting. A parser that calls itself for each level could run out of stack,
  // which would show up as a signal code from the child.
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  struct Case {
    std::string name;
    std::string text;
    std::string message;  // what the read's message holds
  };
  // The expected texts stop before the column number, or earlier, and are searched for within the
  // message. The frame number 18446744073709551616 is one more than 64 unsigned bits can hold. The
  // two kind cases differ: a missing field and a null one give separate messages.
  const std::vector<Case> cases = {
      {"dup", R"({"id": "a", "id": "b"})", "is not a valid instrument: duplicate field `id` at line 1 column"},
      {"root", with_zones(R"({"root": "60", "layers": []})"), "invalid type: string \"60\", expected"},
      {"vel", with_zones(R"({"root": 60, "layers": [{"vel": [1], "rr": []}]})"), "invalid length 1, expected a tuple of size 2"},
      {"frame", with_zones(R"({"root": 60, "layers": [{"vel": [1, 127], "rr": [{"files": {}, "end": 18446744073709551616}]}]})"),
       "is not a valid instrument: invalid"},
      {"kind", R"({"articulations": [{"id": "a", "zones": []}]})", "missing field `kind` at line 1 column"},
      {"kind_null", R"({"articulations": [{"id": "a", "kind": null}]})", "invalid type: null"},
      {"zones", zones_1e6, "more than 8192 zones, the limit of one instrument at line 1 column"},
      {"deep", deep, "is not a valid instrument: "},
      {"utf8", "{\"name\": \"\xff\"}", "cannot read " + (root.path() / "utf8" / "instrument.json").string() +
                                          ": stream did not contain valid UTF-8"},
  };
  for (const Case& c : cases) {
    const fs::path folder = root.instrument(c.name, c.text);
    // The document of a 24 MB text fits well within 512 MiB.
    const int code = bounded(size_t{512} << 20, [&] {
      // The message is checked inside the child, so one run shows both that the manifest was
      // refused for the right reason and that this stayed within the limit.
      const auto m = Manifest::read(folder);
      return !m && m.error().message.find(c.message) != std::string::npos;
    });
    // The text after << is evaluated when the check fails, so a passing case does not read the
    // manifest a second time in the parent, where no limit applies.
    EXPECT_EQ(code, 0) << c.name << ": " << (Manifest::read(folder) ? "read" : Manifest::read(folder).error().message);
  }
  // A manifest that is a folder, a FIFO, or a 2 GiB file is not read.
  fs::create_directories(root.path() / "folder" / "instrument.json");
  fs::create_directories(root.path() / "fifo");
  // Opening a FIFO to read waits until a writer appears, so a reader that opened it like a plain
  // file would hang the test here.
  ASSERT_EQ(::mkfifo((root.path() / "fifo" / "instrument.json").c_str(), 0600), 0);
  fs::create_directories(root.path() / "huge");
  // truncate does not create files, so -1 confirms that nothing stood at this path before the next
  // step writes it.
  ASSERT_EQ(::truncate((root.path() / "huge" / "instrument.json").c_str(), 0), -1);
  { std::ofstream(root.path() / "huge" / "instrument.json") << "{"; }
  // Growing the file this way writes no data, so on file systems with sparse files the 2 GiB take
  // up next to no space.
  fs::resize_file(root.path() / "huge" / "instrument.json", uint64_t{2} << 30);
  for (const auto& [name, reason] : std::vector<std::pair<std::string, std::string>>{
           {"folder", "Is a directory"}, {"fifo", "not a regular file"}, {"huge", "the file is too large"}}) {
    const auto m = Manifest::read(root.path() / name);
    ASSERT_FALSE(m) << name;
    // The full message is compared, path included, since the reason alone would not tell a user
    // which manifest is meant.
    EXPECT_EQ(m.error().message, "cannot read " + (root.path() / name / "instrument.json").string() + ": " + reason);
  }
}

TEST(SampledManifest, FilesAndArtworkStayInsideTheFolder) {
  test::InstrumentRoot root;
  test::InstrumentRoot::tone(root.outside("secret.wav"), 440.0, 480);
  // Five takes: a proper file, an absolute path, a path that climbs out, a link that leads out,
  // and a name with no file behind it.
  const fs::path folder = root.instrument(
      "Cello", with_zones(R"({"root": 60, "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "in.wav"}},
        {"files": {"main": ")" + root.outside("secret.wav").string() + R"("}}, {"files": {"main": "../../secret.wav"}},
        {"files": {"main": "link.wav"}}, {"files": {"main": "gone.wav"}}]}]})"));
  test::InstrumentRoot::tone(folder / "in.wav", 440.0, 480);
  // The link's own name lies within the folder. It can be refused only by following it to its
  // target, so a check on the text of the path would let it through.
  fs::create_symlink(root.outside("secret.wav"), folder / "link.wav");
  const auto m = Manifest::read(folder);
  ASSERT_TRUE(m) << m.error().message;
  const std::string absolute = root.outside("secret.wav").string();
  // Passing the folder turns on the file checks. The messages follow the order of the takes, and
  // in.wav adds none. A missing file is reported differently from one that lies outside.
  EXPECT_EQ(Manifest::problems(*m, folder),
            (std::vector<std::string>{"sample " + absolute + " lies outside the instrument folder",
                                      "sample ../../secret.wav lies outside the instrument folder",
                                      "sample link.wav lies outside the instrument folder", "missing sample gone.wav"}));
  EXPECT_TRUE(inside_folder(folder, "in.wav"));
  for (const char* name : {"../../secret.wav", "link.wav", "gone.wav", ""}) EXPECT_FALSE(inside_folder(folder, name)) << name;
  // No thumb.png was created, so Art::path answers for a name whose file does not exist, whereas
  // inside_folder refuses gone.wav for that reason.
  EXPECT_EQ(Art::path(folder, "thumb.png"), folder / "thumb.png");
  EXPECT_FALSE(Art::path(folder, "/etc/passwd"));
  EXPECT_FALSE(Art::path(folder, ""));
}

TEST(SampledState, ParseAndEncode) {
  struct Case {
    std::optional<std::string_view> text;
    State state;
    std::optional<std::string> encoded;
  };
  // Text that is missing, malformed, has a repeated field or a value of the wrong type gives the
  // empty state as a whole, with no field saved from it. Unknown fields are ignored and null
  // counts as absent. The array form lists instrument, id and articulation in that order.
  const std::vector<Case> cases = {
      {std::nullopt, {}, std::nullopt},
      {"not json", {}, std::nullopt},
      {R"({"instrument": "/i/Grand", "id": "grand", "other": 1})", {"/i/Grand", "grand", std::nullopt},
       R"({"instrument":"/i/Grand","id":"grand"})"},
      {R"({"articulation": "Sustain", "instrument": null})", {std::nullopt, std::nullopt, "Sustain"},
       R"({"articulation":"Sustain"})"},
      {R"(["/i/Grand", null, "legato"])", {"/i/Grand", std::nullopt, "legato"},
       R"({"instrument":"/i/Grand","articulation":"legato"})"},
      {R"({"id": "a", "id": "b"})", {}, std::nullopt},
      {R"({"id": 5})", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    const State s = State::parse(c.text);
    EXPECT_EQ(s, c.state) << c.text.value_or("(none)");
    // Encoding leaves out absent fields and writes the rest in a fixed order, and the empty state
    // encodes to nothing. The array form therefore comes back as an object.
    EXPECT_EQ(State::encode(s), c.encoded) << c.text.value_or("(none)");
  }
}

TEST(SampledLibrary, SearchFormsMatchPython) {
  // Names and their search forms from tools/oracles/sampled_search_golden.py (Python's str.lower
  // and str.isalnum).
  auto doc = json::parse(test::read_bytes(PLENVOR_TEST_DATA "/sampled_search_forms.json"));
  ASSERT_TRUE(doc);
  // A lower bound on the rows, so that an empty data file cannot pass by giving the loop nothing
  // to compare.
  ASSERT_GE(doc->size(), 8u);
  for (const auto& row : *doc) {
    // Each row is a pair: the name, then the search form expected for it.
    const std::string text = row[0].get<std::string>();
    EXPECT_EQ(search_form(text), row[1].get<std::string>()) << text;
  }
}

TEST(SampledLibrary, ScanOrderLookupsAndDefaultState) {
  test::InstrumentRoot root;
  // A library folder that does not exist is an empty library and not an error.
  EXPECT_TRUE(library::installed(root.path() / "absent").empty());
  // default_state takes no path, yet at the end of this test it answers with a folder under root,
  // so the test root serves as the library while it exists.
  EXPECT_FALSE(default_state());
  root.instrument("Zither", "{}");
  root.instrument("Strings/Violin", "{}");
  // Of the three articulations just arco is listed later: legato is a technique between notes, and
  // pad has the mode "stack". The thumb path is absolute and must not be offered.
  root.instrument("Strings/Cello", R"({"articulations": [{"id": "legato", "kind": "legato"}, {"id": "arco", "kind": "sustain"},
    {"id": "pad", "kind": "oneshot", "mode": "stack"}], "art": {"thumb": "/etc/hostname"}})");
  root.instrument("Deep/Group/Harp", "{}");
  root.instrument("Zither/Inner", "{}");
  root.instrument("Broken", "{not json");
  { std::ofstream(root.path() / "loose.txt") << "x"; }
  // Each call scans the disk again, so instruments added further down show up without a refresh.
  auto names = [&] {
    std::vector<std::string> out;
    for (const Info& i : library::installed(root.path())) out.push_back(i.name);
    return out;
  };
  // Folders count directly under the root or one group below it. Harp sits two groups deep, Inner
  // lies inside another instrument, and Broken cannot be parsed, so none of the three is listed.
  EXPECT_EQ(names(), (std::vector<std::string>{"Cello", "Violin", "Zither"}));
  const auto cello = library::find(root.path(), "cello");
  ASSERT_TRUE(cello);
  EXPECT_EQ(cello->articulations, std::vector<std::string>{"arco"});
  EXPECT_FALSE(cello->thumb) << "an absolute thumb gives none";
  root.instrument("Pianos/b", R"({"name": "piano", "id": "p2"})");
  root.instrument("Pianos/a", R"({"name": "Piano", "id": "p1"})");
  root.instrument("Grand", R"({"name": "Grand Piano", "id": "Grand-Piano"})");
  root.instrument("Upright", R"({"name": "Upright Piano"})");
  // Names are sorted without regard to case. "Piano" and "piano" tie on that, and "Piano" stands
  // first although its folder was created second.
  EXPECT_EQ(names(), (std::vector<std::string>{"Cello", "Grand Piano", "Piano", "piano", "Upright Piano", "Violin", "Zither"}));
  EXPECT_EQ(library::find(root.path(), "grand piano")->dir, root.path() / "Grand");
  EXPECT_EQ(library::find(root.path(), "PIANO")->id, "p1") << "the first exact match in list order";
  // Four names contain "pian": Grand Piano, Piano, piano and Upright Piano. A guess among them
  // could open the wrong instrument.
  EXPECT_FALSE(library::find(root.path(), "pian")) << "several partial matches give none";
  EXPECT_EQ(library::find(root.path(), "uprig")->id, "Upright");
  // The search form drops characters that are not letters or digits, so nothing is left of this
  // query. Taken as a partial match, it would fit every name.
  EXPECT_FALSE(library::find(root.path(), "--"));
  EXPECT_EQ(library::find(root.path(), (root.path() / "Zither").string())->id, "Zither");
  // A saved state finds its instrument again by id, or by folder name, once the folder moved.
  EXPECT_EQ(resolve_dir(State{(root.path() / "Strings" / "Cello").string(), std::nullopt, std::nullopt}),
            root.path() / "Strings" / "Cello");
  // The stored path is gone and ends in a slash, yet its last folder name, Violin, still has to be
  // picked out.
  EXPECT_EQ(resolve_dir(State{"/elsewhere/Violin/", std::nullopt, std::nullopt}), root.path() / "Strings" / "Violin");
  // The folder name Gone matches nothing, so the id has to find the instrument.
  EXPECT_EQ(resolve_dir(State{"/elsewhere/Gone", "Upright", std::nullopt}), root.path() / "Upright");
  EXPECT_FALSE(resolve_dir(State{}));
  // The last part of this path is "..", which is no instrument's name and must not lead the search
  // to a parent folder.
  EXPECT_FALSE(resolve_dir(State{"/elsewhere/..", std::nullopt, std::nullopt}));
  // Cello stands first in list order, and the state carries its id along with the path so that it
  // can be found again after a move.
  EXPECT_EQ(default_state(), R"({"instrument":")" + (root.path() / "Strings" / "Cello").string() + R"(","id":"Cello"})");
}

TEST(SampledLibrary, SizeCountsLinksThemselves) {
  test::InstrumentRoot root;
  const fs::path folder = root.instrument("Kalimba", R"({"art": {"thumb": "t.png"}})");
  { std::ofstream(root.outside("big.bin")) << std::string(10000, 'x'); }
  { std::ofstream(folder / "t.png") << std::string(100, 'p'); }
  fs::create_directories(folder / "sub");
  { std::ofstream(folder / "sub" / "s.bin") << std::string(50, 's'); }
  fs::create_symlink(root.outside("big.bin"), folder / "link");
  const Info info = library::info(folder, *Manifest::read(folder));
  // A symbolic link's own size is the length of the path it stores, not the 10000 bytes of the
  // file it points to.
  const uint64_t link = fs::symlink_status(folder / "link").type() == fs::file_type::symlink
                            ? root.outside("big.bin").string().size()
                            : 0;
  // The sum covers the manifest, the 100-byte picture, the 50-byte file one level down and the
  // link. The folders themselves add nothing.
  EXPECT_EQ(info.bytes, fs::file_size(folder / "instrument.json") + 100 + 50 + link);
  EXPECT_EQ(info.thumb, folder / "t.png");
}

}  // namespace
}  // namespace plenvor::dsp::sampled
