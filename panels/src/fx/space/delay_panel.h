// The styled echo's editor body: the echo picture under a style selector, live input and output
// level bars and a header with the delay time and the decay; below it the tempo-sync picker, the
// time, feedback and mix knobs and seven small knobs.
#pragma once

#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "dsp/tap.h"
#include "fx/context.h"
#include "fx/space/echo_picture.h"
#include "model/plugin.h"
#include "ui/context.h"

namespace plenvor::panels::fx::space {

// The header's chip: "1/8 · 250 ms" while synced, else "350 ms · ≈ 1/4 D"-style.
std::string echo_time_text(double sync, const EchoFrame& e);
// The readout: ducking while it exceeds 0.2 dB, else tempo and decay.
std::string echo_readout(double duck_db, const EchoFrame& e);
// "-0.3" and the like below 1 dB, whole decibels above.
std::string duck_db_text(double db);

// The plot of the bars inside the picture rectangle.
EchoGeometry echo_geometry(const ImRect& picture);

void echo_panel(const Fx& fx, ui::Ui& ui, const ImRect& rect, const model::Plugin& snapshot, const dsp::FxTap* tap);

}  // namespace plenvor::panels::fx::space
