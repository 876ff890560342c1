// ZIP archives made in memory by tests, with every field a hostile archive might lie about under
// the test's control.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plenvor::test {

struct ZipItem {
  ZipItem(std::string name_, std::string data_ = {}, uint16_t method_ = 8, std::optional<std::string> packed_ = {},
          std::optional<uint32_t> declared_ = {})
      : name(std::move(name_)), data(std::move(data_)), method(method_), packed(std::move(packed_)), declared(declared_) {}

  std::string name;
  std::string data;                      // the uncompressed bytes
  uint16_t method = 8;                   // 8 deflates `data`; any other number stores it as it is
  std::optional<std::string> packed;     // these compressed bytes instead
  std::optional<uint32_t> declared;      // the uncompressed size the archive states, if not data's
  bool link = false;                     // marked as a symbolic link (Unix mode 0120777)
  bool descriptor = false;               // sizes in a data descriptor after the data
  std::optional<uint32_t> descriptor_size;  // the uncompressed size the descriptor states
  int same_as = -1;                      // a directory record pointing at an earlier item's data
};

// Raw deflate (no header) of the bytes.
std::string raw_deflate(std::string_view bytes);

// A raw deflate stream of `mebibytes` MiB of zero bytes, made from one flushed block repeated.
std::string zeros_stream(size_t mebibytes);

// The archive: local headers and data, the central directory, the end record and `comment`.
std::string make_zip(const std::vector<ZipItem>& items, std::string_view comment = {});

// Offset of the end record (searched from the end) and of the central directory it names.
size_t end_record(std::string_view zip);

}  // namespace plenvor::test
