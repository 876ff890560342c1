// What a frame copies to the target: everything the first time and after the target lost it,
// nothing when the picture stayed the same, and only the changed tiles otherwise.
#include <gtest/gtest.h>

#include "harness/gl_target.h"
#include "harness/gui_session.h"
#include "theme/colour.h"

namespace plenvor::panels::harness {
namespace {

long area(std::span<const PixelRect> rects) {
  long a = 0;
  for (const PixelRect& r : rects) a += static_cast<long>(r.x1 - r.x0) * (r.y1 - r.y0);
  return a;
}

TEST(ShownRects, OnlyWhatChangedReachesTheTarget) {
  Session session(ImVec2(320, 200));
  auto opened = GlTarget::open(320, 200);
  if (!opened) GTEST_SKIP() << "no headless OpenGL here";
  GlTarget& gl = **opened;
  gl.attach(session.cx());
  float x = 40;
  const auto frame = [&] {
    gl.render(session.frame([&](ui::Ui& ui) {
      ui.painter->AddRectFilled(ImVec2(10, 10), ImVec2(310, 190), IM_COL32(0x30, 0x40, 0x50, 0xFF));
      ui.painter->AddRectFilled(ImVec2(x, 60), ImVec2(x + 20, 80), IM_COL32(0xE0, 0x60, 0x20, 0xFF));
    }),
              theme::rgb(0, 0, 0));
    return gl.renderer()->shown();
  };
  EXPECT_EQ(area(frame()), 320L * 200) << "the first frame whole";
  EXPECT_TRUE(frame().empty()) << "the same picture again sends nothing";
  EXPECT_EQ(gl.pixel(50, 70), theme::rgb(0xE0, 0x60, 0x20)) << "the target kept the picture";

  x = 200;
  const long moved = area(frame());
  EXPECT_GT(moved, 0);
  EXPECT_LE(moved, 320L * 200 / 4) << "only the tiles the square left and reached";
  EXPECT_EQ(gl.pixel(50, 70), theme::rgb(0x30, 0x40, 0x50));
  EXPECT_EQ(gl.pixel(210, 70), theme::rgb(0xE0, 0x60, 0x20));

  gl.renderer()->target_lost();
  EXPECT_EQ(area(frame()), 320L * 200) << "a target that lost the picture gets it whole";
  EXPECT_TRUE(frame().empty());
}

}  // namespace
}  // namespace plenvor::panels::harness
