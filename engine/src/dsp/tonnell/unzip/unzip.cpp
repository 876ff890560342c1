/*
 * Reads ZIP archives from a memory view and reports failures as returned errors. The directory
 * walk starts at the end record, follows the central records, checks each file entry against its
 * local header and finally looks for overlaps between entries. The items it returns carry offsets
 * that the inflating step uses as they are, so both steps must be given the same archive bytes.
 * Reading all entries at once chains the two and keeps every result in memory. Names are returned
 * without path checks; turning one into a relative path is a separate call that the caller has to
 * make.
 */
#include "dsp/tonnell/unzip/unzip.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "text/utf8.h"

namespace plenvor::dsp::tonnell::unzip {

namespace {

// The signatures are written as little-endian numbers: the bytes 50 4B 05 06 in the archive read
// back as 0x06054b50.
constexpr uint32_t END_SIGNATURE = 0x06054b50;
constexpr uint32_t CENTRAL_SIGNATURE = 0x02014b50;
constexpr uint32_t LOCAL_SIGNATURE = 0x04034b50;
constexpr uint32_t DESCRIPTOR_SIGNATURE = 0x08074b50;
// ZIP64 puts this value in a 32-bit field whose real value is held elsewhere, so it must not be
// used as a size or an offset.
constexpr uint32_t ALL_ONES = 0xFFFFFFFF;
constexpr size_t END_SIZE = 22;
constexpr size_t CENTRAL_SIZE = 46;
constexpr size_t LOCAL_SIZE = 30;
constexpr size_t MAX_COMMENT = 65535;
// Bit 3 of the entry's flags: the sizes follow the data in a descriptor instead of standing in the
// local header.
constexpr uint16_t DESCRIPTOR_FLAG = 8;
constexpr uint8_t UNIX_HOST = 3;
constexpr uint32_t MODE_TYPE = 0170000;
constexpr uint32_t MODE_LINK = 0120000;

// Does no bounds check, so callers prove the range with `fits` first. The casts to unsigned bytes
// matter where char is signed: a byte of 0x80 or more would otherwise smear ones over the high
// bits. Bytes 34 12 give 0x1234.
uint16_t u16(std::string_view a, uint64_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(a[at]) | static_cast<uint8_t>(a[at + 1]) << 8);
}

uint32_t u32(std::string_view a, uint64_t at) { return u16(a, at) | static_cast<uint32_t>(u16(a, at + 2)) << 16; }

// Whether `n` bytes from `at` lie inside the archive.
bool fits(std::string_view a, uint64_t at, uint64_t n) { return at <= a.size() && n <= a.size() - at; }

Error truncated() { return Error{"zip is truncated"}; }
Error size_mismatch(const std::string& name) { return Error{name + ": size does not match the archive"}; }

// The end record nearest the end, within reach of the longest comment.
std::optional<size_t> find_end(std::string_view a) {
  if (a.size() < END_SIZE) return std::nullopt;
  const size_t last = a.size() - END_SIZE;
  const size_t lowest = last > MAX_COMMENT ? last - MAX_COMMENT : 0;
  // No loop condition, because `at` is unsigned and would wrap below zero; the test against
  // `lowest` ends the search after the last candidate has been read.
  for (size_t at = last;; --at) {
    if (u32(a, at) == END_SIGNATURE) return at;
    if (at == lowest) return std::nullopt;
  }
}

constexpr uint16_t ZIP64_EXTRA = 0x0001;

// Whether an extra field (blocks of id, length, data) holds a ZIP64 block.
bool has_zip64_extra(std::string_view a, uint64_t at, uint64_t length) {
  const uint64_t end = at + length;
  while (at + 4 <= end && fits(a, at, 4)) {
    if (u16(a, at) == ZIP64_EXTRA) return true;
    // Steps over the 4-byte block header and its data, so a block of length 5 moves 9 bytes. A
    // zero length still moves 4, which guarantees that the loop ends.
    at += 4 + u16(a, at + 2);
  }
  return false;
}

// One central-directory record and where its entry's bytes lie in the archive.
struct Record {
  Item item;
  bool folder = false;
  bool zip64 = false;
  uint16_t flags = 0;
  uint64_t start = 0;  // the local header
  uint64_t end = 0;    // past the data and any data descriptor
  uint64_t next = 0;   // the next central-directory record
};

// The central record at `at`: signature, fixed fields and name.
Result<Record> central_record(std::string_view a, uint64_t at) {
  if (!fits(a, at, 4)) return truncated();
  // The signature is tested once its own 4 bytes are known to fit, so a wrong record is reported
  // as broken and a missing one as truncated.
  if (u32(a, at) != CENTRAL_SIGNATURE) return Error{"broken zip central directory"};
  if (!fits(a, at, CENTRAL_SIZE)) return truncated();
  const uint16_t name_length = u16(a, at + 28);
  if (!fits(a, at + CENTRAL_SIZE, name_length)) return truncated();
  Record r;
  r.item.name = text::lossy_utf8(a.substr(at + CENTRAL_SIZE, name_length));
  // Must come before the folder test: a name stored as "kit\" becomes "kit/" and counts as a
  // folder.
  std::replace(r.item.name.begin(), r.item.name.end(), '\\', '/');
  r.folder = !r.item.name.empty() && r.item.name.back() == '/';
  r.flags = u16(a, at + 8);
  r.item.method = u16(a, at + 10);
  r.item.packed = u32(a, at + 20);
  r.item.size = u32(a, at + 24);
  r.start = u32(a, at + 42);
  const auto host = static_cast<uint8_t>(a[at + 5]);
  // The host is the high byte of the version-made-by field, and on Unix the upper 16 bits of the
  // external attributes hold the file mode. Mode 0120777 masked with 0170000 leaves 0120000, a
  // symbolic link.
  r.item.link = host == UNIX_HOST && ((u32(a, at + 38) >> 16) & MODE_TYPE) == MODE_LINK;
  const uint16_t extra_length = u16(a, at + 30);
  r.zip64 = has_zip64_extra(a, at + CENTRAL_SIZE + name_length, extra_length);
  // Not checked here; the `fits` tests of the following call catch a position beyond the
  // directory.
  r.next = at + CENTRAL_SIZE + name_length + extra_length + u16(a, at + 32);
  return r;
}

// The sizes the local header or, when the entry has one, the data descriptor gives must be the
// directory's: readers that trust one or the other would otherwise see different files.
Status check_local_sizes(std::string_view a, Record& r) {
  const Item& it = r.item;
  uint64_t packed = u32(a, r.start + 18), size = u32(a, r.start + 22);
  if (packed == ALL_ONES || size == ALL_ONES) return Error{"zip64 archives are not supported"};
  if (r.flags & DESCRIPTOR_FLAG) {
    uint64_t at = r.end;
    // The descriptor's signature is optional, so the descriptor takes 16 bytes with it and 12
    // without. Its sizes stand 4 and 8 bytes after that point.
    if (fits(a, at, 4) && u32(a, at) == DESCRIPTOR_SIGNATURE) at += 4;
    if (!fits(a, at, 12)) return truncated();
    packed = u32(a, at + 4);
    size = u32(a, at + 8);
    // Moves the entry's end past the descriptor so that the overlap check covers those bytes too.
    r.end = at + 12;
  }
  if (packed != it.packed || size != it.size) return size_mismatch(it.name);
  return {};
}

// Locates a file entry's data through its local header and checks what can be checked before
// inflating it.
Status locate(std::string_view a, Record& r, const Limits& limits) {
  Item& it = r.item;
  // Comes first, since every step below uses these fields as real sizes and offsets.
  if (r.zip64 || it.packed == ALL_ONES || it.size == ALL_ONES || r.start == ALL_ONES)
    return Error{"zip64 archives are not supported"};
  if (it.method != 0 && it.method != 8)
    return Error{it.name + ": zip compression method " + std::to_string(it.method) + " is not supported"};
  if (!fits(a, r.start, 4)) return truncated();
  if (u32(a, r.start) != LOCAL_SIGNATURE) return Error{"broken zip entry " + it.name};
  if (!fits(a, r.start, LOCAL_SIZE)) return truncated();
  const uint16_t name_length = u16(a, r.start + 26), extra_length = u16(a, r.start + 28);
  if (has_zip64_extra(a, r.start + LOCAL_SIZE + name_length, extra_length))
    return Error{"zip64 archives are not supported"};
  // Uses the name and extra lengths of the local header, which may differ from those in the
  // central record.
  it.offset = r.start + LOCAL_SIZE + name_length + extra_length;
  if (!fits(a, it.offset, it.packed)) return truncated();
  r.end = it.offset + it.packed;
  if (Status s = check_local_sizes(a, r); !s) return s;
  // Stored data is handed on as it is, so its two sizes have to be equal.
  if (it.method == 0 && it.packed != it.size) return size_mismatch(it.name);
  // With the default limits, 1000 packed bytes may declare up to 200 x 1000 + 1048576 = 1248576
  // bytes.
  if (it.size > limits.ratio * it.packed + limits.ratio_slack)
    return Error{it.name + ": expands more than " + std::to_string(limits.ratio) +
                 " times, more than a pack may"};
  return {};
}

// No byte of the archive may belong to two entries (one compressed stream listed many times
// multiplies what a small archive unpacks to).
Status check_overlaps(std::vector<Record>& records) {
  // Directory order need not be archive order. Once sorted by start, comparing neighbours is
  // enough: if each entry begins at or after the end of the one before, no two can overlap.
  // Entries that merely touch pass.
  std::sort(records.begin(), records.end(), [](const Record& x, const Record& y) { return x.start < y.start; });
  for (size_t i = 1; i < records.size(); ++i)
    if (records[i].start < records[i - 1].end)
      return Error{records[i].item.name + ": overlaps another entry of the archive"};
  return {};
}

std::string size_text(uint64_t bytes) {
  // Only whole GiB are shown as such: 2147483648 gives "2 GiB", while one and a half GiB gives
  // "1536 MiB".
  if (bytes >= (uint64_t{1} << 30) && bytes % (uint64_t{1} << 30) == 0) return std::to_string(bytes >> 30) + " GiB";
  return std::to_string(bytes >> 20) + " MiB";
}

}  // namespace

