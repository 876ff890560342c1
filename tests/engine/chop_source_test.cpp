// The slicer's recordings: the cache and its limit, loader threads and the hand-over to the
// audio thread, offline loading, the overview, the recordings folder, and sources that are not
// recordings at all.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assets/wav_writer.h"
#include "dsp/chop/chop.h"
#include "support/alloc_guard.h"
#include "support/scratch_file.h"
#include "support/signal.h"

namespace {

using namespace plenvor::dsp::chop;
using namespace std::chrono_literals;

// The samples become the file's only channel. A failed write marks the test as failed but still
// returns the path.
std::string write(const std::string& name, std::vector<float> samples, double rate = 48000.0) {
  const std::string path = plenvor::test::scratch_file("chopsrc", name);
  EXPECT_TRUE(plenvor::assets::write_wav(path, std::vector<std::vector<float>>{std::move(samples)}, 32, rate).ok());
  return path;
}

// Slice i starts at i x 10 ms and lasts 5 ms, so slice 1 covers 0.01 to 0.015 s, which is frames
// 480 to 720 at 48 kHz.
std::string state_of(const std::string& path, size_t slices) {
  State st;
  st.source = path;
  for (size_t i = 0; i < slices; ++i) st.slices.push_back(Slice::of(0.01 * double(i), 0.01 * double(i) + 0.005));
  return *State::encode(st);
}

// The output is thrown away; what matters is that process() is where a processor takes over a
// source its loader has finished.
void run_block(Chop& c) {
  std::vector<float> l(64), r(64);
  c.process(l, r, {});
}

// Blocks until the processor holds a source, or a bounded wait ran out.
bool adopted(Chop& c) {
  // Up to 3000 rounds with 2 ms sleeps, so at least 6 s before giving up. The second check skips
  // the sleep once a block has brought the source in.
  for (int i = 0; i < 3000 && !c.source(); ++i) {
    run_block(c);
    if (!c.source()) std::this_thread::sleep_for(2ms);
  }
  return c.source() != nullptr;
}

TEST(ChopSource, CachedSourcesPlayAtOnceOthersArriveInFrames) {
  const std::string path = write("cached.wav", plenvor::test::sine(440, 48000, 48000, 0.5));
  ASSERT_TRUE(load_source(path).ok());
  Chop c;
  c.set_state(state_of(path, 2));
  // No block has run yet: with the recording already in the cache, set_state alone must provide
  // the source and a table in frames.
  ASSERT_NE(c.source(), nullptr);
  EXPECT_DOUBLE_EQ(c.table()[1].start, 0.01 * 48000);

  const std::string fresh = write("fresh.wav", plenvor::test::sine(440, 44100, 44100, 0.5), 44100);
  Chop d;
  d.set_state(state_of(fresh, 2));
  EXPECT_EQ(d.source(), nullptr);
  // Until the source arrives its sample rate is unknown, so the table holds -1 minus the time in
  // seconds: 0.01 s reads -1.01. Once adopted, the same entry becomes frame 441. Being negative
  // tells a waiting entry from a real frame position.
  EXPECT_DOUBLE_EQ(d.table()[1].start, -1.0 - 0.01);
  ASSERT_TRUE(adopted(d));
  EXPECT_NEAR(d.table()[1].start, 0.01 * 44100, 1e-9);
  // The file's own 44.1 kHz applies, and 0.015 s gives 661.5: table positions keep their
  // fractions.
  EXPECT_NEAR(d.table()[1].end, 0.015 * 44100, 1e-9);
  EXPECT_EQ(d.tap()->meter(SLOT_LOADING), 0.0f);
  EXPECT_EQ(d.tap()->meter(SLOT_HAS_SOURCE), 1.0f);
}

TEST(ChopSource, OnePathLoadsOnceForEveryone) {
  const std::string path = write("shared.wav", plenvor::test::sine(220, 48000, 96000, 0.5));
  Chop a, b;
  a.set_state(state_of(path, 1));
  b.set_state(state_of(path, 1));
  // The same state again on the same processor changes only the table.
  a.set_state(state_of(path, 3));
  ASSERT_TRUE(adopted(a));
  ASSERT_TRUE(adopted(b));
  EXPECT_EQ(a.source(), b.source());  // one decoded Source
  EXPECT_EQ(a.table().size(), 3u);
  const Source* playing = a.source();
  a.set_state(state_of(path, 2));
  // Compared without running a block in between, so a new slice list for the same path may not
  // drop the source even for a moment.
  EXPECT_EQ(a.source(), playing);
}

TEST(ChopSource, OfflineLoadsBeforeTheFirstBlock) {
  const std::string path = write("offline.wav", plenvor::test::sine(220, 48000, 48000, 0.5));
  Chop c;
  c.set_state(state_of(path, 1));
  // Both orders are covered: here the state comes before the offline switch, below the switch
  // comes first. Neither processor runs a block, so the source has to be there when the second
  // call returns.
  c.set_offline(true);
  EXPECT_NE(c.source(), nullptr);
  EXPECT_GE(c.table()[0].start, 0.0);
  Chop d;
  d.set_offline(true);
  d.set_state(state_of(write("offline2.wav", std::vector<float>(4800, 0.1f)), 1));
  EXPECT_NE(d.source(), nullptr);
  ASSERT_TRUE(wait_for_loaders(30s));
}

TEST(ChopSource, HandOverOnTheAudioThreadAllocatesNothing) {
  const std::string path = write("handover.wav", std::vector<float>(4800, 0.25f));
  Chop c;
  c.prepare(48000.0f, 64);
  c.set_state(state_of(path, 1));
  ASSERT_TRUE(wait_for_loaders(30s));
  // The buffers are made before the guard opens, so that only process() falls within its scope.
  std::vector<float> l(64), r(64);
  plenvor::test::NoAllocScope guard;
  c.process(l, r, {});
  EXPECT_EQ(guard.counts(), plenvor::test::AllocCounts{});
  EXPECT_NE(c.source(), nullptr);
}

TEST(ChopSource, AStateReplacedWhileLoadingNeverGetsTheOldSource) {
  const std::string first = write("first.wav", std::vector<float>(48000, 0.1f));
  Chop c;
  c.set_state(state_of(first, 1));
  c.set_state(std::nullopt);
  // Letting the first load finish gives the next block its chance to pick up the outdated result.
  // Without the wait the source could be null merely because the load was still running.
  ASSERT_TRUE(wait_for_loaders(30s));
  run_block(c);
  EXPECT_EQ(c.source(), nullptr);
  EXPECT_EQ(c.table().size(), 0u);
}

TEST(ChopSource, SixtySlicesFillFortyEightAndTimesStayBounded) {
  const std::string path = write("bounded.wav", std::vector<float>(48000, 0.1f));
  ASSERT_TRUE(load_source(path).ok());
  Chop c;
  c.set_state(state_of(path, 60));
  EXPECT_EQ(c.table().size(), 48u);
  EXPECT_EQ(c.tap()->meter(SLOT_COUNT), 48.0f);
  // The recording lasts 1 s. The first slice starts before it and ends at a time whose frame
  // number exceeds a double's range; the other two end before they start. All three keep their
  // place in the table, with their times held within 0 to 48000.
  c.set_state(R"({"source":")" + path + R"(","slices":[{"s":-5,"e":1e308},{"s":2,"e":1},{"s":0.5,"e":1e-300}]})");
  ASSERT_EQ(c.table().size(), 3u);
  for (const Entry& e : c.table()) {
    EXPECT_GE(e.start, 0.0);
    EXPECT_LE(e.end, 48000.0);
  }
  EXPECT_EQ(c.table()[0].end, 48000.0);
}

TEST(ChopSource, ThirteenRecordingsKeepTwelve) {
  std::vector<std::string> paths;
  for (int i = 0; i < 13; ++i) {
    paths.push_back(write("keep" + std::to_string(i) + ".wav", std::vector<float>(256, 0.1f * float(i % 5))));
    // The returned source is dropped at once, so no processor holds these recordings and they
    // count against the idle limit. The thirteenth load pushes out the oldest, paths[0].
    ASSERT_TRUE(load_source(paths.back()).ok());
  }
  const auto kept = cached_paths();
  EXPECT_EQ(kept.size(), KEEP_IDLE);
  EXPECT_EQ(std::count(kept.begin(), kept.end(), paths[0]), 0);
  for (int i = 1; i < 13; ++i) EXPECT_EQ(std::count(kept.begin(), kept.end(), paths[i]), 1) << i;
}

TEST(ChopSource, Overview) {
  const std::string path = write("ten.wav", {0.1f, -0.9f, 0.2f, -0.9f, -0.9f, 0.3f, -0.9f, -0.4f, -0.9f, -0.9f}, 10.0);
  const auto o = overview(path, 4);
  ASSERT_TRUE(o.has_value());
  ASSERT_EQ(o->columns.size(), 4u);
  // Ten samples over four columns: column k shows sample floor(k x 10 / 4), that is 0, 2, 5 and 7,
  // with zero as the other end of its range. The -0.9 samples in between must not appear.
  const std::pair<float, float> want[] = {{0.0f, 0.1f}, {0.0f, 0.2f}, {0.0f, 0.3f}, {-0.4f, 0.0f}};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(o->columns[k].first, want[k].first, 1e-4) << k;
    EXPECT_NEAR(o->columns[k].second, want[k].second, 1e-4) << k;
  }
  EXPECT_DOUBLE_EQ(o->seconds, 1.0);
  EXPECT_EQ(overview(path, 0)->columns.size(), 1u);
  EXPECT_FALSE(overview(path + ".missing", 4).has_value());
}

