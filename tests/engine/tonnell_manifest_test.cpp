// Kit manifests: completion and canonical form, the reader's messages for ill-formed and hostile
// files, the writer against Python's json module, assignments, and the process-wide memo.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "dsp/tonnell/kit/manifest.h"
#include "json/parse.h"
#include "support/kit_folder.h"

namespace plenvor::dsp::tonnell::kit {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string layers(const char* vel) { return std::string(R"("layers": [{"vel": )") + vel + R"(, "rr": [{}]}])"; }

TEST(TonnellManifest, EmptyObjectTakesTheFolderAndDefaults) {
  test::KitFolder kit("oak-kit");
  kit.manifest("{}");
  auto k = Manifest::read(kit.path());
  ASSERT_TRUE(k) << k.error().message;
  EXPECT_EQ(k->format, 1u);
  EXPECT_EQ(k->id, "oak-kit");
  EXPECT_EQ(k->name, "oak-kit");
  EXPECT_EQ(k->mics, main_mic());
  EXPECT_TRUE(k->pads.empty());
  EXPECT_TRUE(k->mixes.empty());
}

TEST(TonnellManifest, CompletionAndNormalisation) {
  test::KitFolder kit("oak-kit");
  kit.manifest(R"({"id": "oak", "mics": ["a","b","c","d","e","f","g","h","i","j"], "pads": [
      {"note": 40, "name": "Tom", )" + layers("[64, 127]") + R"(},
      {"note": 200, "name": "Gone"},
      {"note": 38, "name": "First", "layers": [{"vel": [100, 20], "rr": [{}]}, {"vel": [0, 200], "rr": [{}]},
                                             {"vel": [1, 10], "rr": []}]},
      {"note": 38, "name": "Second"},
      {"note": 36, "name": ""}]})");
  auto k = Manifest::read(kit.path());
  ASSERT_TRUE(k) << k.error().message;
  EXPECT_EQ(k->name, "oak");
  EXPECT_EQ(k->mics.size(), 8u);
  EXPECT_EQ(k->mics.back(), "h");
  ASSERT_EQ(k->pads.size(), 3u);
  EXPECT_EQ(k->pads[0].note, 36);
  EXPECT_EQ(k->pads[0].name, "Pad 36");
  EXPECT_EQ(k->pads[1].name, "First");
  ASSERT_EQ(k->pads[1].layers.size(), 2u) << "the layer without round robins is removed";
  EXPECT_EQ(k->pads[1].layers[0].vel, (VelRange{1, 127}));
  EXPECT_EQ(k->pads[1].layers[1].vel, (VelRange{20, 100}));
  EXPECT_EQ(k->pads[2].note, 40);
  ASSERT_NE(k->pad(38), nullptr);
  EXPECT_EQ(k->pad(38)->name, "First");
  EXPECT_EQ(k->pad(39), nullptr);

  kit.manifest(R"({"mics": [], "pads": [{"note": 36, "layers": [{"vel": [64, 127], "rr": [{}]}, {"vel": [1, 63], "rr": [{}]}],
                  "choke": null, "unknown": {"deep": [1, {"x": null}]}}]})", 1'700'000'001);
  k = Manifest::read(kit.path());
  ASSERT_TRUE(k) << k.error().message;
  EXPECT_EQ(k->mics, main_mic());
  EXPECT_EQ(k->pads[0].layers[0].vel, (VelRange{1, 63}));
  EXPECT_FALSE(k->pads[0].choke);
  EXPECT_TRUE(k->pads[0].layers[0].rr[0].files.empty());
  EXPECT_EQ(k->pads[0].layers[0].rr[0].gain_db, 0.0f);
}