Result<std::vector<Item>> directory(std::string_view a, const Limits& limits) {
  const std::optional<size_t> end = find_end(a);
  if (!end) return Error{"not a zip archive"};
  const uint16_t count = u16(a, *end + 10);
  uint64_t at = u32(a, *end + 16);
  if (at == ALL_ONES) return Error{"zip64 archives are not supported"};
  if (count > limits.entries)
    return Error{"the archive has " + std::to_string(count) + " entries, more than the " +
                 std::to_string(limits.entries) + " a pack may hold"};
  std::vector<Item> items;
  std::vector<Record> files;
  uint64_t total = 0;
  // The directory lies before its end record: a record that runs into it is cut short.
  const std::string_view before_end = a.substr(0, *end);
  for (uint16_t i = 0; i < count; ++i) {
    auto record = central_record(before_end, at);
    if (!record) return record.error();
    Record& r = *record;
    at = r.next;
    if (r.folder) continue;
    if (Status s = locate(a, r, limits); !s) return s.error();
    // The sum is 64-bit and adds at most 65535 sizes of 32 bits, so it cannot wrap before the
    // limit is tested.
    total += r.item.size;
    if (total > limits.total) return Error{"the archive unpacks to more than " + size_text(limits.total) + ", more than a pack may"};
    // Copied before the record is moved from on the next line. Keeping two lists also lets the
    // overlap check sort its own while the items stay in directory order.
    items.push_back(r.item);
    files.push_back(std::move(r));
  }
  if (Status s = check_overlaps(files); !s) return s.error();
  return items;
}

