// Pack installation from a local folder and from the test's own HTTPS server: the kit lands whole
// in the kits root, the status table tells each outcome, and hostile packs and indexes leave the
// kits root byte for byte as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>

#include "dsp/tonnell/library/fetch.h"
#include "dsp/tonnell/library/generation.h"
#include "dsp/tonnell/library/index.h"
#include "dsp/tonnell/library/install.h"
#include "json/write.h"
#include "support/file_bytes.h"
#include "support/kit_folder.h"
#include "support/pack_server.h"
#include "support/process.h"
#include "support/zip_writer.h"

namespace lib = plenvor::dsp::tonnell::library;
namespace fs = std::filesystem;
using plenvor::test::ZipItem;
using namespace std::chrono_literals;

namespace {

using plenvor::test::read_bytes;
using plenvor::test::write_bytes;

// Every file, folder and link below a folder with what it holds; the cached packs index left out
// (any online read of an index rewrites it).
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
    const std::string rel = fs::relative(it->path(), dir).string();
    if (rel == ".packs-index.json") continue;
    if (it->is_symlink()) out[rel] = "link:" + fs::read_symlink(it->path()).string();
    else if (it->is_directory()) out[rel] = "folder";
    else out[rel] = read_bytes(it->path());
  }
  return out;
}

const std::string KIT_JSON = R"({"name": "Oak Kit", "pads": [{"note": 36, "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "samples/kick.wav"}}]}]}]})";

std::vector<ZipItem> oak_items() {
  return {{"Oak/", "", 0},
          {"Oak/kit.json", KIT_JSON},
          {"Oak/samples/kick.wav", std::string(40000, 'k')},
          {"Oak/__MACOSX/junk", "x"},
          {"Oak/samples/._kick.wav", "x"},
          {"__MACOSX/Oak/._kit.json", "x"},
          {"README.txt", "outside the kit folder"}};
}

// A packs service in a folder: index.json and one archive per pack.
struct Service {
  fs::path dir;
  std::vector<lib::PackInfo> packs;
  void add(const std::string& id, const std::string& name, const std::string& zip, bool publish = true) {
    write_bytes(dir / (id + ".zip"), zip);
    lib::PackInfo p;
    p.id = id;
    p.name = name;
    if (publish) {
      p.bytes = zip.size();
      p.sha256 = lib::sha256_hex(zip);
    }
    packs.push_back(p);
    std::string index = lib::write_index_file("", packs);
    write_bytes(dir / "index.json", index.substr(4, index.size() - 5));  // the list without the base
  }
};

// Waits (bounded) until the entry for `id` is final.
lib::InstallStatus final_status(const std::string& id) {
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < until) {
    auto s = lib::status_of(id);
    if (s && (s->stage == "done" || s->stage == "failed")) return *s;
    std::this_thread::sleep_for(5ms);
  }
  ADD_FAILURE() << id << " did not finish";
  return {};
}

void wait_for_generation(uint64_t value) {
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (lib::generation() < value && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(lib::generation(), value);
}

// Fetches trust the test server's own certificate authority from now on.
void trust(const plenvor::test::PackServer& server) {
  lib::FetchOptions o;
  o.ca_file = server.ca_file();
  lib::set_fetch_options(o);
}

struct Folders {
  explicit Folders(const std::string& name = "kits") : folder(name) {}
  plenvor::test::KitFolder folder;
  fs::path root = folder.path();
  Service service{folder.outside("service"), {}};
  std::string base = "file://" + service.dir.string() + "/";
};

}  // namespace