TEST(TonnellManifest, IllFormedManifestsAreRefusedWithThePlace) {
  const struct {
    std::string text;
    std::string message;  // the reader's part of "<path> is not a valid kit: ..."
  } cases[] = {
      {R"({"pads": [{"name": "x"}]})", "missing field `note` at line 1 column 23"},
      {R"({"pads": [{"note": 1, "layers": [{"rr": []}]}]})", "missing field `vel`"},
      {R"({"mixes": [{"about": ""}]})", "missing field `name`"},
      {R"({"about": null})", "invalid type: null, expected a string"},
      {R"({"pads": [{"note": 1, "name": "a",
  "name": "b"}]})", "duplicate field `name` at line 2 column 3"},
      {R"({"id": "a", "id": "b"})", "duplicate field `id`"},
      {R"({"pads": [{"note": "36"}]})", "invalid type: string \"36\""},
      {R"({"pads": [{"note": 1, "layers": [{"vel": [1]}]}]})", "invalid length 1, expected a tuple of size 2"},
      {R"({"pads": [{"note": 256}]})", "invalid value: integer `256`"},
      {R"({"pads": [[]]})", "invalid length 0, expected struct PadDef with 6 elements"},
      {R"({"pads": [{"note": 1, "layers": [[]]}]})", "expected struct LayerDef with 2 elements"},
      {R"({"mixes": [[]]})", "expected struct MixDef with 5 elements"},
      {R"({"pads": [7]})", "expected struct PadDef"},
      {R"([])", ""},  // a manifest given as an array of its values: all optional
      {R"({} {})", "trailing characters at line 1 column 4"},
      {std::string(100000, '[') + std::string(100000, ']'), "at line 1 column"},
  };
  test::KitFolder kit("bad");
  int64_t stamp = 1'700'000'000;
  for (const auto& c : cases) {
    kit.manifest(c.text, ++stamp);
    auto k = Manifest::read(kit.path());
    if (c.message.empty()) {
      EXPECT_TRUE(k) << c.text << ": " << k.error().message;
      continue;
    }
    ASSERT_FALSE(k) << c.text;
    const std::string prefix = (kit.path() / "kit.json").string() + " is not a valid kit: ";
    EXPECT_EQ(k.error().message.rfind(prefix, 0), 0u) << k.error().message;
    EXPECT_NE(k.error().message.find(c.message), std::string::npos) << c.text.substr(0, 80) << " gave " << k.error().message;
  }
  // An array-form pad whose later elements are left off takes their defaults.
  kit.manifest(R"({"pads": [[36, "Kick"]]})", ++stamp);
  auto k = Manifest::read(kit.path());
  ASSERT_TRUE(k) << k.error().message;
  EXPECT_EQ(k->pads[0].name, "Kick");
}

TEST(TonnellManifest, HostileFilesAreRefusedWithoutReadingThem) {
  test::KitFolder kit("hostile");
  const fs::path file = kit.path() / "kit.json";
  auto refused = [&](const std::string& why) {
    auto k = Manifest::read(kit.path());
    ASSERT_FALSE(k);
    EXPECT_EQ(k.error().message.rfind("cannot read " + file.string() + ": ", 0), 0u) << k.error().message;
    EXPECT_NE(k.error().message.find(why), std::string::npos) << k.error().message;
  };
  refused("No such file");
  kit.manifest("{\"name\": \"\xff\xfe\"}");
  refused("valid UTF-8");
  fs::remove(file);
  fs::create_directory(file);
  refused("not a regular file");
  fs::remove(file);
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  refused("not a regular file");  // opened without blocking: no writer is ever needed
  fs::remove(file);
  // A sparse 2 GiB manifest is refused by its size alone.
  const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, off_t{2} << 30), 0);
  ::close(fd);
  refused("4 MiB limit");
}

TEST(TonnellManifest, CountsThatCostMemoryAreCapped) {
  test::KitFolder kit("many");
  std::string rrs;  // round robins in their array form: [files]
  for (size_t i = 0; i <= MAX_ROUND_ROBINS; ++i) rrs += std::string(i ? "," : "") + R"([{"main":"a.wav"}])";
  kit.manifest(R"({"pads": [{"note": 36, "layers": [{"vel": [1, 127], "rr": [)" + rrs + "]}]}]}");
  auto k = Manifest::read(kit.path());
  ASSERT_FALSE(k);
  EXPECT_NE(k.error().message.find("more than 16384 round robins"), std::string::npos) << k.error().message;
}

