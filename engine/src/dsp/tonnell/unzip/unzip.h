// The kit packs' ZIP reader: walks an archive held in memory through its central directory and
// inflates its file entries (stored and deflate only; ZIP64 refused), and turns an entry's name
// into a relative path that cannot leave the folder it is joined to.
//
// Before anything is inflated the whole directory is checked: every record and its local header
// lie inside the archive, no two entries share bytes, and the entry count, the total size and each
// entry's expansion stay within `Limits`, so that a hostile archive is refused before a byte of it
// reaches the disk. Inflation stops at the size the directory declares.
//
// Runs on the pack installer's thread; never on the audio thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result/result.h"

namespace plenvor::dsp::tonnell::unzip {

// What one pack may hold. A kit is a manifest and a few thousand sample files at most.
struct Limits {
  size_t entries = 16384;                // directory records, folders included
  uint64_t total = uint64_t{2} << 30;    // declared uncompressed bytes of all entries
  uint64_t ratio = 200;                  // uncompressed bytes per compressed byte of one entry...
  uint64_t ratio_slack = uint64_t{1} << 20;  // ...beyond this many (silence compresses very well)
};

// One file entry of the directory, located and checked but not inflated.
struct Item {
  std::string name;  // backslashes turned into "/"; invalid UTF-8 replaced
  uint16_t method = 0;
  bool link = false;     // marked as a symbolic link by the archiver
  uint64_t offset = 0;   // of its compressed data in the archive
  uint32_t packed = 0;   // compressed size
  uint32_t size = 0;     // uncompressed size
};

// One file with its uncompressed bytes.
struct Entry {
  std::string name;
  std::string data;
};

// The file entries in directory order (folder entries left out), or the first fault found.
Result<std::vector<Item>> directory(std::string_view archive, const Limits& limits = {});

// Receives an entry's bytes piece by piece; a failure stops the inflation and is passed on.
using Sink = std::function<Status(std::string_view piece)>;

// Inflates one entry of `directory(archive)` into `sink`; fails with "{name}: size does not match
// the archive" as soon as the data would pass the declared size, or when it ends short of it.
Status inflate(std::string_view archive, const Item& item, const Sink& sink);

// Every file entry with its bytes, in directory order.
Result<std::vector<Entry>> entries(std::string_view archive, const Limits& limits = {});

// The name's plain components joined with "/"; none for an absolute name, one with a ".."
// component or a NUL byte, or one with no plain component at all.
std::optional<std::string> safe_path(std::string_view name);

}  // namespace plenvor::dsp::tonnell::unzip
