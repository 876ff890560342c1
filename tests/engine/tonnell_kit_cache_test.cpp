// The kit cache: one load per distinct request shared by every slot that asked, slots that moved
// on left alone, garbage collection of idle kits, failures, wait and report; and slots handing
// kits to a reader that never locks, under concurrent requests.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "dsp/tonnell/kit/cache.h"
#include "support/alloc_guard.h"
#include "support/kit_folder.h"

namespace plenvor::dsp::tonnell::kit {
namespace {

using namespace std::chrono_literals;

// A kit folder of `pads` pads, each one file of `frames` frames.
void fill(test::KitFolder& folder, size_t pads, size_t frames = 4800, std::string_view name = "") {
  std::string list;
  for (size_t i = 0; i < pads; ++i) {
    const std::string file = "p" + std::to_string(i) + ".wav";
    folder.wav(file, frames);
    list += std::string(i ? "," : "") + R"({"note": )" + std::to_string(36 + i) +
            R"(, "layers": [{"vel": [1, 127], "rr": [{"files": {"main": ")" + file + R"("}}]}]})";
  }
  folder.manifest(R"({"name": ")" + std::string(name) + R"(", "pads": [)" + list + "]}");
}

std::shared_ptr<const Kit> ready(const Status& s) {
  const auto* r = std::get_if<Ready>(&s);
  return r ? r->kit : nullptr;
}

// Waits for the load of `spec` (bounded) and answers its kit.
std::shared_ptr<const Kit> finish(const LoadSpec& spec) { return ready(wait(spec.key(), 30s)); }

TEST(TonnellKitCache, SharedRequestsAndSlotsThatMovedOn) {
  test::KitFolder a("Studio");
  fill(a, 3, 48000 * 2, "Studio A");
  test::KitFolder b("Other");
  fill(b, 1);
  const LoadSpec spec_a{a.path(), {}, {}, 48000.0};
  const LoadSpec spec_b{b.path(), {}, {}, 48000.0};
  auto one = std::make_shared<Slot>();
  auto two = std::make_shared<Slot>();
  auto three = std::make_shared<Slot>();
  for (auto& s : {one, two, three}) s->want = spec_a.key();
  EXPECT_TRUE(std::holds_alternative<Loading>(request(spec_a, one)));
  const Status second = request(spec_a, two);
  request(spec_a, three);
  // The third instance moves on to kit B before A is done.
  three->want = spec_b.key();
  request(spec_b, three);
  if (std::holds_alternative<Loading>(second)) {
    bool listed = false;
    for (const auto& [name, bytes, users] : report()) listed |= name == "Studio (loading)" && bytes == 0 && users == 0;
    EXPECT_TRUE(listed || !std::holds_alternative<Loading>(status(spec_a.key()))) << "a load in flight is reported";
  }
  const auto kit_a = finish(spec_a);
  const auto kit_b = finish(spec_b);
  ASSERT_TRUE(kit_a && kit_b);
  EXPECT_EQ(kit_a->pads.size(), 3u);
  EXPECT_EQ(kit_a->key, spec_a.key());
  EXPECT_EQ(one->latest(), kit_a);
  EXPECT_EQ(two->latest(), kit_a) << "both instances get the one kit";
  EXPECT_EQ(three->latest(), kit_b) << "A's loader leaves a slot that wants B alone";
  EXPECT_EQ(ready(request(spec_a, nullptr)), kit_a);
  bool found = false;
  for (const auto& [name, bytes, users] : report())
    if (name == "Studio A") {
      found = true;
      EXPECT_EQ(bytes, kit_a->bytes);
      EXPECT_EQ(users, static_cast<uint64_t>(kit_a.use_count() - 1)) << "every holder but the cache";
      EXPECT_GE(users, 3u) << "two slots and this test";
    }
  EXPECT_TRUE(found);
}

TEST(TonnellKitCache, MissKeepsTheTwoNewestIdleKits) {
  std::vector<std::unique_ptr<test::KitFolder>> folders;
  std::vector<LoadSpec> specs;
  for (const char* n : {"A", "B", "C", "D"}) {
    folders.push_back(std::make_unique<test::KitFolder>(n));
    fill(*folders.back(), 1, 480);
    specs.push_back(LoadSpec{folders.back()->path(), {}, {}, 48000.0});
  }
  for (size_t i = 0; i < 3; ++i) {
    request(specs[i]);
    ASSERT_TRUE(finish(specs[i]));  // each kit dropped at once: idle
  }
  ASSERT_TRUE(ready(request(specs[0])));  // a hit makes A the newest: B is now the oldest idle kit
  // A loader thread lets go of its kit just after offering it; until then that kit is held.
  ASSERT_TRUE(wait_for_loaders(std::chrono::seconds(30)));
  request(specs[3]);
  EXPECT_TRUE(std::holds_alternative<Ready>(status(specs[0].key())));
  EXPECT_TRUE(std::holds_alternative<Absent>(status(specs[1].key()))) << "the oldest idle kit goes";
  EXPECT_TRUE(std::holds_alternative<Ready>(status(specs[2].key())));
  // A held kit is never collected, however old.
  const auto held = ready(status(specs[2].key()));
  ASSERT_TRUE(finish(specs[3]));
  request(specs[1]);
  ASSERT_TRUE(finish(specs[1]));
  ASSERT_TRUE(wait_for_loaders(std::chrono::seconds(30)));
  request(LoadSpec{folders[0]->path(), {}, {}, 44100.0});  // a miss: A, B, D idle; A the oldest
  EXPECT_TRUE(std::holds_alternative<Ready>(status(specs[2].key()))) << "held";
  EXPECT_TRUE(std::holds_alternative<Absent>(status(specs[0].key())));
  EXPECT_TRUE(wait_for_loaders(std::chrono::seconds(30)));
  ASSERT_TRUE(finish(specs[3]));
}

TEST(TonnellKitCache, ALoadNobodyWantsAnyMoreIsCancelled) {
  // 48 files of 2 s at 96 kHz, resampled to 48 kHz: a load that lasts a while.
  test::KitFolder a("Long");
  std::string list;
  for (size_t i = 0; i < 48; ++i) {
    const std::string file = "p" + std::to_string(i) + ".wav";
    a.wav(file, 2 * 96000, 96000.0);
    list += std::string(i ? "," : "") + R"({"note": )" + std::to_string(36 + i) +
            R"(, "layers": [{"vel": [1, 127], "rr": [{"files": {"main": ")" + file + R"("}}]}]})";
  }
  a.manifest(R"({"pads": [)" + list + "]}");
  const LoadSpec spec{a.path(), {}, {}, 48000.0};
  const auto wanting = [&] {
    auto slot = std::make_shared<Slot>();
    slot->want = spec.key();
    return slot;
  };
  auto slot = wanting();
  ASSERT_TRUE(std::holds_alternative<Loading>(request(spec, slot)));
  slot.reset();  // the instance goes while its kit loads
  ASSERT_TRUE(wait_for_loaders(30s));
  EXPECT_TRUE(std::holds_alternative<Absent>(status(spec.key()))) << "a cancelled load leaves nothing behind";

  // Wanted again while the cancelled loader is still ending: a new load takes its place and the
  // old one leaves it alone.
  slot = wanting();
  ASSERT_TRUE(std::holds_alternative<Loading>(request(spec, slot)));
  slot.reset();
  auto again = wanting();
  request(spec, again);
  const auto kit = finish(spec);
  ASSERT_TRUE(kit);
  EXPECT_EQ(kit->pads.size(), 48u);
  EXPECT_TRUE(kit->errors.empty());
  EXPECT_EQ(again->latest(), kit);
}

TEST(TonnellKitCache, FailuresAndWaiting) {
  EXPECT_TRUE(std::holds_alternative<Absent>(wait(12345, 1s)));
  test::KitFolder broken("broken");
  broken.manifest(R"({"pads": )");
  const LoadSpec spec{broken.path(), {}, {}, 48000.0};
  auto slot = std::make_shared<Slot>();
  slot->want = spec.key();
  request(spec, slot);
  const Status s = wait(spec.key(), 30s);
  const auto* failed = std::get_if<Failed>(&s);
  ASSERT_TRUE(failed);
  EXPECT_NE(failed->message.find("is not a valid kit: "), std::string::npos) << failed->message;
  EXPECT_FALSE(slot->latest()) << "a failure touches no slot";
  const Status again = request(spec, slot);
  ASSERT_TRUE(std::holds_alternative<Failed>(again));
  EXPECT_EQ(std::get<Failed>(again).message, failed->message);
  for (const auto& row : report()) EXPECT_EQ(std::get<0>(row).find("broken"), std::string::npos);
}

// A kit.json that names a file outside its folder (an absolute path, a way up, a link leading out)
// is refused whole with the file named, rather than loaded with pads that never sound; the user's
// own assignment of an absolute file still plays.
TEST(TonnellKitCache, AKitNamingAFileOutsideItsFolderIsRefused) {
  const char* pads = R"({"pads": [{"note": 36, "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "in.wav"}}]}]},
                                  {"note": 38, "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "NAME"}}]}]}]})";
  for (const std::string kind : {"absolute", "up", "link"}) {
    SCOPED_TRACE(kind);
    test::KitFolder folder("reaching " + kind);
    folder.wav("in.wav", 480);
    std::filesystem::create_directories(folder.outside("elsewhere"));
    const std::filesystem::path away = folder.outside("elsewhere") / "away.wav";
    std::filesystem::copy_file(folder.path() / "in.wav", away);
    std::filesystem::create_symlink(away, folder.path() / "link.wav");
    const std::string name = kind == "absolute" ? away.string() : kind == "up" ? "../elsewhere/away.wav" : "link.wav";
    std::string manifest = pads;
    manifest.replace(manifest.find("NAME"), 4, name);
    folder.manifest(manifest);
    const LoadSpec spec{folder.path(), {}, {}, 48000.0};
    request(spec);
    const Status s = wait(spec.key(), 30s);
    const auto* failed = std::get_if<Failed>(&s);
    ASSERT_TRUE(failed) << "the kit loaded";
    EXPECT_EQ(failed->message,
              "kit.json names " + name + ", not a file inside the kit folder: a kit plays only the files in its own folder");

    // The user's own assignment of that file in place of the kit's plays.
    Assign own;
    own.note = 38;
    own.file = away.string();
    const LoadSpec assigned{folder.path(), {own}, {}, 48000.0};
    request(assigned);
    const auto kit = finish(assigned);
    ASSERT_TRUE(kit);
    EXPECT_EQ(kit->pads.size(), 2u);
    EXPECT_TRUE(kit->errors.empty());
  }
}