// Runs `body` in a child process whose address space may grow by at most `bound` bytes beyond what
// it has now; answers the child's exit status (0 when `body` answered true). Sanitizer builds
// reserve far more address space than they use, so there the bound is not set.
int within_address_space(uint64_t bound, const std::function<bool()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    std::ifstream status("/proc/self/status");
    uint64_t vm_kib = 0;
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmSize:", 0) == 0) vm_kib = std::stoull(line.substr(7));
    const rlimit limit{vm_kib * 1024 + bound, vm_kib * 1024 + bound};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
#endif
    ::_exit(body() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(TonnellManifest, HostileManifestsStayWithinAMemoryBound) {
  test::KitFolder kit("bounded");
  // Just under the size limit: about a million pads in their shortest form, all on note 1; and
  // about 1.3 million empty round robins.
  std::string pads = R"({"pads": [[1])";
  while (pads.size() < MAX_MANIFEST_BYTES - 16) pads += ",[1]";
  pads += "]}";
  const std::string rrs = R"({"pads": [{"note": 1, "layers": [{"vel": [1, 127], "rr": [{})";
  std::string many_rrs = rrs;
  while (many_rrs.size() < MAX_MANIFEST_BYTES - 16) many_rrs += ",{}";
  many_rrs += "]}]}]}";
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {pads, "more than 4096 pads, the limit of one kit at line 1 column 10"},
      {many_rrs, "more than 16384 round robins"},
  };
  for (const auto& c : cases) {
    kit.manifest(c.text);
    const int status = within_address_space(uint64_t{512} << 20, [&] {
      auto k = Manifest::read(kit.path());
      return !k && k.error().message.find(c.message) != std::string::npos;
    });
    EXPECT_EQ(status, 0) << c.message << ": refused under a 512 MiB bound";
  }
}

TEST(TonnellManifest, LimitsAreCheckedWhileParsing) {
  test::KitFolder kit("counted");
  auto text_of = [](std::string head, const std::string& item, const std::string& tail) {
    head += item;
    while (head.size() < MAX_MANIFEST_BYTES - 64) head += "," + item;
    return head + tail;
  };
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      // About a million pads in their shortest form.
      {text_of(R"({"pads": [)", "[1]", "]}"), "more than 4096 pads, the limit of one kit"},
      // Two million values under a key no kit defines, and a hundred thousand mixes.
      {text_of(R"({"junk": [)", "0", "]}"), "more than 524288 values"},
      {text_of(R"({"mixes": [)", R"({"name":"m","bus":{"a":1,"b":2,"c":3}})", "]}"), "more than 524288 values"},
      // Round robins and file entries counted over the whole kit, records given as arrays too.
      {text_of(R"({"pads": [)", R"([2, "", "", null, [[[1, 127], [{}, {}, {}, {}, {}]]]])", "]}"),
       "more than 16384 round robins, the limit of one kit"},
      {text_of(R"({"pads": [{"note": 3, "layers": [{"vel": [1, 127], "rr": [)",
               R"({"files": {"a": "1", "b": "2", "c": "3", "d": "4", "e": "5", "f": "6", "g": "7"}})", "]}]}]}"),
       "more than 65536 sample file entries, the limit of one kit"},
  };
  for (const auto& c : cases) {
    kit.manifest(c.text);
    const int status = within_address_space(uint64_t{300} * 1000 * 1000, [&] {
      auto k = Manifest::read(kit.path());
      return !k && k.error().message.find(c.message) != std::string::npos;
    });
    EXPECT_EQ(status, 0) << c.message << ": refused under a 300 MB bound";
  }
}

