// The drum-kit sampler's editor in a real X server: through plenvor-host on a generated kit (a pad
// click sounds with no notes playing, the pads light while a pattern plays), and in this process
// with a real instance (a file dropped on a pad is assigned, a 2 GB file refused while frames go
// on, a pack downloaded from a loopback server through the Download tab and then loaded, a failed
// download retried).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "dsp/tonnell/library/fetch.h"
#include "dsp/tonnell/library/index.h"
#include "dsp/tonnell/library/install.h"
#include "dsp/tonnell/mod/resolve.h"
#include "dsp/tonnell/state/state.h"
#include "gui/fake_instance.h"
#include "gui/gui.h"
#include "gui/host_shots.h"
#include "gui/tonnell_editor.h"
#include "panels/tonnell_kits.h"
#include "support/pack_server.h"
#include "support/scratch_file.h"
#include "support/xvfb.h"
#include "support/zip_writer.h"
#include "tonnell/pads.h"
#include "tonnell/panel.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace plenvor::clap::gui::test {
namespace {

namespace fs = std::filesystem;
namespace lib = dsp::tonnell::library;
namespace tn = panels::tonnell;
using namespace std::chrono_literals;

// The editor's default size less the footer.
const ImRect PANEL(0, 0, 1280, 778);

std::string click_at(ImVec2 p) {
  return "move " + std::to_string(static_cast<int>(p.x)) + " " + std::to_string(static_cast<int>(p.y)) +
         "\nwait 0.1\npress left\nrelease left\nwait 0.3\n";
}

double output_peak(const plenvor::test::Output& o) { return plenvor::test::shots::printed(o, "output_peak"); }

TEST(HostGuiTonnell, OpensOnAGeneratedKitAndAPadClickSounds) {
  PLENVOR_NEED_XVFB(server);
  panels::test::TonnellKits kits;
  kits.kit("oak", 12);
  const ImRect c = tn::pad_content(tn::layout_of(PANEL, 1).pads);
  const std::string script = plenvor::test::scratch_file("tonnell", "click.txt");
  std::ofstream(script) << "wait 1.5\n" << click_at(ImVec2(tn::pad_slot(c, 0).GetCenter().x, tn::pad_slot(c, 0).Min.y + 4));
  const std::string shot = plenvor::test::scratch_file("tonnell", "click.png");
  const plenvor::test::Output clicked = plenvor::test::shots::gui("tonnell", "--input " + script + " --screenshot " + shot);
  ASSERT_EQ(clicked.status, 0) << clicked.out;
  EXPECT_GT(output_peak(clicked), 0.05) << clicked.out;
  const plenvor::test::Output idle = plenvor::test::shots::gui("tonnell", "--seconds 1.5");
  ASSERT_EQ(idle.status, 0) << idle.out;
  EXPECT_EQ(output_peak(idle), 0) << idle.out;
  auto picture = png::read_rgba(shot);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->width, 1280);
  EXPECT_EQ(plenvor::test::shots::at(*picture, 2, 2), panels::theme::rgb(0x0A, 0x0B, 0x0D));
  fs::create_directories(PLENVOR_ARTIFACTS);
  fs::copy_file(shot, fs::path(PLENVOR_ARTIFACTS) / "tonnell_editor.png", fs::copy_options::overwrite_existing);
}

TEST(HostGuiTonnell, PadsLightWhileAPatternPlays) {
  PLENVOR_NEED_XVFB(server);
  panels::test::TonnellKits kits;
  kits.kit("oak", 4);
  const std::string notes = plenvor::test::scratch_file("tonnell", "pattern.txt");
  std::ofstream out(notes);
  for (int i = 0; i < 40; ++i) out << 0.05 * i << " 0.04 37 120\n";
  out.close();
  const ImRect c = tn::pad_content(tn::layout_of(PANEL, 1).pads);
  const ImRect lit = tn::pad_slot(c, 1), dark = tn::pad_slot(c, 3);
  const png::Picture p = plenvor::test::shots::screenshot("tonnell", "--seconds 1.5 --notes " + notes, "tonnell_pattern.png");
  ASSERT_GT(p.width, 0);
  const auto fill = [&](const ImRect& r) { return plenvor::test::shots::at(p, static_cast<int>(r.GetCenter().x), static_cast<int>(r.Max.y - 20)); };
  EXPECT_EQ(fill(dark), panels::theme::rgb(0x17, 0x19, 0x1D));
  EXPECT_GT(fill(lit).r, 0x60) << "pad 2 is not lit";
}

