// The wavetable synth's save form over the plug-in's own host and engine: a factory preset's name
// comes back as the refusal on the editor's status line, and another name becomes a user preset.
#include <gtest/gtest.h>

#include "dsp/ulvo/presets/presets.h"
#include "fx_presets/store.h"
#include "gui/fake_instance.h"
#include "harness/gui_session.h"
#include "support/settings_folder.h"
#include "ulvo/views.h"

namespace plenvor::clap::gui {
namespace {

using namespace panels;

// At 1200 x 600 the save form's field is at (990, 561) and its button at (1155, 561).
const ImVec2 FIELD(990, 561), SAVE(1155, 561);

TEST(UlvoSaveForm, AFactoryNameIsRefusedOnTheStatusLineAndAnotherIsSaved) {
  plenvor::test::SettingsFolder settings;
  test::FakeInstance f("ulvo");
  EditorServices ed;
  harness::Session s(ImVec2(1200, 600));
  ulvo::UlvoState state;
  state.view = ulvo::PRESETS;
  const auto draw = [&](ui::Ui& ui) {
    PlugHost host(f.inst(), ed, 1.0);
    host.refresh();
    const model::Plugin snapshot = *ed.snapshot;
    const ulvo::Live live;
    ulvo::ulvo_browser(ulvo::ViewArgs{host, ui, state, ImRect(0, 0, 1200, 600), "plugin", snapshot, live}, false);
  };
  const auto save = [&](const std::string& name) {
    for (const ImVec2 at : {FIELD, SAVE}) {
      s.move(at);
      s.settle(draw);
      s.click(at);
      s.settle(draw);
      if (at.x == FIELD.x) {
        s.type(name);
        s.settle(draw);
      }
    }
  };
  const std::string factory = dsp::ulvo::presets::all()[0].name;
  save(factory);
  ASSERT_TRUE(ed.status.has_value());
  EXPECT_EQ(ed.status->text, "'" + factory + "' is a factory preset; save yours under another name");
  EXPECT_TRUE(ed.status->error);
  EXPECT_TRUE(fx_presets::list("ulvo").empty());
  ed.status.reset();
  save("My Pad");
  EXPECT_FALSE(ed.status.has_value());
  EXPECT_TRUE(fx_presets::find("ulvo", "My Pad"));
  EXPECT_EQ(state.browser.cat.kind, ulvo::browser::Cat::User);
}

}  // namespace
}  // namespace plenvor::clap::gui