TEST(TonnellManifest, ShapesThatWouldPlayNothingAreRefusedWithTheirPath) {
  test::KitFolder kit("shapes");
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      // A mic's file written without "files" around it.
      {R"({"pads": [{"note": 36, "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "a.wav"}}, {"main": "b.wav"}]}]}]})",
       "pads[0].layers[0].rr[1]: a round robin holds \"files\" (mic to sample file) and \"gain_db\", not `main` at line 1 column 90"},
      {R"({"pads": [{"note": 40}, [36, "", "", null, [[[1, 127], [{"file": "a.wav"}]]]]]})",
       "pads[1].layers[0].rr[0]: a round robin holds \"files\" (mic to sample file) and \"gain_db\", not `file` at line 1 column 57"},
      // Files for mics the kit does not have.
      {R"({"mics": ["close", "room"], "pads": [{"note": 36, "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "a.wav"}}]}]}]})",
       "pads[0].layers[0].rr[0].files names no mic of the kit (close, room)"},
  };
  for (const auto& c : cases) {
    kit.manifest(c.text);
    auto k = Manifest::read(kit.path());
    ASSERT_FALSE(k) << c.text;
    EXPECT_EQ(k.error().message, (kit.path() / "kit.json").string() + " is not a valid kit: " + c.message);
  }
  // An empty round robin and one with a file of some mic of the kit still read.
  kit.manifest(R"({"mics": ["close", "room"], "pads": [{"note": 36, "layers": [{"vel": [1, 127], "rr": [{}, {"files": {"room": "a.wav", "x": "b.wav"}}]}]}]})");
  EXPECT_TRUE(Manifest::read(kit.path()));
}

