// The kit library's catalogue: installed kits, finding a kit from a user's words, names and folder
// names (held to Python's case mapping), folder sizes, the packs index and the change signal.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "dsp/tonnell/library/generation.h"
#include "dsp/tonnell/library/index.h"
#include "dsp/tonnell/library/installed.h"
#include "dsp/tonnell/library/places.h"
#include "json/parse.h"
#include "support/file_bytes.h"
#include "support/kit_folder.h"

namespace lib = plenvor::dsp::tonnell::library;
namespace fs = std::filesystem;

namespace {

using plenvor::test::read_bytes;
using plenvor::test::write_bytes;

// A kits root with kits in both groups, and folders that are not kits.
struct Root {
  plenvor::test::KitFolder folder{"kits"};
  fs::path root() const { return folder.path(); }
  // The text is written as given, with no check, so the same helper plants good and ill-formed
  // manifests. A rel of "user/zed" puts the kit in the user group.
  void kit(const fs::path& rel, const std::string& manifest) const { write_bytes(root() / rel / "kit.json", manifest); }
  Root() {
    kit("beta", R"({"name": "beta", "category": "Acoustic", "pads": [{"note": 36}, {"note": 38}]})");
    kit("Alpha", R"({"name": "Alpha", "mics": ["close", "room"]})");
    kit("dune-hall", R"({"name": "Dune Hall", "tags": ["big"]})");
    // The manifest here is sound, so only the folder's leading dot can keep it out of the listing.
    kit(".installing-x", R"({"name": "hidden"})");
    kit("broken", R"({"name": )");
    // A directory named kit.json: the path exists, yet there is no manifest file to read.
    fs::create_directories(root() / "json-folder" / "kit.json");
    kit("user/zed", R"({"name": "zed"})");
    kit("user/Ant", R"({"name": "Ant"})");
    // With the file below this makes 1000 + 234 = 1234 bytes of samples, part of them one folder
    // deeper, so a size that looks only at the top of "samples" comes out short.
    write_bytes(root() / "beta/samples/kick.wav", std::string(1000, 'k'));
    write_bytes(root() / "beta/samples/deep/snare.wav", std::string(234, 's'));
  }
};

// Marks user kits in the text itself, so one comparison of the result checks the order, the group
// and which folders were left out.
std::vector<std::string> names(const std::vector<lib::KitInfo>& kits) {
  std::vector<std::string> out;
  for (const auto& k : kits) out.push_back(k.name + (k.user ? " (user)" : ""));
  return out;
}

struct Env {
  std::string name;
  explicit Env(std::string n, const char* value) : name(std::move(n)) {
    // A null value means the variable is unset, which is a different case from set but empty; the
    // places test relies on both.
    if (value) ::setenv(name.c_str(), value, 1);
    else ::unsetenv(name.c_str());
  }
  ~Env() { ::unsetenv(name.c_str()); }
};

}  // namespace

TEST(TonnellLibrary, InstalledKitsInTheirGroupsAndOrder) {
  Root r;
  const std::vector<lib::KitInfo> kits = lib::installed(r.root());
  // Case is ignored in the order: by bytes "Dune Hall" would come before "beta". User kits follow
  // the others and are sorted among themselves, else "Ant" would stand right after "Alpha". The
  // hidden, broken and directory-manifest folders do not appear.
  EXPECT_EQ(names(kits), (std::vector<std::string>{"Alpha", "beta", "Dune Hall", "Ant (user)", "zed (user)"}));
  const lib::KitInfo& beta = kits[1];
  EXPECT_EQ(beta.id, "beta");
  // The manifest says "Acoustic"; the category is given in lower case.
  EXPECT_EQ(beta.category, "acoustic");
  EXPECT_EQ(beta.pads, 2u);
  // The size covers the whole kit folder, manifest included. The manifest's part is taken from the
  // disk, so editing its text in Root does not upset the sum.
  EXPECT_EQ(beta.bytes, 1234u + fs::file_size(r.root() / "beta" / "kit.json"));
  EXPECT_EQ(beta.dir, r.root() / "beta");
  // Alpha's manifest names no category, and this is what such a kit gets. The user kits name none
  // either, but are given "user" below.
  EXPECT_EQ(kits[0].category, "electronic");
  EXPECT_EQ(kits[0].mics, (std::vector<std::string>{"close", "room"}));
  EXPECT_EQ(kits[3].category, "user");
  // A root that does not exist gives an empty list rather than a failure.
  EXPECT_TRUE(lib::installed(r.root() / "nowhere").empty());
}

