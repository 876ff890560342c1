// The chord instrument through its bundle, as a host plays it: plenvor-host renders note lists
// through plenvor-lindell.clap and writes what the plug-in sends as a MIDI file, read back with
// mido. The chords' notes are checked against @tonaljs/tonal's pitch classes for the chord names
// of the default state (tests/data/lindell_slots_tonal.csv), and the arpeggiator against the song's
// beat grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/scratch_file.h"

namespace {

using plenvor::test::bundle_path;
using plenvor::test::run;
using plenvor::test::scratch_file;

struct Ev {
  long frame;
  int status, d1, d2;
  bool on() const { return (status & 0xF0) == 0x90 && d2 > 0; }
  bool off() const { return (status & 0xF0) == 0x80 || ((status & 0xF0) == 0x90 && d2 == 0); }
};

// Renders the note list and answers what the plug-in sent, at frames (the file's ticks).
std::vector<Ev> render(const std::string& name, const std::string& notes, const std::string& options) {
  const std::string list = scratch_file("lindell", name + ".txt"), mid = scratch_file("lindell", name + ".mid"),
                    wav = scratch_file("lindell", name + ".wav");
  std::ofstream(list) << notes;
  const std::string command = std::string(PLENVOR_HOST_EXE) + " render " + bundle_path("lindell") + " --notes " +
                              list + " --out " + wav + " --notes-out " + mid + " " + options;
  EXPECT_EQ(run(command).status, 0) << command;
  // One tick a frame at 48 kHz: 24000 ticks a quarter at 500000 us a quarter.
  const std::string reader =
      "/usr/bin/python3 -c \"import mido, sys\n"
      "m = mido.MidiFile(sys.argv[1])\n"
      "tempo = [x.tempo for x in m.tracks[0] if x.type == 'set_tempo']\n"
      "print(m.type, len(m.tracks), m.ticks_per_beat, tempo[0] if tempo else 0)\n"
      "t = 0\n"
      "for x in m.tracks[0]:\n"
      "    t += x.time\n"
      "    if not x.is_meta: print(t, *x.bytes())\" " +
      mid;
  const auto o = run(reader);
  EXPECT_EQ(o.status, 0) << reader;
  std::istringstream in(o.out);
  int type = -1, tracks = 0, division = 0, tempo = 0;
  in >> type >> tracks >> division >> tempo;
  EXPECT_EQ(type, 0);
  EXPECT_EQ(tracks, 1);
  EXPECT_EQ(division, 24000);
  EXPECT_EQ(tempo, 500000);
  std::vector<Ev> evs;
  for (std::string line; std::getline(in, line);) {
    std::istringstream l(line);
    Ev e{};
    if (l >> e.frame >> e.status >> e.d1 >> e.d2) evs.push_back(e);
  }
  return evs;
}

void expect_paired(const std::vector<Ev>& evs) {
  std::map<int, int> open;
  for (const Ev& e : evs) {
    if (e.on()) ++open[e.d1];
    if (e.off()) open[e.d1] = 0;
  }
  for (auto [note, n] : open) EXPECT_EQ(n, 0) << "note " << note << " never ends";
}

struct SlotOracle {
  std::string name;
  std::string pcs;  // twelve digits, C first
  int bass = 0;
};

std::map<int, SlotOracle> oracle() {
  std::ifstream in(std::string(PLENVOR_TEST_DATA) + "/lindell_slots_tonal.csv");
  std::map<int, SlotOracle> rows;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string x; std::getline(ss, x, ',');) f.push_back(x);
    if (f.size() == 5) rows[std::stoi(f[1])] = {f[2], f[3], std::stoi(f[4])};
  }
  return rows;
}

// The slot a trigger key plays in the keyboard layout from C3.
int slot_of(int key) {
  static const int WHITE[12] = {0, -1, 1, -1, 2, 3, -1, 4, -1, 5, -1, 6};
  static const int BLACK[12] = {-1, 0, -1, 1, -1, -1, 2, -1, 3, -1, 4, -1};
  const int d = key - 48, p = d % 12;
  return WHITE[p] >= 0 ? WHITE[p] + (d < 12 ? 0 : 7) : BLACK[p] + (d < 12 ? 14 : 19);
}

TEST(LindellBundle, EveryTriggerKeyPlaysItsChordsPitchClassesBassLowest) {
  const auto slots = oracle();
  ASSERT_EQ(slots.size(), 24u);
  std::string notes;
  for (int key = 48; key <= 71; ++key) notes += std::to_string((key - 48) * 0.5) + " 0.25 " + std::to_string(key) + " 100\n";
  const auto evs = render("keys", notes, "--tail 0.5");
  ASSERT_FALSE(evs.empty());
  for (int key = 48; key <= 71; ++key) {
    const long from = (key - 48) * 24000L, to = from + 12000;
    std::vector<int> sounding;
    for (const Ev& e : evs)
      if (e.on() && e.frame >= from && e.frame < to) sounding.push_back(e.d1);
    SlotOracle o = slots.at(slot_of(key));
    // Where the chord symbols read a name otherwise than tonal (pinned in lindell_tonal_test):
    // a minor thirteenth keeps its eleventh.
    if (o.name.find("m13") != std::string::npos) o.pcs[(o.bass + 5) % 12] = '1';
    ASSERT_GE(sounding.size(), 3u) << key << " " << o.name;
    for (int n : sounding) EXPECT_EQ(o.pcs[n % 12], '1') << "note " << n << " of " << o.name << " (key " << key << ")";
    EXPECT_EQ(*std::min_element(sounding.begin(), sounding.end()) % 12, o.bass) << o.name << " has its bass lowest";
    // Released before the next key.
    for (const Ev& e : evs) {
      if (e.on() && e.frame >= from && e.frame < to) {
        EXPECT_TRUE(std::any_of(evs.begin(), evs.end(), [&](const Ev& x) {
          return x.off() && x.d1 == e.d1 && x.frame >= e.frame && x.frame <= from + 24000;
        })) << "note " << e.d1 << " of key " << key;
      }
    }
  }
  expect_paired(evs);
}

