/*
 * Runs pack installations so that callers asking for the same pack share one run. A request
 * resolves its words to a PackInfo through the cached or online index; the first caller for that
 * pack then downloads, checks, unpacks and renames it into place, while later ones wait on a
 * shared future. Progress and outcomes go into one process-wide table under a mutex, whose
 * condition variable wakes wait_install. install_async writes the starting status before its
 * thread runs install, and install writes the final one, so a waiter sees one continuous
 * installation.
 */
#include "dsp/tonnell/library/install.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

#include "dsp/tonnell/kit/manifest.h"
#include "dsp/tonnell/kit/paths.h"
#include "dsp/tonnell/library/fetch.h"
#include "dsp/tonnell/library/generation.h"
#include "dsp/tonnell/library/index.h"
#include "dsp/tonnell/library/installed.h"
#include "dsp/tonnell/library/places.h"
#include "dsp/tonnell/library/unpack.h"
#include "dsp/tonnell/unzip/unzip.h"
#include "text/trim.h"
#include "workers/bundle_static.h"
#include "workers/workers.h"

namespace plenvor::dsp::tonnell::library {

namespace fs = std::filesystem;

namespace {

constexpr const char* INSTALLER = "tonnell-pack-install";

using Outcome = Result<fs::path>;

struct Installs {
  std::mutex mutex;
  std::condition_variable changed;  // signalled after every change of `map`
  std::map<std::string, InstallStatus> map;
  // The installation running for each pack of each kits root: a second request for the same pack
  // waits for it and shares its outcome instead of unpacking into the same folders at once.
  std::map<std::string, std::shared_future<Outcome>> running;
};

workers::BundleStatic<Installs> the_installs;

Installs& installs() { return the_installs.get(); }

// Root, base address and id of the requests ensure_download has already taken up. Entries stay for
// the life of the process, so a failed download is not tried again through it, while a changed
// root or address makes a new key.
struct Attempted {
  std::mutex mutex;
  std::set<std::tuple<std::string, std::string, std::string>> set;
};

workers::BundleStatic<Attempted> the_attempted;

Attempted& attempted() { return the_attempted.get(); }

// The entry for `id`, made when absent. Call with the table's lock held.
InstallStatus& entry(Installs& t, const std::string& id) {
  auto [at, made] = t.map.try_emplace(id);
  if (made) {
    at->second.id = id;
    at->second.name = name_from_id(id);
  }
  return at->second;
}

// Runs `change` on the entry with the mutex held, so `change` must not call update or anything
// else that locks the table: std::mutex is not recursive. Waiters are woken on every call and test
// their own condition again.
template <class Change>
void update(const std::string& id, Change&& change) {
  Installs& t = installs();
  std::lock_guard lock(t.mutex);
  change(entry(t, id));
  t.changed.notify_all();
}

void set_outcome(InstallStatus& s, const Outcome& outcome) {
  if (outcome) {
    s.stage = "done";
    s.path = kit::display(*outcome);
    s.error.reset();
  } else {
    s.stage = "failed";
    s.error = outcome.error().message;
  }
}

std::string joined_ids(const std::vector<PackInfo>& packs) {
  std::string out;
  for (const PackInfo& p : packs) out += (out.empty() ? "" : ", ") + p.id;
  return out;
}

bool equal_ascii_ci(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The pack `id` names: by id in the cached index, else by id or display name in the online one.
Result<PackInfo> find_pack(const fs::path& root, const std::string& base, const std::string& id) {
  auto packs = pack_index(root, base, false);
  const auto by_id = [&](const PackInfo& p) { return p.id == id; };
  // Only ids are compared here, so a request by display name normally goes online, as does one
  // against an empty cache.
  if (!packs || std::none_of(packs->begin(), packs->end(), by_id)) {
    packs = pack_index(root, base, true);
    if (!packs) return packs.error();
  }
  for (const PackInfo& p : *packs)
    if (p.id == id || equal_ascii_ci(p.name, id)) return p;
  update(id, [](InstallStatus& s) { s.missing = true; });
  return Error{"no pack '" + id + "' in the index. Packs: " + joined_ids(*packs)};
}

Status verify(const PackInfo& pack, std::string_view archive) {
  if (pack.bytes != 0 && pack.bytes != archive.size())
    return Error{"download size " + std::to_string(archive.size()) + " does not match the index (" +
                 std::to_string(pack.bytes) + ")"};
  const std::string_view published = text::trim(pack.sha256);
  if (published.empty()) return {};
  const std::string got = sha256_hex(archive);
  if (!equal_ascii_ci(published, got))
    return Error{"checksum mismatch: the download is damaged or not the published pack (got " + got + ")"};
  return {};
}

// The most a pack's download may bring: the size the index publishes and a small margin (a body a
// little too long is still told by its size), else the fetch's own limit.
uint64_t download_limit(const PackInfo& pack, uint64_t limit) {
  if (pack.bytes == 0) return limit;
  // The margin is one percent but at least 65,536 bytes: a published 1,000,000 gives a limit of
  // 1,065,536, and 10,000,000 gives 10,100,000, when the general limit is higher.
  const uint64_t margin = std::max<uint64_t>(pack.bytes / 100, uint64_t{64} << 10);
  // Comparing against the limit less the margin avoids adding first, which could wrap for a huge
  // published size; std::min keeps the subtraction from going below zero.
  return pack.bytes >= limit - std::min(limit, margin) ? limit : pack.bytes + margin;
}

// Download, check and unpack into `work`; the archive is let go before the kit is read.
Status fetch_and_unpack(const std::string& base, const PackInfo& pack, const std::string& id, const fs::path& work) {
  FetchOptions options = fetch_options();
  const uint64_t general = options.limit;
  options.limit = download_limit(pack, general);
  auto body = fetch(
      base + pack.id + ".zip",
      [&](uint64_t received, uint64_t total) {
        // The request may have been made by display name, so progress goes both to the pack's
        // entry and to the one the caller is watching.
        for (const std::string* key : {&pack.id, &id})
          update(*key, [&](InstallStatus& s) {
            s.bytes = received;
            if (total != 0) s.total = total;
          });
      },
      options);
  // Only a limit tightened from the index turns an over-limit failure into a size mismatch; at the
  // general limit the fetch's own message stands.
  if (!body && options.limit < general && body.error().message.ends_with(over_limit(options.limit)))
    return Error{"download size over " + std::to_string(options.limit) + " does not match the index (" +
                 std::to_string(pack.bytes) + ")"};
  if (!body) return body.error();
  update(pack.id, [](InstallStatus& s) { s.stage = "verifying"; });
  if (Status s = verify(pack, body->view()); !s) return s;
  update(pack.id, [](InstallStatus& s) { s.stage = "unpacking"; });
  auto items = unzip::directory(body->view());
  if (!items) return items.error();
  const std::optional<std::string> prefix = kit_prefix(*items);
  if (!prefix) return Error{"the pack has no kit.json"};
  auto planned = plan(*items, *prefix);
  if (!planned) return planned.error();
  std::error_code ec;
  fs::remove_all(work, ec);
  fs::create_directories(work, ec);
  if (ec) return Error{ec.message()};
  return unpack(body->view(), *planned, work);
}

// Steps from the download on, for a pack no other thread is installing into `root` now.
Outcome install_pack(const fs::path& root, const std::string& base, const PackInfo& pack, const std::string& id) {
  // A digest is what ties a download to the index; only a local folder may go without one.
  if (text::trim(pack.sha256).empty() && !base.starts_with("file://"))
    return Error{"the pack index publishes no checksum for '" + pack.id + "', so its download cannot be checked"};
  // The leading "." keeps the work folder out of the kit listing, and lying beside the target lets
  // a rename put it in place. valid_pack_id must have passed, as the id becomes part of these
  // paths.
  const fs::path work = root / (".installing-" + pack.id);
  const fs::path kit = root / pack.id;
  Status s = fetch_and_unpack(base, pack, id, work);
  if (s) {
    // Reading the manifest before the move means a pack with a broken one leaves an earlier kit
    // untouched.
    auto manifest = kit::Manifest::read(work);
    s = manifest ? move_into_place(work, kit, root / (".replaced-" + pack.id)) : Status(manifest.error());
  }
  if (!s) {
    std::error_code ec;
    fs::remove_all(work, ec);
    return s.error();
  }
  return kit;
}

void start_thread(const fs::path& root, const std::string& base, const std::string& id) {
  const Status started = workers::start(INSTALLER, [root, base, id] { (void)install(root, base, id); });
  // Without this the entry would stay at "downloading" and wait_install would run to its timeout.
  if (!started)
    update(id, [&](InstallStatus& s) {
      s.stage = "failed";
      s.error = "cannot start the installation: " + started.error().message;
    });
}

}  // namespace

bool valid_pack_id(const std::string& id) {
  if (id.empty() || id.front() == '.') return false;
  for (char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '_' || c == '.';
    if (!ok) return false;
  }
  const std::optional<std::string> safe = unzip::safe_path(id);
  return safe && *safe == id;
}

json::Value status_json(const InstallStatus& s) {
  json::Value v = json::Value::object();
  v["bytes"] = s.bytes;
  v["error"] = s.error ? json::Value(*s.error) : json::Value(nullptr);
  v["id"] = s.id;
  v["missing"] = s.missing;
  v["name"] = s.name;
  v["path"] = s.path ? json::Value(*s.path) : json::Value(nullptr);
  v["stage"] = s.stage;
  v["total"] = s.total;
  return v;
}

void install_async(const fs::path& root, const std::string& base, const std::string& id) {
  update(id, [](InstallStatus& s) {
    s.stage = "downloading";
    s.error.reset();
    s.bytes = 0;
    s.missing = false;
  });
  start_thread(root, base, id);
}

Outcome install(const fs::path& root, const std::string& base, const std::string& id) {
  Outcome outcome = install_inner(root, base, id);
  // The library counts the new kit before the status says so: whoever waited for the status finds it.
  if (outcome) {
    std::string name = kit::folder_name(*outcome);
    if (name.empty()) name = id;
    installed_now(name);
    if (name != id) installed_now(id);
  }
  update(id, [&](InstallStatus& s) { set_outcome(s, outcome); });
  return outcome;
}

Outcome install_inner(const fs::path& root, const std::string& base, const std::string& id) {
  auto found = find_pack(root, base, id);
  if (!found) return found.error();
  const PackInfo pack = std::move(*found);
  update(id, [&](InstallStatus& s) {
    s.name = pack.name;
    s.total = pack.bytes;
    s.missing = false;
  });
  if (!valid_pack_id(pack.id)) return Error{"pack id '" + pack.id + "' is not a folder name"};
  Installs& t = installs();
  // Keyed by the pack's id and not the requested words, so "Dune Hall" and "dune-hall" meet in one
  // run. A valid id holds no newline, which keeps the two parts apart.
  const std::string key = kit::path_key(root) + '\n' + pack.id;
  std::promise<Outcome> promise;
  {
    std::unique_lock lock(t.mutex);
    if (auto other = t.running.find(key); other != t.running.end()) {
      std::shared_future<Outcome> shared = other->second;
      // The running thread needs this mutex for its status updates and to finish, so waiting with
      // it held would deadlock.
      lock.unlock();
      return shared.get();
    }
    t.running.emplace(key, promise.get_future().share());
    InstallStatus& s = entry(t, pack.id);
    s = InstallStatus{pack.id, "downloading", 0, pack.bytes, std::nullopt, std::nullopt, pack.name, false};
  }
  Outcome outcome = install_pack(root, base, pack, id);
  {
    std::lock_guard lock(t.mutex);
    // install writes the outcome for `id` itself; only a pack entry under another name needs it
    // here.
    if (pack.id != id) set_outcome(entry(t, pack.id), outcome);
    // The key goes before the future is fulfilled: later requests start a fresh run, and those
    // already holding the future still get this outcome.
    t.running.erase(key);
    t.changed.notify_all();
  }
  promise.set_value(outcome);
  return outcome;
}

void ensure_download(const std::string& id) {
  const fs::path root = kits_root();
  const std::string base = packs_url();
  if (find_installed(root, id)) return;
  {
    Attempted& a = attempted();
    std::lock_guard lock(a.mutex);
    // emplace reports false for a key seen before; testing and adding under one lock lets just one
    // of several simultaneous callers go on.
    if (!a.set.emplace(root.string(), base, id).second) return;
  }
  if (base.empty()) {
    update(id, [](InstallStatus& s) {
      s.stage = "failed";
      s.error = NO_PACKS_ADDRESS;
    });
    return;
  }
  install_async(root, base, id);
}

// Gives false at once when the entry is absent or already finished, so a kit that was done before
// the call also gives false. A timeout gives false too, since the stage is not yet "done".
bool wait_install(const std::string& id, std::chrono::milliseconds timeout) {
  Installs& t = installs();
  std::unique_lock lock(t.mutex);
  const auto under_way = [&] {
    const auto found = t.map.find(id);
    return found != t.map.end() && found->second.stage != "done" && found->second.stage != "failed";
  };
  if (!under_way()) return false;
  t.changed.wait_for(lock, timeout, [&] { return !under_way(); });
  const auto found = t.map.find(id);
  return found != t.map.end() && found->second.stage == "done";
}

std::vector<InstallStatus> install_status() {
  Installs& t = installs();
  std::lock_guard lock(t.mutex);
  std::vector<InstallStatus> out;
  for (const auto& [id, s] : t.map) out.push_back(s);
  return out;
}

std::optional<InstallStatus> status_of(const std::string& id) {
  Installs& t = installs();
  std::lock_guard lock(t.mutex);
  const auto found = t.map.find(id);
  if (found == t.map.end()) return std::nullopt;
  return found->second;
}

}  // namespace plenvor::dsp::tonnell::library
