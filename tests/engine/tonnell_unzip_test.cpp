// The packs' ZIP reader: archives made by other archivers read the same as `unzip -p` reads them,
// hostile archives are refused before anything is inflated, and entry names become paths that
// cannot leave their folder.
#include <gtest/gtest.h>


#include "dsp/tonnell/unzip/unzip.h"
#include "support/file_bytes.h"
#include "support/kit_folder.h"
#include "support/process.h"
#include "support/zip_writer.h"

namespace unzip = plenvor::dsp::tonnell::unzip;
using plenvor::test::make_zip;
using plenvor::test::ZipItem;

namespace {

using plenvor::test::read_bytes;

std::string error_of(std::string_view zip, const unzip::Limits& limits = {}) {
  auto read = unzip::entries(zip, limits);
  return read ? "read" : read.error().message;
}

// Archives made by Python's zipfile in a folder of the test's own.
struct Fixtures {
  plenvor::test::KitFolder folder{"zips"};
  Fixtures() {
    const std::string cmd = "/usr/bin/python3 " PLENVOR_TEST_DATA "/../support/zip_fixtures.py " + folder.path().string();
    EXPECT_EQ(plenvor::test::run(cmd).status, 0);
  }
  std::string zip(const char* name) const { return read_bytes(folder.path() / name); }
};

}  // namespace

TEST(TonnellUnzip, EntriesEqualWhatUnzipExtracts) {
  Fixtures f;
  const std::filesystem::path archive = f.folder.path() / "plain.zip";
  auto read = unzip::entries(read_bytes(archive));
  ASSERT_TRUE(read) << read.error().message;
  std::vector<std::string> names;
  for (const unzip::Entry& e : *read) {
    names.push_back(e.name);
    const auto expected = plenvor::test::run("unzip -p '" + archive.string() + "' '" + e.name + "'");
    ASSERT_EQ(expected.status, 0) << e.name;
    EXPECT_EQ(e.data, expected.out) << e.name;
  }
  // Folder entries are left out; the rest in directory order.
  EXPECT_EQ(names, (std::vector<std::string>{"Kit/kit.json", "Kit/samples/noise.bin", "Kit/samples/ramp.bin",
                                             "Kit/empty.txt", "caf\u00e9.txt"}));
}

TEST(TonnellUnzip, ArchiverFeaturesTheReaderRefuses) {
  Fixtures f;
  EXPECT_EQ(error_of(f.zip("bzip2.zip")), "kit.json: zip compression method 12 is not supported");
  EXPECT_EQ(error_of(f.zip("lzma.zip")), "kit.json: zip compression method 14 is not supported");
  EXPECT_EQ(error_of(f.zip("zip64.zip")), "zip64 archives are not supported");
  auto link = unzip::directory(f.zip("link.zip"));
  ASSERT_TRUE(link);
  EXPECT_TRUE(link->at(0).link);
}

TEST(TonnellUnzip, FormsAnArchiveMayTake) {
  // A comment of the longest length, backslashes, a folder without its own entry, an empty archive.
  const std::string long_comment(65535, 'c');
  auto read = unzip::entries(make_zip({{"Kit\\samples\\kick.wav", "abc"}, {"top.txt", "x", 0}}, long_comment));
  ASSERT_TRUE(read) << read.error().message;
  ASSERT_EQ(read->size(), 2u);
  EXPECT_EQ(read->at(0).name, "Kit/samples/kick.wav");
  EXPECT_EQ(read->at(0).data, "abc");
  auto empty = unzip::entries(make_zip({}));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  // The end record hidden by a comment one byte longer than any can be is not found.
  std::string hidden = make_zip({{"a", "b"}});
  hidden += std::string(65536 - 22 + 23, 'x');
  EXPECT_EQ(error_of(hidden), "not a zip archive");
}

