/*
 * Supplies the list of packs offered at a base address. Online, pack_index downloads and parses
 * the list, then stores it in the cache file and in the memo; offline, it answers from the memo,
 * then from the cache file, and gives an empty list when neither is for this base. Both stores
 * keep the base beside the list, so that pack_index does not answer with another address's packs.
 * The memo is shared between threads and touched only under its mutex.
 */
#include "dsp/tonnell/library/index.h"

#include <mutex>
#include <span>
#include <optional>
#include <utility>

#include "dsp/tonnell/library/fetch.h"
#include "dsp/tonnell/library/places.h"
#include "files/temp_file.h"
#include "json/parse.h"
#include "json/record.h"
#include "json/write.h"
#include "workers/bundle_static.h"

namespace plenvor::dsp::tonnell::library {

namespace fs = std::filesystem;

namespace {

constexpr const char* CACHE_FILE = ".packs-index.json";

// The order matters: read_pack picks the field by a key's position here.
constexpr std::array<std::string_view, 9> PACK_KEYS = {"id",      "name",   "category", "tags",  "about",
                                                        "license", "credit", "bytes",    "sha256"};
constexpr json::Shape PACK_SHAPE{"struct PackInfo", "struct PackInfo with 9 elements", PACK_KEYS, 1};

json::Fault read_pack(PackInfo& p, const json::Node& node) {
  return json::read_record(node, PACK_SHAPE, [&](size_t i, const json::Node& v) -> json::Fault {
    // Indexed like PACK_KEYS. The null entries stand for tags (3) and bytes (7), which are not
    // text and are handled before the table is dereferenced; key 8, sha256, goes to the last
    // entry.
    std::string* texts[] = {&p.id, &p.name, &p.category, nullptr, &p.about, &p.license, &p.credit, nullptr, &p.sha256};
    if (i == 3) return json::put(p.tags, json::texts_of(v));
    if (i == 7) return json::put(p.bytes, json::integer_of<uint64_t>(v));
    return json::put(*texts[i], json::text_of(v));
  });
}

json::Result<std::vector<PackInfo>> read_packs(const json::Node& node) {
  if (!node.value().is_array()) return json::type_error(node, "a sequence");
  // Sized beforehand and filled in place; the first bad pack rejects the whole list.
  std::vector<PackInfo> out(node.size());
  for (size_t i = 0; i < node.size(); ++i)
    if (json::Fault f = read_pack(out[i], node.item(i))) return *f;
  return out;
}

// The index's text, counting its packs as they are read: the list is the whole text of an
// index.json (`in_cache_file` false) or the second item of the cache file.
json::Result<json::Document> parse_lenient(std::string_view text, bool in_cache_file) {
  json::Count packs{MAX_PACKS, "more than " + std::to_string(MAX_PACKS) + " packs, the limit of the pack index"};
  json::Options options;
  // A key given twice is not an error: its last value counts.
  options.duplicates = json::Duplicates::keep_last;
  options.max_values = MAX_INDEX_VALUES;
  options.counts = [&](std::span<const json::Step> path) -> json::Count* {
    // The path leads to the value in question: empty for the root list of index.json, one step to
    // item 1 for the list in [base, [packs]]. Other lists, such as a pack's tags, get no count
    // here.
    const bool list = in_cache_file ? path.size() == 1 && path[0].item && path[0].index == 1 : path.empty();
    return list ? &packs : nullptr;
  };
  return json::parse_document(text, options);
}

// Writes the keys of PACK_KEYS, so that read_pack can read the cache file back.
json::Value pack_json(const PackInfo& p) {
  json::Value v = json::Value::object();
  v["id"] = p.id;
  v["name"] = p.name;
  v["category"] = p.category;
  v["tags"] = p.tags;
  v["about"] = p.about;
  v["license"] = p.license;
  v["credit"] = p.credit;
  v["bytes"] = p.bytes;
  v["sha256"] = p.sha256;
  return v;
}

// The last index read, and the base address it was read from.
struct Memo {
  std::mutex mutex;
  // Empty until a list has been read or downloaded, then replaced whole, so that base and list
  // belong together.
  std::optional<std::pair<std::string, std::vector<PackInfo>>> index;
};

workers::BundleStatic<Memo> the_memo;

Memo& memo() { return the_memo.get(); }

// The cache file's base and list; none when it cannot be read or is not exactly [text, [packs]].
std::optional<std::pair<std::string, std::vector<PackInfo>>> read_index_file(const fs::path& root) {
  auto text = files::read_whole(root / CACHE_FILE, INDEX_LIMIT);
  if (!text) return std::nullopt;
  auto doc = parse_lenient(*text, true);
  if (!doc) return std::nullopt;
  const json::Node top = doc->node();
  // The size is tested before item(0) is reached, so an empty array gives none.
  if (!top.value().is_array() || top.size() != 2 || !top.item(0).value().is_string()) return std::nullopt;
  auto packs = read_packs(top.item(1));
  if (!packs) return std::nullopt;
  return std::pair{top.item(0).value().get<std::string>(), std::move(*packs)};
}

std::vector<PackInfo> offline_index(const fs::path& root, const std::string& base) {
  Memo& m = memo();
  {
    std::lock_guard lock(m.mutex);
    if (m.index && m.index->first == base) return m.index->second;
  }
  // The lock is not held while the file is read, so a slow disk does not hold up other callers.
  auto stored = read_index_file(root);
  if (!stored || stored->first != base) return {};
  std::lock_guard lock(m.mutex);
  // The memo gets a copy and the caller the original, so neither sees later changes to the other.
  m.index = *stored;
  return std::move(stored->second);
}

}  // namespace

json::Result<std::vector<PackInfo>> parse_packs(std::string_view text) {
  auto doc = parse_lenient(text, false);
  if (!doc) return doc.error();
  return read_packs(doc->node());
}

// The outcome is [base, [pack, ...]], the form read_index_file insists on.
std::string write_index_file(const std::string& base, const std::vector<PackInfo>& packs) {
  json::Value list = json::Value::array();
  for (const PackInfo& p : packs) list.push_back(pack_json(p));
  return json::write_compact(json::Value::array({json::Value(base), std::move(list)}));
}

Result<std::vector<PackInfo>> pack_index(const fs::path& root, const std::string& base, bool online) {
  if (!online) return offline_index(root, base);
  // An empty base is refused only online; offline it is compared like any other.
  if (base.empty()) return Error{NO_PACKS_ADDRESS};
  FetchOptions options = fetch_options();
  // Only ever lowers the limit, and only in this call's copy of the options.
  options.limit = std::min(options.limit, INDEX_LIMIT);
  // base is joined without a separator, so it has to end in a slash. The empty progress function
  // is allowed, as both transports test it before calling.
  auto bytes = fetch(base + "index.json", {}, options);
  if (!bytes) return bytes.error();
  auto packs = parse_packs(bytes->view());
  if (!packs) return Error{"the pack index is not valid: " + packs.error().message()};
  // ec is not examined, and the outcome of the write is dropped as well: a cache that cannot be
  // stored does not fail a successful download.
  std::error_code ec;
  fs::create_directories(root, ec);
  // Written whole under a temporary name, so that a reader never meets half a file.
  (void)files::write_whole(root / CACHE_FILE, write_index_file(base, *packs), ".packs-index-");
  Memo& m = memo();
  std::lock_guard lock(m.mutex);
  // Copied here because the return below moves the list out.
  m.index = std::pair{base, *packs};
  return std::move(*packs);
}

// Reads the file alone: the memo is bypassed and the stored base is not compared.
std::vector<PackInfo> cached_index(const fs::path& root) {
  auto stored = read_index_file(root);
  return stored ? std::move(stored->second) : std::vector<PackInfo>{};
}

}  // namespace plenvor::dsp::tonnell::library