TEST(TonnellInstall, FromALocalFolderByIdAndByName) {
  Folders f;
  f.service.add("oak", "Oak Kit", plenvor::test::make_zip(oak_items()));
  const uint64_t before = lib::generation();
  auto done = lib::install(f.root, f.base, "oak");
  ASSERT_TRUE(done) << done.error().message;
  EXPECT_EQ(*done, f.root / "oak");
  EXPECT_EQ(snapshot(f.root / "oak"), (std::map<std::string, std::string>{{"kit.json", KIT_JSON},
                                                                          {"samples", "folder"},
                                                                          {"samples/kick.wav", std::string(40000, 'k')}}));
  EXPECT_EQ(lib::generation(), before + 1);
  const std::string size = std::to_string(fs::file_size(f.service.dir / "oak.zip"));
  EXPECT_EQ(plenvor::json::write_compact(lib::status_json(*lib::status_of("oak"))),
            "{\"bytes\":" + size + ",\"error\":null,\"id\":\"oak\",\"missing\":false,\"name\":\"Oak Kit\",\"path\":\"" +
                (f.root / "oak").string() + "\",\"stage\":\"done\",\"total\":" + size + "}");

  // Again by its display name in another case, over the installed copy: both entries end done.
  write_bytes(f.root / "oak" / "stale.wav", "from the earlier copy");
  done = lib::install(f.root, f.base, "OAK kit");
  ASSERT_TRUE(done) << done.error().message;
  EXPECT_FALSE(fs::exists(f.root / "oak" / "stale.wav"));
  EXPECT_EQ(lib::status_of("OAK kit")->path, lib::status_of("oak")->path);
  EXPECT_EQ(lib::status_of("oak")->stage, "done");
  EXPECT_EQ(lib::generation(), before + 3);
  // Nothing but the kit and the cached index is left in the root.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(f.root)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".packs-index.json", "oak"}));
}

TEST(TonnellInstall, MissingPacksAndTheCachedIndex) {
  Folders f;
  f.service.add("oak", "Oak", plenvor::test::make_zip(oak_items()));
  f.service.add("elm", "Elm", plenvor::test::make_zip(oak_items()), false);  // a local pack may go unpublished
  auto missing = lib::install(f.root, f.base, "pine");
  EXPECT_EQ(missing.error().message, "no pack 'pine' in the index. Packs: oak, elm");
  EXPECT_TRUE(lib::status_of("pine")->missing);
  EXPECT_EQ(lib::status_of("pine")->stage, "failed");
  // The index is cached now: a pack in it installs without the service's index.
  fs::remove(f.service.dir / "index.json");
  auto elm = lib::install(f.root, f.base, "elm");
  ASSERT_TRUE(elm) << elm.error().message;
}

TEST(TonnellInstall, FromTheLoopbackHttpsServer) {
  plenvor::test::PackServer server;
  ASSERT_TRUE(server.ready());
  trust(server);
  Folders f;
  f.service.dir = server.files();
  f.service.add("oak", "Oak", plenvor::test::make_zip(oak_items()));
  // The digest the index publishes is what sha256sum says of the archive.
  const auto sum = plenvor::test::run("sha256sum '" + (server.files() / "oak.zip").string() + "'");
  EXPECT_EQ(sum.out.substr(0, 64), f.service.packs[0].sha256);
  f.service.add("bare", "Bare", plenvor::test::make_zip(oak_items()), false);
  const std::string base = server.https("/files/");
  const uint64_t before = lib::generation();
  lib::install_async(f.root, base, "oak");
  const lib::InstallStatus s = final_status("oak");
  EXPECT_EQ(s.stage, "done") << s.error.value_or("");
  EXPECT_EQ(s.bytes, fs::file_size(server.files() / "oak.zip"));
  EXPECT_EQ(s.total, s.bytes);
  wait_for_generation(before + 1);
  EXPECT_EQ(read_bytes(f.root / "oak" / "kit.json"), KIT_JSON);
  // Over the network a pack must publish its digest.
  EXPECT_EQ(lib::install(f.root, base, "bare").error().message,
            "the pack index publishes no checksum for 'bare', so its download cannot be checked");
  EXPECT_FALSE(fs::exists(f.root / "bare"));
}