Status inflate(std::string_view a, const Item& item, const Sink& sink) {
  const std::string_view data = a.substr(item.offset, item.packed);
  // Goes to the sink as one piece, even when empty; `locate` has already matched its length to the
  // declared size.
  if (item.method == 0) return sink(data);
  z_stream z{};
  // Negative window bits select raw deflate: ZIP entries carry no zlib header or trailer.
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return Error{"cannot inflate " + item.name + ": out of memory"};
  std::array<char, 1 << 16> out;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  uint64_t produced = 0;
  Status status;
  for (;;) {
    // Room for one byte more than declared, so that a stream longer than declared shows itself.
    const uint64_t room = std::min<uint64_t>(out.size(), uint64_t{item.size} - produced + 1);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(room);
    const int rc = ::inflate(&z, Z_NO_FLUSH);
    const uint64_t got = room - z.avail_out;
    produced += got;
    // Tested before the sink is called, so surplus bytes are not passed on. For a declared size of
    // 100 the first round offers 101 bytes of room, and a full buffer proves the stream too long.
    if (produced > item.size) {
      status = size_mismatch(item.name);
      break;
    }
    if (got > 0) {
      if (Status s = sink(std::string_view(out.data(), got)); !s) {
        status = s;
        break;
      }
    }
    if (rc == Z_STREAM_END) {
      if (produced != item.size) status = size_mismatch(item.name);
      break;
    }
    if (rc != Z_OK) {
      // With output room left, a buffer error and no remaining input mean that the stream stopped
      // before its end mark.
      const bool cut = rc == Z_BUF_ERROR && z.avail_in == 0;
      status = Error{"cannot inflate " + item.name + ": " +
                     (cut ? std::string("the compressed data ends early") : std::string(z.msg ? z.msg : zError(rc)))};
      break;
    }
  }
  // Each way out of the loop is a break, so zlib's state is released here; a return inside the
  // loop would leak it.
  inflateEnd(&z);
  return status;
}

Result<std::vector<Entry>> entries(std::string_view a, const Limits& limits) {
  auto items = directory(a, limits);
  if (!items) return items.error();
  std::vector<Entry> out;
  out.reserve(items->size());
  for (const Item& item : *items) {
    Entry e{item.name, {}};
    // Reserving the declared size is bounded, because `directory` has held the sum of these sizes
    // to the limit.
    e.data.reserve(item.size);
    Status s = inflate(a, item, [&](std::string_view piece) -> Status {
      e.data.append(piece);
      return {};
    });
    if (!s) return s.error();
    out.push_back(std::move(e));
  }
  return out;
}

// Empty and "." parts are dropped, so "a//./b" gives "a/b". A ".." part refuses the whole name
// instead of being resolved, even where "a/../b" would stay inside.
std::optional<std::string> safe_path(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos) return std::nullopt;
  std::string out;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") {
      if (!out.empty()) out += '/';
      out += part;
    }
    start = end + 1;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace plenvor::dsp::tonnell::unzip