TEST(TonnellUnzip, HostileArchivesAreRefused) {
  const std::string mib(1 << 20, 'k');
  ZipItem overlong{"bomb.wav", "", 8, plenvor::test::zeros_stream(4096), uint32_t{1} << 20};
  ZipItem honest{"big.wav", "", 8, plenvor::test::zeros_stream(3072), uint32_t{3} << 30};
  ZipItem lying_descriptor{"kick.wav", "abcdef"};
  lying_descriptor.descriptor = true;
  lying_descriptor.descriptor_size = 600;
  ZipItem short_stored{"s.wav", "abcdef", 0, std::string("abc"), uint32_t{6}};
  ZipItem short_deflate{"d.wav", "abcdef", 8, std::nullopt, uint32_t{7}};
  ZipItem alias{"again.wav"};
  alias.same_as = 0;
  std::vector<ZipItem> tiny;
  for (int i = 0; i < 65535; ++i) tiny.push_back({"f" + std::to_string(i), "", 0});
  const std::string good = make_zip({{"a.wav", "abc"}, {"b.wav", "defg"}});
  std::string cut_directory = good;  // the second directory record left out, the end record kept
  const size_t end = plenvor::test::end_record(good);
  cut_directory.erase(end - (46 + 5), 46 + 5);
  std::string wrong_start = good;
  wrong_start.replace(end + 16, 4, std::string(4, '\0'));
  std::string beyond = good;
  beyond[end + 19] = '\x7f';  // the directory offset past the end

  struct Case {
    const char* what;
    std::string zip;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"declares 1 MiB, inflates to 4 GiB", make_zip({overlong}), "bomb.wav: size does not match the archive"},
      {"honestly declares 3 GiB from 3 MiB", make_zip({honest}),
       "big.wav: expands more than 200 times, more than a pack may"},
      {"65,535 tiny entries", make_zip(tiny), "the archive has 65535 entries, more than the 16384 a pack may hold"},
      {"overlapping entries", make_zip({{"kick.wav", mib}, alias}), "again.wav: overlaps another entry of the archive"},
      {"descriptor disagrees", make_zip({lying_descriptor}), "kick.wav: size does not match the archive"},
      {"stored sizes differ", make_zip({short_stored}), "s.wav: size does not match the archive"},
      {"deflate shorter than declared", make_zip({short_deflate}), "d.wav: size does not match the archive"},
      {"directory cut short", cut_directory, "zip is truncated"},
      {"directory at a local header", wrong_start, "broken zip central directory"},
      {"directory beyond the end", beyond, "zip is truncated"},
      {"too short", "PK", "not a zip archive"},
      {"not deflate data", make_zip({{"x.wav", "abc", 8, std::string("\xff\xff\xff", 3)}}),
       "cannot inflate x.wav: invalid block type"},
      {"stream cut", make_zip({{"c.wav", mib, 8, plenvor::test::raw_deflate(mib).substr(0, 100)}}),
       "cannot inflate c.wav: the compressed data ends early"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.zip), c.message) << c.what;

  // Over the total: the cap lowered to 1 MiB, two honest entries of 1 MiB each.
  EXPECT_EQ(error_of(make_zip({{"a", mib, 0}, {"b", mib, 0}}), unzip::Limits{.total = 1 << 20}),
            "the archive unpacks to more than 1 MiB, more than a pack may");
}

TEST(TonnellUnzip, EveryCutBeforeTheEndRecordIsRefused) {
  // The archive cut at every length with its end record put back: every offset it holds now
  // points past what is left, and each is bounds-checked before it is read.
  const std::string good = make_zip({{"Kit/kit.json", "{\"name\": \"x\"}"}, {"Kit/a.wav", std::string(5000, 'a'), 0}});
  const size_t end = plenvor::test::end_record(good);
  for (size_t n = 0; n < end; ++n) {
    const std::string cut = good.substr(0, n) + good.substr(end);
    EXPECT_FALSE(unzip::entries(cut)) << n;
  }
}

TEST(TonnellUnzip, SafePaths) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"kick.wav", "kick.wav"},
      {"a//b/./c/", "a/b/c"},
      {"./kit.json", "kit.json"},
      {"/etc/x", std::nullopt},
      {"a/../b", std::nullopt},
      {"..", std::nullopt},
      {"samples/..", std::nullopt},
      {"", std::nullopt},
      {".", std::nullopt},
      {"./", std::nullopt},
      {std::string("a\0/b", 4), std::nullopt},
      {"...", "..."},
      {"C:/x", "C:/x"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(unzip::safe_path(name), expected) << name;
}