// An index that publishes 1,000 bytes against a pack that is far larger (a local file of 1 MB, a
// server that would send 1 GiB): the download stops 64 KiB past the published size and the
// mismatch is named; nothing lands in the kits root.
TEST(TonnellInstall, ADownloadStopsNearTheSizeTheIndexPublishes) {
  plenvor::test::PackServer server;
  ASSERT_TRUE(server.ready());
  trust(server);
  Folders local("local"), remote("remote");
  local.service.add("oak", "Oak", std::string(1000, 'z'));
  write_bytes(local.service.dir / "oak.zip", std::string(1 << 20, 'z'));
  remote.service.dir = server.files();
  remote.service.add("oak", "Oak", std::string(1000, 'z'));
  for (auto [f, base] : {std::pair{&local, local.base}, {&remote, server.https("/endless/")}}) {
    const auto before = snapshot(f->root);
    auto got = lib::install(f->root, base, "oak");
    ASSERT_FALSE(got) << base;
    EXPECT_EQ(got.error().message, "download size over 66536 does not match the index (1000)") << base;
    EXPECT_LE(lib::status_of("oak")->bytes, 66536u) << base;
    EXPECT_EQ(snapshot(f->root), before) << base;
  }
}

TEST(TonnellInstall, HostilePacksLeaveTheKitsRootAsItWas) {
  Folders f;
  const std::string good = plenvor::test::make_zip(oak_items());
  f.service.add("oak", "Oak", good);
  ASSERT_TRUE(lib::install(f.root, f.base, "oak"));
  ZipItem link{"Oak/samples/kick.wav", "/etc/passwd", 0};
  link.link = true;
  struct Case {
    std::string what;
    std::string zip;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a .. name", plenvor::test::make_zip({{"Oak/kit.json", KIT_JSON}, {"Oak/../../escape.wav", "x"}}),
       "unsafe path in pack: Oak/../../escape.wav"},
      {"an absolute name", plenvor::test::make_zip({{"kit.json", KIT_JSON}, {"/tmp/escape.wav", "x"}}),
       "unsafe path in pack: /tmp/escape.wav"},
      {"a backslash name", plenvor::test::make_zip({{"kit.json", KIT_JSON}, {"..\\escape.wav", "x"}}),
       "unsafe path in pack: ../escape.wav"},
      {"a link", plenvor::test::make_zip({{"Oak/kit.json", KIT_JSON}, link}), "unsafe path in pack: Oak/samples/kick.wav"},
      {"kit.json two deep", plenvor::test::make_zip({{"a/b/kit.json", KIT_JSON}}), "the pack has no kit.json"},
      {"not a kit", plenvor::test::make_zip({{"kit.json", "{\"pads\": 5}"}}), "is not a valid kit"},
      {"a bomb", plenvor::test::make_zip({{"kit.json", "", 8, plenvor::test::zeros_stream(64), 100}}),
       "kit.json: size does not match the archive"},
      {"not a zip", "just text", "not a zip archive"},
  };
  const auto before = snapshot(f.root);
  int n = 0;
  for (const Case& c : cases) {
    Folders bad("bad" + std::to_string(n++));
    bad.service.add("oak", "Oak", c.zip);
    auto got = lib::install(f.root, bad.base, "oak");
    ASSERT_FALSE(got) << c.what;
    EXPECT_NE(got.error().message.find(c.message), std::string::npos) << c.what << ": " << got.error().message;
    EXPECT_EQ(snapshot(f.root), before) << c.what;
  }
  // What the index says must hold of the download; each index at a base of its own.
  auto install_listed = [&](uint64_t bytes, const std::string& digest) {
    Folders listed("listed" + std::to_string(n++));
    listed.service.add("oak", "Oak", good);
    listed.service.packs[0].bytes = bytes;
    listed.service.packs[0].sha256 = digest;
    listed.service.add("other", "Other", good);  // writes the index again, with these values
    return lib::install(f.root, listed.base, "oak");
  };
  std::string upper = lib::sha256_hex(good);
  for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  EXPECT_EQ(install_listed(good.size(), std::string(64, 'a')).error().message,
            "checksum mismatch: the download is damaged or not the published pack (got " + lib::sha256_hex(good) + ")");
  EXPECT_EQ(install_listed(7, upper).error().message,
            "download size " + std::to_string(good.size()) + " does not match the index (7)");
  EXPECT_EQ(snapshot(f.root), before);
  // An upper-case digest with white space around it matches.
  EXPECT_TRUE(install_listed(good.size(), " " + upper + "\n"));
}