TEST(TonnellLibrary, SizeCountsTheSamplesWhereverTheManifestKeepsThem) {
  // Kits made by packs and the starter kit keep their samples beside kit.json or in folders of
  // their own naming, not only in "samples".
  Root r;
  const std::string manifest = R"({"name": "loose"})";
  r.kit("loose", manifest);
  write_bytes(r.root() / "loose" / "kick.flac", std::string(700000, 'k'));
  write_bytes(r.root() / "loose" / "one-shots" / "snare.flac", std::string(400000, 's'));
  const auto kit = lib::info(r.root() / "loose", false);
  ASSERT_TRUE(kit);
  // 700000 beside the manifest + 400000 in "one-shots" + the 17 bytes of the manifest = 1100017.
  EXPECT_EQ(kit->bytes, 1100000u + manifest.size());
}

TEST(TonnellLibrary, FindingAKitFromWords) {
  Root r;
  // Turns "no kit" into the text "none", which is not the id of a kit in Root, so hits and misses
  // can be compared alike.
  auto id_of = [&](std::string_view query) {
    auto k = lib::find_installed(r.root(), query);
    return k ? k->id : std::string("none");
  };
  EXPECT_EQ(id_of("Dune Hall"), "dune-hall");  // through its slug
  EXPECT_EQ(id_of("  ALPHA "), "Alpha");       // lower-cased id
  EXPECT_EQ(id_of("hall"), "dune-hall");       // contained
  // A kit of the user group is found by its bare id, without "user/" in front.
  EXPECT_EQ(id_of("zed"), "zed");
  EXPECT_EQ(id_of("nothing like it"), "none");
  // Queries without a letter or digit must find nothing. An empty text is contained in every id,
  // so a plain containment match would answer with some kit.
  for (const char* nameless : {"", "  ", "/", "!!"}) EXPECT_EQ(id_of(nameless), "none") << nameless;
  // A query may also be a folder's full path; the kit found that way still has to be known as a
  // user kit.
  const auto by_path = lib::find_installed(r.root(), (r.root() / "user" / "Ant").string());
  ASSERT_TRUE(by_path);
  EXPECT_TRUE(by_path->user);
  EXPECT_FALSE(lib::find_installed(r.root(), (r.root() / "broken").string()));  // no search follows
  // HOME points at the kits root, so "~/beta" stands for root/beta. The root passed below does not
  // exist, which leaves the expanded path as the only way to find the kit.
  Env home("HOME", r.root().c_str());
  const auto expanded = lib::find_installed("/nonexistent", "~/beta");
  ASSERT_TRUE(expanded);
  EXPECT_EQ(expanded->dir, r.root() / "beta");
}

TEST(TonnellLibrary, NamesAndFolderNamesMatchPython) {
  auto doc = plenvor::json::parse(read_bytes(PLENVOR_TEST_DATA "/tonnell_kit_names.json"));
  ASSERT_TRUE(doc);
  // Guards against a data file that has lost its rows: the loop would then check little or nothing
  // and still pass.
  ASSERT_GE(doc->size(), 20u);
  // Each row holds the input text, the name expected from it and the slug expected from it, in
  // that order.
  for (const auto& row : *doc) {
    const std::string text = row[0].get<std::string>();
    EXPECT_EQ(lib::name_from_id(text), row[1].get<std::string>()) << text;
    EXPECT_EQ(lib::slugify(text), row[2].get<std::string>()) << text;
  }
}

TEST(TonnellLibrary, FolderSizesFollowNoLinks) {
  plenvor::test::KitFolder f{"sizes"};
  const fs::path s = f.path() / "samples";
  write_bytes(s / "a.wav", std::string(100, 'a'));
  write_bytes(s / "sub/b.wav", std::string(20, 'b'));
  write_bytes(f.outside("elsewhere/big.wav"), std::string(5000, 'x'));
  // The target is resolved from samples/sub, so it leads back to samples; a walk that followed it
  // would meet the same files again and again.
  fs::create_directory_symlink("..", s / "sub" / "loop");            // a loop back up the tree
  fs::create_directory_symlink(f.outside("elsewhere"), s / "away");  // a folder outside
  // A link counts with its own size, which is the length of the target text it stores: 2 for "..",
  // plus the length of the other target's path.
  const uint64_t links = fs::read_symlink(s / "sub" / "loop").native().size() +
                         fs::read_symlink(s / "away").native().size();
  // 100 + 20 bytes of real files, plus the links themselves. The 5000 bytes of big.wav would show
  // here if "away" were followed.
  EXPECT_EQ(lib::dir_bytes(s), 120 + links);
  EXPECT_EQ(lib::dir_bytes(f.outside("missing")), 0u);
  // A loop under the kits root keeps listing finite too.
  fs::create_directory_symlink(f.path(), f.path() / "samples" / "root-loop");
  write_bytes(f.path() / "kit.json", "{}");
  // The fixture's parent acts as the kits root, so the fixture folder is itself the one kit, and
  // must be listed once although root-loop leads back to it.
  EXPECT_EQ(lib::installed(f.path().parent_path()).size(), 1u);
}