// An audio-thread stand-in that picks kits up and gives replaced ones back, never locking or
// allocating, while other threads request kits concurrently.
TEST(TonnellKitCache, ConcurrentRequestsReachEverySlot) {
  test::KitFolder a("ca");
  fill(a, 4, 4800);
  test::KitFolder b("cb");
  fill(b, 2, 4800);
  const LoadSpec specs[] = {LoadSpec{a.path(), {}, {}, 48000.0}, LoadSpec{b.path(), {}, {}, 48000.0}};
  auto slot = std::make_shared<Slot>();
  std::atomic<bool> stop{false};
  std::atomic<size_t> picked{0};
  test::AllocCounts audio_counts;
  Slot::Holder* playing = nullptr;
  Slot::Holder* waiting = nullptr;  // replaced, not yet accepted back
  std::thread audio([&] {
    test::NoAllocScope guard;
    while (!stop.load()) {
      if (waiting && slot->give_back(waiting)) waiting = nullptr;
      if (!waiting)
        if (Slot::Holder* next = slot->pick_up()) {
          if (next->kit && next->kit->pads.empty()) std::abort();
          waiting = playing;
          playing = next;
          picked.fetch_add(1);
        }
      std::this_thread::yield();
    }
    audio_counts = guard.counts();
  });
  std::vector<std::thread> requesters;
  for (int t = 0; t < 4; ++t)
    requesters.emplace_back([&, t] {
      for (int round = 0; round < 6; ++round) {
        const LoadSpec& spec = specs[(t + round) % 2];
        slot->want = spec.key();
        request(spec, slot);
        wait(spec.key(), 30s);
      }
    });
  for (auto& r : requesters) r.join();
  // Settle on A the sampler's way (a ready kit is offered by the one who asked), then drain until
  // the reader has picked it up, releasing what it gives back meanwhile. A may have been collected
  // as idle once every requester moved on, so it is asked for again before it is waited for.
  slot->want = specs[0].key();
  request(specs[0], slot);
  const bool a_ready = finish(specs[0]) != nullptr;
  if (!a_ready) {
    stop = true;
    audio.join();
  }
  ASSERT_TRUE(a_ready);
  const auto kit_a = ready(request(specs[0], slot));
  ASSERT_TRUE(kit_a);
  const size_t before = picked.load();
  slot->offer(kit_a);
  for (int i = 0; i < 30000 && picked.load() == before; ++i) {
    slot->collect();
    std::this_thread::sleep_for(100us);
  }
  stop = true;
  audio.join();
  slot->collect();
  EXPECT_GT(picked.load(), before);
  EXPECT_EQ(audio_counts, test::AllocCounts{}) << "the reader never allocates or frees";
  ASSERT_TRUE(playing);
  EXPECT_EQ(playing->kit, kit_a);
  EXPECT_EQ(slot->latest(), kit_a);
  delete playing;
  delete waiting;
  EXPECT_TRUE(wait_for_loaders(30s));
  EXPECT_EQ(loaders_running(), 0u);
}

}  // namespace
}  // namespace plenvor::dsp::tonnell::kit