TEST(TonnellInstall, PackIdsThatAreNoFolderNames) {
  for (const char* id : {"../up", ".hidden", "a/b", "a b", "..", "x\\y", ""}) EXPECT_FALSE(lib::valid_pack_id(id)) << id;
  for (const char* id : {"oak", "Oak_2.0", "a-b", "a.b"}) EXPECT_TRUE(lib::valid_pack_id(id)) << id;
  Folders f;
  f.service.add("..", "Up", plenvor::test::make_zip(oak_items()));
  EXPECT_EQ(lib::install(f.root, f.base, "Up").error().message, "pack id '..' is not a folder name");
}

TEST(TonnellInstall, TwoConcurrentInstallsOfOnePackLeaveOneIntactKit) {
  Folders f;
  std::vector<ZipItem> items = oak_items();
  for (int i = 0; i < 40; ++i) items.push_back({"Oak/samples/s" + std::to_string(i) + ".wav", std::string(20000, 'a' + i % 26)});
  f.service.add("oak", "Oak Kit", plenvor::test::make_zip(items));
  const uint64_t before = lib::generation();
  lib::install_async(f.root, f.base, "oak");
  lib::install_async(f.root, f.base, "Oak Kit");
  lib::install_async(f.root, f.base, "oak");
  // Every request announces its success (by name: twice), so the counter tells when all three
  // threads are through, whether the third joined the first or ran after it.
  wait_for_generation(before + 4);
  EXPECT_EQ(final_status("oak").stage, "done");
  EXPECT_EQ(final_status("Oak Kit").stage, "done");
  const auto kit = snapshot(f.root / "oak");
  EXPECT_EQ(kit.size(), 43u);
  EXPECT_EQ(kit.at("samples/s39.wav"), std::string(20000, 'a' + 39 % 26));
  for (const auto& e : fs::directory_iterator(f.root))
    EXPECT_TRUE(e.path().filename() == "oak" || e.path().filename() == ".packs-index.json") << e.path();
}

TEST(TonnellInstall, EnsureDownloadOncePerProcess) {
  Folders f;
  ::setenv("PLENVOR_KITS_DIR", f.root.c_str(), 1);
  ::unsetenv("PLENVOR_PACKS_URL");
  lib::ensure_download("dune-hall");  // no address: nothing starts, the status says why
  EXPECT_EQ(lib::status_of("dune-hall")->error, "could not fetch the pack list: no packs address is set");
  f.service.add("oak", "Oak", plenvor::test::make_zip(oak_items()));
  ::setenv("PLENVOR_PACKS_URL", f.base.c_str(), 1);
  lib::ensure_download("elm");  // not in the index: fails once
  EXPECT_EQ(final_status("elm").stage, "failed");
  f.service.add("elm", "Elm", plenvor::test::make_zip(oak_items()));
  lib::ensure_download("elm");  // already attempted in this process: nothing happens
  lib::ensure_download("oak");
  EXPECT_EQ(final_status("oak").stage, "done");
  EXPECT_EQ(lib::status_of("elm")->stage, "failed");
  EXPECT_FALSE(fs::exists(f.root / "elm"));
  ::unsetenv("PLENVOR_KITS_DIR");
  ::unsetenv("PLENVOR_PACKS_URL");
}