TEST(TonnellLibrary, PackRecordsRead) {
  // Covers the accepted forms: an object with an unknown key, which is ignored, an object with
  // just an id, and an array giving the values in field order.
  auto packs = lib::parse_packs(R"([{"id": "oak", "name": "Oak", "tags": ["a"], "bytes": 12, "sha256": "AB", "x": 1},
    {"id": "only"}, ["arr", "Arr", "", [], "", "", "", 5, ""]])");
  ASSERT_TRUE(packs) << packs.error().message();
  ASSERT_EQ(packs->size(), 3u);
  EXPECT_EQ(packs->at(0), (lib::PackInfo{"oak", "Oak", "", {"a"}, "", "", "", 12, "AB"}));
  lib::PackInfo only;
  only.id = "only";
  EXPECT_EQ(packs->at(1), only);
  EXPECT_EQ(packs->at(2).bytes, 5u);
  // The messages are compared whole, so the columns matter. In the first text column 14 is the
  // brace that closes the record, where the lack of an id becomes certain; in the second it is the
  // opening quote of the repeated key.
  const std::vector<std::pair<std::string, std::string>> bad = {
      {R"([{"name": "x"}])", "missing field `id` at line 1 column 14"},
      {R"([{"id": "a", "id": "b"}])", "duplicate field `id` at line 1 column 14"},
      {R"([{"id": 5}])", "invalid type: integer `5`, expected a string at line 1 column 9"},
      {R"({"id": "a"})", "invalid type: object, expected a sequence at line 1 column 1"},
  };
  for (const auto& [text, message] : bad) {
    auto got = lib::parse_packs(text);
    ASSERT_FALSE(got) << text;
    EXPECT_EQ(got.error().message(), message) << text;
  }
}

TEST(TonnellLibrary, PacksIndexOnlineOfflineAndCached) {
  plenvor::test::KitFolder f{"index"};
  const fs::path root = f.path() / "kits";
  const std::string base = "file://" + f.outside("service").string() + "/";
  EXPECT_TRUE(lib::pack_index(root, base, false)->empty());  // nothing read yet: empty, not an error
  EXPECT_EQ(lib::pack_index(root, base, true).error().message,
            "cannot read " + f.outside("service/index.json").string() + ": No such file or directory");
  write_bytes(f.outside("service/index.json"), "[{\"id\": \"oak\", \"name\": \"Oak\"}, {\"id\": \"elm\"}]");
  auto online = lib::pack_index(root, base, true);
  ASSERT_TRUE(online) << online.error().message;
  ASSERT_EQ(online->size(), 2u);
  // The cache file: compact, every key, and what an offline read for the base gives back.
  const std::string cached = read_bytes(root / ".packs-index.json");
  EXPECT_EQ(cached, lib::write_index_file(base, *online));
  // The file is an array that starts with its base: two characters before the base and two after
  // it make the 4.
  EXPECT_EQ(cached.substr(0, base.size() + 4), "[\"" + base + "\",");
  EXPECT_NE(cached.find("{\"id\":\"elm\",\"name\":\"\",\"category\":\"\",\"tags\":[],\"about\":\"\",\"license\":\"\","
                        "\"credit\":\"\",\"bytes\":0,\"sha256\":\"\"}"),
            std::string::npos);
  // With the source gone, the offline read below can only answer from what the online read kept.
  fs::remove(f.outside("service/index.json"));
  EXPECT_EQ(*lib::pack_index(root, base, false), *online);
  // A kept list belongs to the base it was fetched from; asking for another base must not return
  // it.
  EXPECT_TRUE(lib::pack_index(root, "file:///other/", false)->empty());
  // An index that is not JSON, or lacks an id, leaves memo and file as they were.
  write_bytes(f.outside("service/index.json"), "<html>");
  EXPECT_TRUE(lib::pack_index(root, base, true).error().message.starts_with("the pack index is not valid: "));
  write_bytes(f.outside("service/index.json"), "[{\"name\": \"x\"}]");
  EXPECT_EQ(lib::pack_index(root, base, true).error().message,
            "the pack index is not valid: missing field `id` at line 1 column 14");
  EXPECT_EQ(read_bytes(root / ".packs-index.json"), cached);
  EXPECT_EQ(lib::pack_index(root, "", true).error().message, "could not fetch the pack list: no packs address is set");
}

