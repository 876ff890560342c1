#include "dsp/sampled/library.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>
#include <utility>
#include <vector>
#include <utf8proc.h>

#include "text/case.h"
#include "text/utf8.h"

namespace plenvor::dsp::sampled {

namespace fs = std::filesystem;

namespace {

// The code points of a UTF-8 text (invalid bytes as U+FFFD), with their bytes.
std::vector<std::pair<int32_t, std::string_view>> code_points(std::string_view s) {
  std::vector<std::pair<int32_t, std::string_view>> out;
  size_t i = 0;
  while (i < s.size()) {
    utf8proc_int32_t c = -1;
    auto n = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(s.data() + i),
                              static_cast<utf8proc_ssize_t>(s.size() - i), &c);
    if (n <= 0) n = 1, c = 0xFFFD;
    out.emplace_back(c, s.substr(i, size_t(n)));
    i += size_t(n);
  }
  return out;
}

bool cased(int32_t c) {
  const auto cat = utf8proc_category(c);
  return cat == UTF8PROC_CATEGORY_LU || cat == UTF8PROC_CATEGORY_LL || cat == UTF8PROC_CATEGORY_LT;
}

}  // namespace

std::string search_form(std::string_view text) {
  constexpr int32_t CAPITAL_SIGMA = 0x3A3;
  const std::string valid = text::lossy_utf8(text);
  const auto points = code_points(valid);
  std::string low;
  for (size_t i = 0; i < points.size(); ++i) {
    // Full lower-casing maps a capital sigma that ends a word to the final form.
    const bool final_sigma = points[i].first == CAPITAL_SIGMA && i > 0 && cased(points[i - 1].first) &&
                             (i + 1 == points.size() || !cased(points[i + 1].first));
    low += final_sigma ? std::string("\u03c2") : text::to_lower(points[i].second);
  }
  std::string out;
  for (const auto& [c, bytes] : code_points(low))
    if (c != 0xFFFD && text::is_alphanumeric(char32_t(c))) out += bytes;
  return out;
}

namespace {

bool holds_manifest(const fs::path& folder) {
  std::error_code ec;
  return fs::is_regular_file(folder / "instrument.json", ec);
}

// The entries of a folder that `keep` accepts, in byte order of their names; unreadable ones skipped.
template <class Keep>
std::vector<fs::path> listed(const fs::path& folder, Keep&& keep) {
  std::vector<fs::path> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec))
    if (keep(it->path())) out.push_back(it->path());
  std::sort(out.begin(), out.end(), [](const fs::path& a, const fs::path& b) { return a.filename().native() < b.filename().native(); });
  return out;
}

uint64_t folder_bytes(const fs::path& folder) {
  uint64_t total = 0;
  std::vector<fs::path> stack{folder};
  while (!stack.empty()) {
    const fs::path here = std::move(stack.back());
    stack.pop_back();
    std::error_code ec;
    fs::directory_iterator it(here, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      struct stat st{};
      if (::lstat(it->path().c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) stack.push_back(it->path());
      else total += static_cast<uint64_t>(st.st_size);
    }
  }
  return total;
}

void add_instrument(std::vector<Info>& out, const fs::path& folder) {
  if (auto m = Manifest::read(folder)) out.push_back(library::info(folder, *m));
}

}  // namespace

namespace library {

std::vector<Info> installed(const fs::path& root) {
  std::vector<Info> out;
  const auto folders = listed(root, [](const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
  });
  for (const fs::path& folder : folders) {
    if (holds_manifest(folder)) {
      add_instrument(out, folder);
      continue;
    }
    for (const fs::path& inner : listed(folder, holds_manifest)) add_instrument(out, inner);
  }
  std::vector<std::string> keys;
  std::vector<size_t> order(out.size());
  for (size_t i = 0; i < out.size(); ++i) {
    keys.push_back(text::to_lower(out[i].name));
    order[i] = i;
  }
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  std::vector<Info> sorted;
  sorted.reserve(out.size());
  for (size_t i : order) sorted.push_back(std::move(out[i]));
  return sorted;
}

Info info(const fs::path& folder, const Manifest& m) {
  Info i;
  i.id = m.id;
  i.name = m.name;
  i.family = m.family;
  i.profile = m.profile;
  i.about = m.about;
  i.tags = m.tags;
  i.license = m.license;
  i.credit = m.credit;
  i.outputs = m.outputs;
  i.range = m.range;
  for (const Articulation& a : m.articulations)
    if ((a.kind == "sustain" || a.kind == "oneshot") && a.mode != "stack") i.articulations.push_back(a.id);
  if (m.fretted)
    for (const StringDef& s : m.fretted->strings) i.strings.push_back(s.name);
  for (const Articulation& a : m.articulations)
    for (const Zone& z : a.zones)
      for (const Layer& l : z.layers) i.samples += l.rr.size();
  i.bytes = folder_bytes(folder);
  i.problems = Manifest::problems(m).size();
  if (m.art)
    if (auto thumb = Art::path(folder, m.art->thumb)) {
      std::error_code ec;
      if (fs::is_regular_file(*thumb, ec)) i.thumb = *thumb;
    }
  i.dir = folder;
  return i;
}

std::optional<Info> find(const fs::path& root, std::string_view query) {
  const fs::path as_folder{std::string(query)};
  if (!query.empty() && holds_manifest(as_folder)) {
    auto m = Manifest::read(as_folder);
    if (!m) return std::nullopt;
    return info(as_folder, *m);
  }
  const std::string key = search_form(query);
  if (key.empty()) return std::nullopt;
  std::vector<Info> all = installed(root);
  for (Info& i : all)
    if (search_form(i.id) == key || search_form(i.name) == key) return std::move(i);
  std::optional<Info> only;
  for (Info& i : all) {
    if (search_form(i.id).find(key) == std::string::npos && search_form(i.name).find(key) == std::string::npos) continue;
    if (only) return std::nullopt;
    only = std::move(i);
  }
  return only;
}

}  // namespace library

std::optional<fs::path> resolve_dir(const State& state) {
  std::string name;
  if (state.instrument) {
    const fs::path folder(*state.instrument);
    if (!state.instrument->empty() && holds_manifest(folder)) return folder;
    if (state.id) {
      name = *state.id;
    } else {
      std::string path = *state.instrument;
      while (path.size() > 1 && path.back() == '/') path.pop_back();
      const fs::path last = fs::path(path).filename();
      if (path.empty() || path == "/" || last.empty() || last == ".." || !text::valid_utf8(last.native()))
        return std::nullopt;
      name = last.native();
    }
  } else if (state.id) {
    name = *state.id;
  } else {
    return std::nullopt;
  }
  if (auto found = library::find(instruments_root(), name)) return found->dir;
  return std::nullopt;
}

std::optional<std::string> default_state() {
  const std::vector<Info> all = library::installed(instruments_root());
  if (all.empty()) return std::nullopt;
  State s;
  s.instrument = text::lossy_utf8(all.front().dir.native());
  s.id = all.front().id;
  return State::encode(s);
}

}  // namespace plenvor::dsp::sampled