TEST(TonnellManifest, AFailedReadIsRememberedUntilItsFileChanges) {
  test::KitFolder kit("remembered");
  kit.manifest(R"({"name": 1})", 1'700'000'000);
  auto failed = manifest(kit.path());
  ASSERT_FALSE(failed);
  // The same size and time: the remembered failure answers, the file is not read again.
  kit.manifest(R"({"name":""})", 1'700'000'000);
  auto remembered = manifest(kit.path());
  ASSERT_FALSE(remembered);
  EXPECT_EQ(remembered.error().message, failed.error().message);
  // Another time, or another size, is another file.
  kit.manifest(R"({"name":""})", 1'700'000'001);
  EXPECT_TRUE(manifest(kit.path()));
  kit.manifest(R"({"name": 1})", 1'700'000'002);
  EXPECT_FALSE(manifest(kit.path()));
  kit.manifest(R"({"name": ""})", 1'700'000'002);
  EXPECT_TRUE(manifest(kit.path()));
}

TEST(TonnellManifest, WriterReproducesPythonJson) {
  const std::string python = read_text(fs::path(PLENVOR_TEST_DATA) / "kit_manifest.json");
  auto k = parse_manifest(python);
  ASSERT_TRUE(k) << k.error().message();
  Manifest canonical = *k;
  canonical.normalise();
  ASSERT_EQ(canonical, *k) << "the reference manifest is in canonical form";
  EXPECT_EQ(write_manifest(*k), python);
  EXPECT_EQ(k->pads[0].layers[0].rr[0].files.at("OH"), "k/soft_oh.wav");
  EXPECT_EQ(k->pads[1].choke, 1);

  // Empty level, mix, mixes and settings are left out, and what is written reads back equal.
  Manifest plain;
  plain.id = plain.name = "p";
  plain.pads.push_back(PadDef{36, "Kick", "kick", std::nullopt, {LayerDef{{1, 127}, {RrDef{{{"main", "k.wav"}}, -3.0f}}}}, {}});
  const std::string text = write_manifest(plain);
  for (const char* key : {"level_db", "\"mix\"", "mixes", "settings"}) EXPECT_EQ(text.find(key), std::string::npos) << key;
  EXPECT_NE(text.find("\"gain_db\": -3.0"), std::string::npos);
  EXPECT_NE(text.find("\"choke\": null"), std::string::npos);
  test::KitFolder kit("p");
  kit.manifest(text);
  auto back = Manifest::read(kit.path());
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, plain);
}

TEST(TonnellManifest, AssignmentsReadAndWriteEveryKey) {
  auto doc = json::parse_document(R"([{"note": 36, "file": "/a/Kick.wav"}, [38, "s.wav", "rr", 1, [10, 90], "OH", "S"]])");
  ASSERT_TRUE(doc);
  auto list = read_assigns(doc->node());
  ASSERT_TRUE(list) << list.error().message();
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].mode, "replace");
  EXPECT_EQ((*list)[1].vel, (VelRange{10, 90}));
  EXPECT_EQ(write_assigns(*list),
            R"([{"note":36,"file":"/a/Kick.wav","mode":"replace","layer":null,"vel":null,"mic":null,"name":null},)"
            R"({"note":38,"file":"s.wav","mode":"rr","layer":1,"vel":[10,90],"mic":"OH","name":"S"}])");
  auto again = json::parse_document(write_assigns(*list));
  ASSERT_TRUE(again);
  EXPECT_EQ(*read_assigns(again->node()), *list);

  for (const char* bad : {R"([{"note": 36}])", R"([[36]])", R"([{"note": 36, "file": "x", "mode": null}])"}) {
    auto d = json::parse_document(bad);
    ASSERT_TRUE(d);
    EXPECT_FALSE(read_assigns(d->node())) << bad;
  }
}

TEST(TonnellManifest, MemoFollowsTheModificationTime) {
  test::KitFolder kit("memo");
  kit.manifest(R"({"name": "One"})", 1'700'000'000);
  auto first = manifest(kit.path());
  ASSERT_TRUE(first) << first.error().message;
  auto again = manifest(kit.path().string() + "//");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->get(), first->get()) << "a doubled or trailing separator is the same folder";

  kit.manifest(R"({"name": "Two"})", 1'700'000'005);
  auto second = manifest(kit.path());
  ASSERT_TRUE(second);
  EXPECT_EQ((*second)->name, "Two");

  kit.manifest(R"({"name": )", 1'700'000'009);
  EXPECT_FALSE(manifest(kit.path()));
  kit.manifest(R"({"name": "Two"})", 1'700'000'005);
  auto kept = manifest(kit.path());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->get(), second->get()) << "a failed read leaves the memoised manifest in place";

  // Earlier reads in this process may have left entries in the memo. Folders are added until `kit`
  // is read anew: the memo emptied then, and now holds that folder and `kit`.
  std::vector<std::unique_ptr<test::KitFolder>> others;
  const auto add_folder = [&] {
    others.push_back(std::make_unique<test::KitFolder>("memo" + std::to_string(others.size())));
    others.back()->manifest("{}");
    return bool(manifest(others.back()->path()));
  };
  std::shared_ptr<const Manifest> memoised = *second;
  bool emptied = false;
  for (size_t i = 0; i <= MEMO_LIMIT && !emptied; ++i) {
    ASSERT_TRUE(add_folder());
    auto now = manifest(kit.path());
    ASSERT_TRUE(now);
    emptied = now->get() != memoised.get();
    memoised = *now;
  }
  ASSERT_TRUE(emptied) << "the memo never emptied";
  EXPECT_EQ(*memoised, **second);

  // 63 more folders fill the memo to 65 entries, which it keeps; the next empties it again.
  for (int i = 0; i < 63; ++i) ASSERT_TRUE(add_folder());
  auto still = manifest(kit.path());
  ASSERT_TRUE(still);
  EXPECT_EQ(still->get(), memoised.get()) << "65 entries are kept";
  ASSERT_TRUE(add_folder());
  auto fresh = manifest(kit.path());
  ASSERT_TRUE(fresh);
  EXPECT_NE(fresh->get(), memoised.get());
  EXPECT_EQ(**fresh, **second);
}

}  // namespace
}  // namespace plenvor::dsp::tonnell::kit
