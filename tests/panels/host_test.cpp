/*
 * Checks that web addresses are filtered before an opener program is started, that a drawn link
 * leads to that same opener, and that track names are looked up by id. The opener is replaced by a
 * small shell script that writes its arguments to a scratch file, which the tests then poll, since
 * the script runs as a separate process. The replacement outlives a single call, so each test that
 * installs one ends by setting it back to nullopt.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "harness/gui_session.h"
#include "host/link.h"
#include "host/open_url.h"
#include "host/song.h"
#include "host/spawn.h"
#include "theme/palette.h"
#include "support/scratch_file.h"

namespace plenvor::panels::host {
namespace {

// A file name of this test process's own: ctest runs the cases of one program side by side.
std::string temp_path(const std::string& name) {
  // The name is appended as it stands; no separator is added here.
  return plenvor::test::scratch_folder() + name;
}

TEST(OpenUrl, OnlyWebAddressesPass) {
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://plenvor.example/docs", true},
      {"HTTP://plenvor.example", true},
      {"http://a", true},
      {"https://", false},
      {"https:///path", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://plenvor.example", false},
      {"-https://x", false},
      {"https://x y", false},
      {"https://x\n--help", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(url_allowed(c.url), c.allowed) << c.url;
}

// The script prints the argument count first, then each argument on its own line, because printf
// repeats its format. An address split in two would therefore start with "2". The temporary stream
// closes at the end of its statement, so the script is complete before it is made executable and
// run.
std::string opener_script(const std::string& out) {
  const std::filesystem::path p = std::filesystem::path(temp_path("opener.sh"));
  std::ofstream(p) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << out << "'\n";
  chmod(p.c_str(), 0755);
  return p.string();
}

// Tries 200 times, 10 ms apart, so it gives up after about two seconds and returns an empty
// string. A file that does not exist yet reads as empty and is simply tried again.
std::string read_when_written(const std::string& path) {
  for (int i = 0; i < 200; ++i) {
    std::ifstream in(path);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!all.empty()) return all;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return {};
}

TEST(OpenUrl, AHostileAddressReachesTheOpenerAsOneArgumentAndNoShell) {
  const std::string out = temp_path("opener_args");
  const std::string pwned = temp_path("pwned");
  std::filesystem::remove(out);
  std::filesystem::remove(pwned);
  set_url_opener(opener_script(out));
  // The address holds no spaces, which the filter would refuse; a shell would expand ${IFS} to
  // whitespace and run touch. If a shell ever parsed it, the marker file would appear.
  const std::string hostile = "https://x.example/a'b\"c;touch${IFS}" + pwned + ";$(touch${IFS}" + pwned + ")";
  open_url(hostile);
  EXPECT_EQ(read_when_written(out), "1\n" + hostile + "\n");
  EXPECT_FALSE(std::filesystem::exists(pwned));
  // Refused addresses start nothing.
  std::filesystem::remove(out);
  open_url("file:///etc/passwd");
  open_url("mailto:a@b;touch " + pwned);
  // Absence cannot be polled for, so a fixed wait gives a wrongly started opener time to write its
  // file.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(std::filesystem::exists(out));
  // The opener is collected once it has ended.
  for (int i = 0; i < 200 && reap_finished() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(reap_finished(), 0u);
  // An opener that cannot start is ignored.
  set_url_opener(temp_path("no/such/opener"));
  open_url("https://x.example");
  set_url_opener(std::nullopt);
}

TEST(Link, AnchoredHoveredAndClicked) {
  const std::string out = temp_path("link_args");
  std::filesystem::remove(out);
  set_url_opener(opener_script(out));
  harness::Session s;
  ImRect box;
  const auto draw = [&](ui::Ui& ui) {
    box = link(ui, {widgets::Align::End, widgets::Align::Centre}, "Manual", "https://plenvor.example/manual",
               "m", ImVec2(300, 100), theme::palette::TEXT_DIM, theme::palette::ACCENT);
  };
  s.frame(draw);
  s.frame(draw);
  EXPECT_FLOAT_EQ(box.Max.x, 300);
  EXPECT_NEAR((box.Min.y + box.Max.y) / 2, 100, 0.01);
  EXPECT_GT(box.GetWidth(), 20);
  s.move(box.GetCenter());
  s.frame(draw);
  ImDrawData* d = s.frame(draw);
  EXPECT_EQ(s.cx().cursor(), ui::Cursor::PointingHand);
  // The underline: a line along the box's bottom in the hover colour at 60 %.
  const ImU32 under = theme::to_im(theme::alpha(theme::palette::ACCENT, 0.6f));
  // Vertices are matched by exact colour and by lying within a point of the box's bottom, in the
  // draw data of the second frame after the pointer moved.
  bool found = false;
  for (int l = 0; l < d->CmdListsCount; ++l)
    for (const ImDrawVert& v : d->CmdLists[l]->VtxBuffer)
      found |= v.col == under && std::abs(v.pos.y - box.Max.y) < 1.0f;
  EXPECT_TRUE(found);
  s.click(box.GetCenter());
  s.settle(draw);
  EXPECT_EQ(read_when_written(out), "1\nhttps://plenvor.example/manual\n");
  set_url_opener(std::nullopt);
}

// The id "t1" occurs twice and the first entry wins. Case matters, and an empty id gives nullopt
// rather than a default track.
TEST(Session, TrackNamesByExactId) {
  Session s{"D",  "minor", {{"t1", "Vocal", 0}, {"t2", "Bass", 0}, {"t1", "Shadowed", 0}},
            "t2", "t1",    std::nullopt};
  EXPECT_EQ(s.track_name("t1"), "Vocal");
  EXPECT_EQ(s.track_name("t2"), "Bass");
  EXPECT_EQ(s.track_name("T1"), std::nullopt);
  EXPECT_EQ(s.track_name(""), std::nullopt);
  const std::string copied = keys_text("C# minor");
  EXPECT_EQ(copied, "C# minor");
}

}  // namespace
}  // namespace plenvor::panels::host
