// The drum-kit sampler's editor in a real X server with a real instance: a mic's level knob dragged
// and its mute clicked reach the plug-in's state and what it renders; and the card of a kit that is
// not installed, following the starter kit's installation from a loopback packs server to the kit,
// a server that stalls (its text and a retry) and one that fails. Each leaves a screenshot.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "clap/saved_state.h"
#include "dsp/params.h"
#include "dsp/tonnell/kit/cache.h"
#include "dsp/tonnell/library/fetch.h"
#include "dsp/tonnell/mod/resolve.h"
#include "gui/tonnell_editor.h"
#include "host/wav.h"
#include "panels/tonnell_kits.h"
#include "support/file_bytes.h"
#include "support/pack_server.h"
#include "support/process.h"
#include "support/scratch_file.h"
#include "tonnell/kit_card.h"
#include "tonnell/panel.h"

namespace plenvor::clap::gui::test {
namespace {

namespace fs = std::filesystem;
namespace lib = dsp::tonnell::library;
namespace tn = panels::tonnell;

const ImRect PANEL(0, 0, 1280, 778);

class TonnellKitEditor : public TonnellEditor {
 protected:
  // The window's pixels as a PNG file in the artifacts folder.
  void grab(const std::string& name) {
    XSync(display_, False);
    XImage* image = XGetImage(display_, parent_, 0, 0, 1280, 800, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    std::vector<uint8_t> rgba(size_t{1280} * 800 * 4);
    const auto channel = [](unsigned long px, unsigned long mask) {
      const int shift = __builtin_ctzl(mask);
      return static_cast<uint8_t>(((px & mask) >> shift) * 255 / (mask >> shift));
    };
    for (int y = 0; y < 800; ++y)
      for (int x = 0; x < 1280; ++x) {
        const unsigned long px = XGetPixel(image, x, y);
        uint8_t* out = rgba.data() + (static_cast<size_t>(y) * 1280 + x) * 4;
        out[0] = channel(px, image->red_mask), out[1] = channel(px, image->green_mask);
        out[2] = channel(px, image->blue_mask), out[3] = 255;
      }
    XDestroyImage(image);
    fs::create_directories(PLENVOR_ARTIFACTS);
    EXPECT_TRUE(png::write_rgba(std::string(PLENVOR_ARTIFACTS) + "/" + name, 1280, 800, rgba).ok());
  }
  // The window's pixel at (x, y) as it is on the X server now.
  panels::theme::Rgba pixel(int x, int y) {
    XSync(display_, False);
    XImage* image = XGetImage(display_, parent_, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return {};
    const unsigned long px = XGetPixel(image, 0, 0);
    const auto channel = [](unsigned long v, unsigned long mask) {
      const int shift = __builtin_ctzl(mask);
      return static_cast<uint8_t>(((v & mask) >> shift) * 255 / (mask >> shift));
    };
    const panels::theme::Rgba c = panels::theme::rgb(channel(px, image->red_mask), channel(px, image->green_mask),
                                                     channel(px, image->blue_mask));
    XDestroyImage(image);
    return c;
  }
  // A press at `from`, a move of `dy` points one point a frame, and the release.
  void drag_up(ImVec2 from, int dy) {
    move(from);
    editor().cx().input.push(panels::ui::ButtonEvent{panels::ui::Button::Primary, true});
    frames(2);
    for (int i = 1; i <= dy; ++i) {
      editor().cx().input.push(panels::ui::PointerMoved{from.x, from.y - static_cast<float>(i)});
      frames(1);
    }
    editor().cx().input.push(panels::ui::ButtonEvent{panels::ui::Button::Primary, false});
    frames(3);
  }
  // The loudest sample of a kick rendered by plenvor-host from the instance's present state.
  float rendered_peak(const std::string& tag) {
    const fs::path state = plenvor::test::scratch_file("tonnell-mics", tag + ".state");
    const fs::path notes = plenvor::test::scratch_file("tonnell-mics", "notes.txt");
    const fs::path out = plenvor::test::scratch_file("tonnell-mics", tag + ".wav");
    plenvor::test::write_bytes(
        state, Saved::make("com.plenvor.tonnell", dsp::default_params("tonnell"), f_->inst().state).encode());
    plenvor::test::write_bytes(notes, "0 0.1 36 100\n");
    const std::string cmd = std::string(PLENVOR_HOST_EXE) + " render " + plenvor::test::bundle_path("tonnell") +
                            " --state " + state.string() + " --notes " + notes.string() + " --out " + out.string();
    // A render whose every mic is muted is silent, which the host reports with status 1.
    const auto ran = plenvor::test::run_measured(cmd);
    EXPECT_TRUE(ran.status == 0 || (ran.status == 1 && ran.out.find("digital silence") != std::string::npos)) << cmd;
    const auto audio = plenvor::host::read_wav(out.string());
    EXPECT_TRUE(audio);
    float peak = 0;
    if (audio)
      for (const auto& channel : audio->channels)
        for (const float x : channel) peak = std::max(peak, std::fabs(x));
    return peak;
  }
  double mic_value(const std::string& mic, const std::string& field) {
    const auto s = state();
    const auto m = s.mics.find(mic);
    if (m == s.mics.end()) return NAN;
    const auto v = m->second.find(field);
    return v == m->second.end() ? NAN : v->second;
  }
};

TEST_F(TonnellKitEditor, AMicLevelDragAndAMuteClickReachTheStateAndTheRender) {
  panels::test::TonnellKits kits;
  // The main mic recorded silence and the room mic a tone: what is heard is the room mic alone.
  const fs::path dir = kits.kit("oak", 1, 2);
  kits.root.wav_data("oak/silence.wav", {std::vector<float>(4800, 0.0f)});
  kits.root.wav_data("oak/tone.wav", {plenvor::test::kit_tone(4800, 48000.0, 0, 0.1f)});
  std::ofstream(dir / "kit.json") << R"({"id": "oak", "name": "Oak", "category": "acoustic", "mics": ["main", "room"],
    "pads": [{"note": 36, "name": "Kick", "layers": [{"vel": [1, 127], "rr": [{"files": {"main": "silence.wav", "room": "tone.wav"}}]}]}]})";
  open();
  ASSERT_TRUE(serve_until([&] { return state().kit_id == "oak"; }));
  frames(5);
  const float before = rendered_peak("before");
  ASSERT_GT(before, 0.01f);

