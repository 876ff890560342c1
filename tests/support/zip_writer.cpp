/*
 * Builds ZIP archives byte by byte in a string, so a test can make headers disagree with the data
 * they describe. make_zip goes over the items twice: the first pass writes local headers and data
 * and notes offset, checksum and packed size in Placed entries, the second writes the directory
 * from them. raw_deflate and zeros_stream both compress through deflate_with.
 */
#include "support/zip_writer.h"

#include <zlib.h>

#include <stdexcept>

namespace plenvor::test {

namespace {

// Low byte first, as ZIP stores its numbers: put32 of 0x06054b50 gives 50 4B 05 06, the bytes
// end_record looks for.
void put16(std::string& s, uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

// Works in a single deflate call, so the buffer must hold the whole result; the 64 bytes over the
// bound leave room for what a flush adds. Negative window bits select raw deflate, without zlib
// header or trailer.
std::string deflate_with(std::string_view bytes, int flush) {
  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::runtime_error("deflate");
  std::string out(deflateBound(&z, bytes.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  ::deflate(&z, flush);
  out.resize(out.size() - z.avail_out);
  deflateEnd(&z);
  return out;
}

struct Placed {
  uint32_t offset;
  uint32_t crc;
  uint32_t packed;
};

}  // namespace

std::string raw_deflate(std::string_view bytes) { return deflate_with(bytes, Z_FINISH); }

std::string zeros_stream(size_t mebibytes) {
  // A full flush ends on a byte boundary and drops the history, so no copy refers back to bytes
  // before it and the block can be repeated as it is.
  const std::string block = deflate_with(std::string(size_t{1} << 20, '\0'), Z_FULL_FLUSH);
  std::string out;
  out.reserve(block.size() * mebibytes + 8);
  for (size_t i = 0; i < mebibytes; ++i) out += block;
  out += deflate_with({}, Z_FINISH);  // an empty final block
  return out;
}

std::string make_zip(const std::vector<ZipItem>& items, std::string_view comment) {
  std::string zip;
  std::vector<Placed> placed;
  for (const ZipItem& it : items) {
    if (it.same_as >= 0) {
      // Nothing is written here, but the copied entry keeps placed[i] in step with items[i] for
      // the directory pass. same_as must name an earlier index, as placed holds no others yet.
      placed.push_back(placed[static_cast<size_t>(it.same_as)]);
      continue;
    }
    const std::string packed = it.packed ? *it.packed : it.method == 8 ? raw_deflate(it.data) : it.data;
    const uint32_t size = it.declared.value_or(static_cast<uint32_t>(it.data.size()));
    const auto crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(it.data.data()),
                                                 static_cast<uInt>(it.data.size())));
    placed.push_back({static_cast<uint32_t>(zip.size()), crc, static_cast<uint32_t>(packed.size())});
    put32(zip, 0x04034b50);
    put16(zip, 20);
    // Flag 8 says that checksum and sizes follow the data, so their header fields below are zero.
    put16(zip, it.descriptor ? 8 : 0);
    put16(zip, it.method);
    put32(zip, 0);  // time and date
    put32(zip, it.descriptor ? 0 : crc);
    put32(zip, it.descriptor ? 0 : static_cast<uint32_t>(packed.size()));
    put32(zip, it.descriptor ? 0 : size);
    put16(zip, static_cast<uint32_t>(it.name.size()));
    put16(zip, 0);
    zip += it.name;
    zip += packed;
    if (it.descriptor) {
      put32(zip, 0x08074b50);
      put32(zip, crc);
      put32(zip, static_cast<uint32_t>(packed.size()));
      put32(zip, it.descriptor_size.value_or(size));
    }
  }
  const auto directory = static_cast<uint32_t>(zip.size());
  for (size_t i = 0; i < items.size(); ++i) {
    const ZipItem& it = items[i];
    const ZipItem& data = it.same_as >= 0 ? items[static_cast<size_t>(it.same_as)] : it;
    const uint32_t size = data.declared.value_or(static_cast<uint32_t>(data.data.size()));
    put32(zip, 0x02014b50);
    put16(zip, it.link ? (3u << 8) | 20 : 20);  // made by: Unix for links
    put16(zip, 20);
    put16(zip, data.descriptor ? 8 : 0);
    put16(zip, data.method);
    put32(zip, 0);
    put32(zip, placed[i].crc);
    put32(zip, placed[i].packed);
    put32(zip, size);
    put16(zip, static_cast<uint32_t>(it.name.size()));
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, 0);
    put16(zip, 0);
    // The upper 16 bits hold the Unix mode: 0120777 is 0xA1FF, which gives 0xA1FF0000.
    put32(zip, it.link ? 0120777u << 16 : 0);
    put32(zip, placed[i].offset);
    zip += it.name;
  }
  const auto directory_size = static_cast<uint32_t>(zip.size() - directory);
  put32(zip, 0x06054b50);
  put32(zip, 0);
  put16(zip, static_cast<uint32_t>(items.size()));
  put16(zip, static_cast<uint32_t>(items.size()));
  put32(zip, directory_size);
  put32(zip, directory);
  put16(zip, static_cast<uint32_t>(comment.size()));
  zip += comment;
  return zip;
}

size_t end_record(std::string_view zip) { return zip.rfind(std::string_view("PK\x05\x06", 4)); }

}  // namespace plenvor::test