TEST(LindellBundle, ArpeggioTicksOnTheSongGridAtEveryBlockSize) {
  // A press at song frame 10000 for one second, arp up at 1/16 and 120 BPM: a tick every 6000
  // frames, the first on grid line 2 (frame 12000); stopped, from the press.
  const std::string press = "0.208333333333 1 48 100\n";
  std::vector<long> playing, stopped;
  for (long f = 12000; f < 58000; f += 6000) playing.push_back(f);
  for (long f = 10000; f < 58000; f += 6000) stopped.push_back(f);
  for (int block : {64, 256, 1000}) {
    const std::string common = "--param arp=1 --tail 0.5 --block " + std::to_string(block);
    for (bool play : {true, false}) {
      const auto evs = render("arp" + std::to_string(block) + (play ? "p" : "s"), press,
                              common + (play ? " --tempo 120" : " --stopped"));
      std::vector<long> ons;
      for (const Ev& e : evs)
        if (e.on()) ons.push_back(e.frame);
      EXPECT_EQ(ons, play ? playing : stopped) << "block " << block << (play ? " playing" : " stopped");
      expect_paired(evs);
    }
  }
}

TEST(LindellBundle, ArpeggioPlaysEveryPassOfAHostLoop) {
  // A chord held for three passes of a one-bar loop at 120 BPM: a 1/16 tick every 6000 frames of
  // every pass, the first on the loop's start.
  std::vector<long> expected;
  for (long pass = 0; pass < 3; ++pass)
    for (long k = 0; k < 16; ++k) expected.push_back(pass * 96000 + k * 6000);
  for (int block : {256, 1000}) {
    const auto evs = render("loop" + std::to_string(block), "0 6 48 100\n",
                            "--param arp=1 --tail 0 --tempo 120 --loop 0:4 --block " + std::to_string(block));
    std::vector<long> ons;
    for (const Ev& e : evs)
      if (e.on()) ons.push_back(e.frame);
    EXPECT_EQ(ons, expected) << "block " << block;
    expect_paired(evs);
  }
}

TEST(LindellBundle, ArpeggioKeepsToTheHostsGridThroughATempoRamp) {
  // 64 bars ramping from 90 to 180 BPM, as a tempo map file: every tick within one frame of where
  // the map puts its beat (the ramp's closed form: 60 / k ln(1 + k b / 90), k = 90 / 256 per beat).
  const std::string map = scratch_file("lindell", "ramp_map.txt");
  std::ofstream(map) << "# 64 bars, 90 to 180 BPM\n0:90:ramp\n256:180\n";
  const double k = 90.0 / 256.0, end = 60.0 / k * std::log1p(k * 256.0 / 90.0);
  const auto evs = render("ramp", "0 " + std::to_string(end) + " 48 100\n", "--param arp=1 --tail 0 --tempo-map " + map);
  std::vector<long> ons;
  for (const Ev& e : evs)
    if (e.on()) ons.push_back(e.frame);
  ASSERT_GE(ons.size(), 1023u);
  for (size_t i = 0; i < 1023; ++i) {
    const double exact = 60.0 / k * std::log1p(k * 0.25 * double(i) / 90.0) * 48000.0;
    ASSERT_LE(std::abs(double(ons[i]) - exact), 1.0) << "tick " << i;
  }
}

TEST(LindellBundle, NotesOutEndsEveryNoteWithoutATail) {
  // Chords up to the very end of the rendering, strummed and arpeggiated, and no tail: every
  // note-on the file holds has its note-off.
  const std::string notes = "0 0.5 48 100\n0.5 0.5 50 100\n1 0.5 52 100\n";
  for (const std::string params : {"", "--param strum_ms=200", "--param arp=1", "--param arp=5 --tempo 120"}) {
    const auto evs = render("flush", notes, "--tail 0 " + params);
    size_t on = 0, off = 0;
    for (const Ev& e : evs) on += e.on(), off += e.off();
    EXPECT_GT(on, 0u) << params;
    EXPECT_EQ(off, on) << params;
    expect_paired(evs);
  }
}

TEST(LindellBundle, RenderRefusesABadTempoMapOrLoop) {
  const std::string list = scratch_file("lindell", "map.txt");
  std::ofstream(list) << "0 1 48\n";
  for (const char* options : {"--tempo-map 4:120", "--tempo-map 0:120,0:130", "--tempo-map 0:0", "--tempo-map 0:120:up",
                              "--loop 4:2", "--loop 2", "--loop 0:4 --stopped", "--tempo 100 --tempo-map 0:120"}) {
    const auto o = run(std::string(PLENVOR_HOST_EXE) + " render " + bundle_path("lindell") + " --notes " + list +
                       " --out " + scratch_file("lindell", "map.wav") + " " + options + " 2>/dev/null");
    EXPECT_EQ(o.status, 1) << options;
  }
}

TEST(LindellBundle, RenderRefusesABadTempo) {
  const std::string list = scratch_file("lindell", "tempo.txt");
  std::ofstream(list) << "0 1 48\n";
  for (const char* tempo : {"0", "abc", "1000"}) {
    const auto o = run(std::string(PLENVOR_HOST_EXE) + " render " + bundle_path("lindell") + " --notes " + list +
                       " --out " + scratch_file("lindell", "tempo.wav") + " --tempo " + tempo + " 2>/dev/null");
    EXPECT_EQ(o.status, 1) << tempo;
  }
}

}  // namespace