  const ImRect m = tn::layout_of(PANEL, 2).mixer;
  const float c = (m.GetWidth() - 16) / 2, t = m.Min.y + 24, d = tn::mixer_knob(c, m.Max.y - 6 - t);
  const float X = m.Min.x + 8 + c;  // the room mic's column
  drag_up(ImVec2(X + 0.3f * c, t + 26 + d / 2), 19);  // a tenth of the 72 dB range
  ASSERT_TRUE(serve_until([&] { return !std::isnan(mic_value("room", "level_db")); }));
  EXPECT_NEAR(mic_value("room", "level_db"), 7.2, 1e-6);
  const float louder = rendered_peak("louder");
  EXPECT_NEAR(20 * std::log10(louder / before), 7.2, 0.1);

  click(ImVec2(X + c - 19, t + 8));
  ASSERT_TRUE(serve_until([&] { return mic_value("room", "mute") == 1; }));
  frames(5);
  grab("tonnell_mic_mixer.png");
  EXPECT_EQ(rendered_peak("muted"), 0.0f);
}

// The installation of the starter kit a new instance asks for, from the loopback server under `base`.
class MissingKit : public TonnellKitEditor {
 protected:
  void serve_packs(const std::string& base, std::chrono::milliseconds timeout) {
    ASSERT_TRUE(packs.ready());
    lib::FetchOptions options;
    options.ca_file = packs.ca_file();
    options.response_timeout = timeout;
    lib::set_fetch_options(options);
    ::setenv("PLENVOR_PACKS_URL", packs.https(base).c_str(), 1);
    Service service{packs.files(), {}};
    fs::create_directories(service.dir);
    service.add(dsp::tonnell::STARTER_KIT, "Dune Hall", pack_zip());
  }
  void TearDown() override {
    TonnellKitEditor::TearDown();
    lib::set_fetch_options({});
  }
  dsp::tonnell::Missing now() { return dsp::tonnell::missing_now(dsp::tonnell::STARTER_KIT); }
  // The card's Retry button, in the middle of the body.
  ImVec2 retry() {
    const ImVec2 c = tn::layout_of(PANEL, 0).body.GetCenter();
    return ImVec2(c.x - 230 + 18 + 48, c.y + 66 - 16 - 16);
  }

  plenvor::test::PackServer packs;
  panels::test::TonnellKits kits;
};

TEST_F(MissingKit, TheCardWalksThroughTheInstallationToTheKit) {
  serve_packs("/slow/", std::chrono::milliseconds(20'000));  // each file a second late
  open();
  // A slow machine can take longer to open the editor than the download takes: the card is pictured
  // downloading when the test gets there in time (the stalled download's test pictures the card in
  // every run).
  ASSERT_TRUE(serve_until([&] { return now().stage != "waiting"; })) << "the download never started";
  if (now().stage == "downloading") {
    frames(3);
    grab("tonnell_missing_getting.png");
  }
  std::set<std::string> stages{now().stage};
  ASSERT_TRUE(serve_until([&] {
    stages.insert(now().stage);
    return dsp::tonnell::resolve_dir(state()).has_value();
  }));
  EXPECT_TRUE(stages.contains("done")) << stages.size();
  // The view follows the library: the pad bank and the kit card replace the card.
  const ImRect card = tn::layout_of(PANEL, 1).kit_card;
  const int x = static_cast<int>(card.GetCenter().x), y = static_cast<int>(card.Min.y + 4);
  const panels::theme::Rgba kit_card = panels::theme::rgb(0x10, 0x12, 0x15);
  serve_until([&] { return pixel(x, y) == kit_card; }, 60s);
  grab("tonnell_missing_loaded.png");
  EXPECT_EQ(pixel(x, y), kit_card) << "the kit card did not replace the card";
}

TEST_F(MissingKit, AStalledDownloadShowsItsTextAndRetries) {
  serve_packs("/stalled/", std::chrono::milliseconds(1500));
  open();
  ASSERT_TRUE(serve_until([&] { return now().stage == "failed"; }));
  ASSERT_TRUE(now().error);
  EXPECT_FALSE(now().error->empty());
  frames(3);
  grab("tonnell_missing_stalled.png");
  click(retry());
  EXPECT_TRUE(serve_until([&] { return now().stage != "failed"; }, 3s));
}

TEST_F(MissingKit, AFailedDownloadShowsTheFailure) {
  serve_packs("/files/", std::chrono::milliseconds(20'000));
  fs::remove(packs.files() / (std::string(dsp::tonnell::STARTER_KIT) + ".zip"));  // answered 404
  open();
  ASSERT_TRUE(serve_until([&] { return now().stage == "failed"; }));
  EXPECT_NE(now().error.value_or("").find("404"), std::string::npos) << now().error.value_or("");
  frames(3);
  grab("tonnell_missing_failed.png");
}

}  // namespace
}  // namespace plenvor::clap::gui::test