TEST(TonnellLibrary, PackIndexSizeAndEntriesAreBounded) {
  plenvor::test::KitFolder f{"big-index"};
  const fs::path root = f.path() / "kits";
  const std::string base = "file://" + f.outside("service").string() + "/";
  // Packs past the limit are refused as the list is read, whether online or from the cache file.
  std::string many = "[";
  // The loop runs up to and including MAX_PACKS, so the list is exactly one pack too long: 4097
  // against a limit of 4096.
  for (size_t i = 0; i <= lib::MAX_PACKS; ++i) many += std::string(i ? "," : "") + "{\"id\": \"p" + std::to_string(i) + "\"}";
  many += "]";
  auto counted = lib::parse_packs(many);
  ASSERT_FALSE(counted);
  EXPECT_EQ(counted.error().message(), "more than 4096 packs, the limit of the pack index at line 1 column 1");
  write_bytes(f.outside("service/index.json"), many);
  EXPECT_EQ(lib::pack_index(root, base, true).error().message,
            "the pack index is not valid: more than 4096 packs, the limit of the pack index at line 1 column 1");
  fs::create_directories(root);
  write_bytes(root / ".packs-index.json", "[\"" + base + "\"," + many + "]");
  // A cache file that breaks the limit counts as holding nothing; the caller gets an empty list,
  // not an error.
  EXPECT_TRUE(lib::cached_index(root).empty());
  // Few packs holding many values, and a text past the size limit.
  std::string tags = "[{\"id\": \"a\", \"tags\": [\"t\"";
  while (tags.size() < lib::INDEX_LIMIT - 16) tags += ",\"t\"";
  // The text ends at least 10 bytes below INDEX_LIMIT, so it is the number of values, about a
  // million, that gets it refused and not its size.
  tags += "]}]";
  // Finding the text at position 0 makes this a prefix check; the column is left open.
  EXPECT_EQ(lib::parse_packs(tags).error().message().rfind("more than 262144 values at line 1 column ", 0), 0u);
  write_bytes(f.outside("service/index.json"), std::string(lib::INDEX_LIMIT + 1, ' '));
  const std::string too_big = lib::pack_index(root, base, true).error().message;
  EXPECT_NE(too_big.find("larger than the limit of 4194304 bytes"), std::string::npos) << too_big;
}

TEST(TonnellLibrary, PlacesFromTheEnvironment) {
  {
    Env url("PLENVOR_PACKS_URL", nullptr);
    EXPECT_EQ(lib::packs_url(), "");  // no address is built in
  }
  // A closing slash is added where it is missing and not doubled where it is present. The byte
  // 0xff cannot occur in UTF-8, and such a value counts as no address.
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"https://packs.example/x", "https://packs.example/x/"}, {"https://p/", "https://p/"}, {"", "/"}, {"\xff", ""}};
  for (const auto& [value, expected] : cases) {
    Env url("PLENVOR_PACKS_URL", value);
    EXPECT_EQ(lib::packs_url(), expected) << value;
  }
  {
    // The tilde is kept as written here, unlike in find_installed, which expands it.
    Env dir("PLENVOR_KITS_DIR", "~/kits");
    EXPECT_EQ(lib::kits_root(), fs::path("~/kits"));
  }
  Env dir("PLENVOR_KITS_DIR", nullptr);
  Env home("HOME", "/home/someone");
  EXPECT_EQ(lib::kits_root(), fs::path("/home/someone/Music/Plenvor/Kits"));
}

TEST(TonnellLibrary, InstalledNowRaisesTheCounterAndTellsListeners) {
  // The counter belongs to the whole process and other tests may have raised it, so only the
  // difference is checked.
  const uint64_t before = lib::generation();
  // The listeners outlive the test in the library's list: they share what they write to and leave
  // the list at the next announcement once the test is over.
  struct Heard {
    std::vector<std::string> ids;
    bool over = false;
  };
  auto heard = std::make_shared<Heard>();
  // A listener's answer decides its future: true keeps it in the list, false drops it after this
  // call.
  lib::add_listener([heard](const std::string& id) {
    if (heard->over) return false;
    heard->ids.push_back("once:" + id);
    lib::add_listener([heard](const std::string& id2) {  // registered while announcing: kept
      if (heard->over) return false;
      heard->ids.push_back("late:" + id2);
      return true;
    });
    return false;
  });
  lib::add_listener([heard](const std::string& id) {
    if (heard->over) return false;
    heard->ids.push_back("always:" + id);
    return true;
  });
  lib::installed_now("oak");
  lib::installed_now("elm");
  EXPECT_EQ(lib::generation(), before + 2);
  // For "oak" the first listener reports, registers the late one and drops out; the late one is
  // not called in that same announcement. For "elm" it comes before "always", though registered
  // after it: listeners added during an announcement go ahead of those that stayed.
  EXPECT_EQ(heard->ids, (std::vector<std::string>{"once:oak", "always:oak", "late:elm", "always:elm"}));
  heard->over = true;
}