TEST_F(TonnellEditor, ADroppedWavIsAssignedAndA2GbFileIsRefusedWhileFramesGoOn) {
  panels::test::TonnellKits kits;
  kits.kit("oak", 8);
  kits.root.wav_data("../drop.wav", {std::vector<float>(4800, 0.25f)});
  const fs::path wav = kits.root.outside("drop.wav");
  ASSERT_TRUE(fs::exists(wav));
  open();
  ASSERT_TRUE(serve_until([&] { return state().kit_id == "oak"; }));
  frames(5);
  const ImRect c = tn::pad_content(tn::layout_of(PANEL, 1).pads);
  move(tn::pad_slot(c, 2).GetCenter());
  editor().drop_files({wav.string()});
  ASSERT_TRUE(serve_until([&] { return !state().samples.empty(); })) << (editor().services.status ? editor().services.status->text : "");
  EXPECT_EQ(state().samples[0].note, 38);
  EXPECT_EQ(fs::path(state().samples[0].file).filename(), "drop.wav");

  // 2 GB of 16-bit mono WAV, sparse: a header that declares an hour and more, far over what a pad takes.
  const fs::path huge = kits.root.outside("huge.wav");
  {
    const uint32_t bytes = (uint32_t{1} << 31) - 44;
    std::string header = "RIFF";
    const auto put = [&](uint32_t v, int n) {
      for (int i = 0; i < n; ++i) header += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    put(bytes + 36, 4), header += "WAVEfmt ";
    put(16, 4), put(1, 2), put(1, 2), put(48000, 4), put(96000, 4), put(2, 2), put(16, 2);
    header += "data", put(bytes, 4);
    std::ofstream(huge, std::ios::binary) << header;
    ASSERT_EQ(::truncate(huge.c_str(), off_t{2} << 30), 0);
  }
  editor().services.status.reset();
  const uint64_t before = drawn();
  move(tn::pad_slot(c, 3).GetCenter());
  editor().drop_files({huge.string()});
  ASSERT_TRUE(serve_until([&] { return editor().services.status.has_value(); }));
  EXPECT_TRUE(editor().services.status->error);
  EXPECT_NE(editor().services.status->text.find("audio file too long"), std::string::npos) << editor().services.status->text;
  EXPECT_GT(drawn(), before + 2);
  EXPECT_EQ(state().samples.size(), 1u);
  fs::remove(huge);
}

TEST_F(TonnellEditor, ThePackListedOnTheDownloadTabInstallsAfterAFailureAndLoads) {
  plenvor::test::PackServer packs;
  ASSERT_TRUE(packs.ready());
  lib::FetchOptions trust;
  trust.ca_file = packs.ca_file();
  lib::set_fetch_options(trust);
  panels::test::TonnellKits kits;
  ::setenv("PLENVOR_PACKS_URL", packs.https("/files/").c_str(), 1);
  Service service{packs.files(), {}};
  fs::create_directories(service.dir);
  service.add("pine", "Pine Kit", pack_zip());
  fs::rename(service.dir / "pine.zip", service.dir / "pine.hold");  // answered 404 at first
  open();
  frames(5);
  const ImRect body(8, 44, 1272, 770);
  const ImRect list(body.Min.x + 158, body.Min.y + 54, body.Max.x - 8, body.Max.y - 80);
  const ImVec2 first_row(list.GetCenter().x, list.Min.y + 22);
  const ImVec2 action(body.Max.x - 70, list.Max.y + 8 + 28);
  // The starter pack a new instance asks for is not in this index: its installation ends at once.
  ASSERT_TRUE(serve_until([&] {
    const auto s = lib::status_of(dsp::tonnell::STARTER_KIT);
    return s && (s->stage == "failed" || s->missing);
  }));
  click(ImVec2(100 + 92, 23));                               // the kit name: the list is asked again
  click(ImVec2(body.Min.x + 158 + 165, body.Min.y + 35));  // Download
  ASSERT_TRUE(settle());  // the list of packs is asked for and shown
  // A double-click on the pack's row starts the installation; the archive is not there yet.
  click(first_row, 2);
  ASSERT_TRUE(serve_until([&] {
    const auto s = lib::status_of("pine");
    return s && s->stage == "failed";
  }));
  // The failure stays on the row; the details button retries once the archive is there.
  fs::rename(service.dir / "pine.hold", service.dir / "pine.zip");
  frames(5);
  ASSERT_TRUE(settle());  // the list follows the installation to its end
  click(first_row);
  click(action);
  ASSERT_TRUE(serve_until([&] {
    const auto s = lib::status_of("pine");
    return s && s->stage == "done";
  })) << lib::status_of("pine")->error.value_or("");
  ASSERT_TRUE(fs::exists(kits.root.path() / "pine" / "kit.json"));
  // Installed tab, then the pack's kit loads with a double-click.
  click(ImVec2(body.Min.x + 158 + 55, body.Min.y + 35));
  ASSERT_TRUE(settle());  // the list follows the new kit
  click(first_row, 2);
  ASSERT_TRUE(serve_until([&] { return state().kit_id == "pine"; })) << f_->inst().state.value_or("");
  lib::set_fetch_options({});
}

}  // namespace
}  // namespace plenvor::clap::gui::test