TEST(ChopSource, RecordingsFolder) {
  const char* before = std::getenv("PLENVOR_CHOPS_DIR");
  // Copied because the later setenv and unsetenv calls may invalidate the pointer from getenv;
  // after them `before` is only tested for null.
  const std::string saved = before ? before : "";
  setenv("PLENVOR_CHOPS_DIR", "rel/chops", 1);
  EXPECT_EQ(chops_root(), "rel/chops");
  unsetenv("PLENVOR_CHOPS_DIR");
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(chops_root(), "/home/someone/Music/Plenvor/Chops");
  setenv("HOME", home.c_str(), 1);
  if (before) setenv("PLENVOR_CHOPS_DIR", saved.c_str(), 1);
}

TEST(ChopSource, SourcesThatAreNotRecordingsLeaveNoSource) {
  const std::string dir = plenvor::test::scratch_file("chopsrc", "folder");
  std::filesystem::create_directories(dir);
  // Opening a FIFO that has no writer can block, and /dev/zero never reaches an end, so a loader
  // that simply opened and read them would hang here.
  const std::string fifo = plenvor::test::scratch_file("chopsrc", "fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string text = plenvor::test::scratch_file("chopsrc", "text.wav");
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // first load.
  std::ofstream(text) << "not audio at all\n";
  for (const std::string& path : {dir, fifo, std::string("/dev/zero"), text, dir + "/missing.wav"}) {
    EXPECT_FALSE(load_source(path).ok()) << path;
    Chop c;
    c.set_state(state_of(path, 1));
    ASSERT_TRUE(wait_for_loaders(30s)) << path;
    run_block(c);
    EXPECT_EQ(c.source(), nullptr) << path;
    EXPECT_EQ(c.tap()->meter(SLOT_LOADING), 0.0f) << path;
    // A failed load is not retried by the same state.
    c.set_state(state_of(path, 1));
    // Checked at once, without waiting, since a retry that had already finished would also leave
    // no loader running.
    EXPECT_EQ(loaders_running(), 0u);
  }
}

}  // namespace
