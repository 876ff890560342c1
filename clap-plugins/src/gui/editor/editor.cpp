#include "gui/editor/editor.h"

#include <imgui_internal.h>

#include <cmath>

#include "fx/eq/eq_panel.h"
#include "gui/editor/frame_watch.h"
#include "gui/editor/plug_host.h"
#include "gui/sizes.h"
#include "host/link.h"
#include "keela/keela_panel.h"
#include "kit/pixel_grid.h"
#include "theme/theme.h"
#include "ui/frame_notes.h"
#include "widgets/text_paint.h"

namespace plenvor::clap::gui {
namespace {

using panels::theme::Rgba;
using panels::widgets::Align;
using panels::widgets::Anchor;

ImU32 colour(Rgba c) { return IM_COL32(c.r, c.g, c.b, c.a); }

constexpr float FOOTER_INSET = 16;
constexpr const char* FOOTER_TEXT = "Plenvor";
constexpr const char* FOOTER_ADDRESS = "https://plenvor.audio";

// The plug-ins whose editors are not rows of the effect panels' table, one row each: the vocoder's
// panel reads parameters and the tap only, with no snapshot made for it.
struct OwnPanel {
  std::string_view id;
  PanelKind kind;
};
constexpr OwnPanel OWN_PANELS[] = {
    {"vocoder", PanelKind::Keela},
};

const OwnPanel* own_panel(std::string_view id) {
  for (const OwnPanel& row : OWN_PANELS)
    if (row.id == id) return &row;
  return nullptr;
}

}  // namespace

bool has_editor(std::string_view id) { return panels::fx::has_panel(id) || own_panel(id) != nullptr; }

PanelKind panel_kind(std::string_view id) {
  if (panels::fx::has_panel(id)) return PanelKind::Fx;
  const OwnPanel* own = own_panel(id);
  return own ? own->kind : PanelKind::Keela;
}

const PanelColours& colours_of(std::string_view id) {
  const panels::fx::PanelRow* row = panels::fx::panel_row(id);
  return row && row->draw ? *row->frame : KEELA_COLOURS;
}

Editor::Editor(Instance& instance)
    : instance_(instance),
      kind_(panel_kind(instance.row.id)),
      colours_(colours_of(instance.row.id)),
      reader_(instance.shared->tap.load()) {
  panels::theme::apply(cx_.fonts, cx_.imgui());
}

Editor::~Editor() {
  PlugHost host(instance_, services, now());
  host.end_open_gestures();
  if (host.sent()) request_flush();
  instance_.pump_edits(true);
  close_services(services, instance_);
  renderer_.reset();
}

void Editor::attach(std::function<void()> make_current) {
  renderer_ = std::make_unique<panels::harness::GlRenderer>(std::move(make_current));
  renderer_->attach(cx_);
}

void Editor::detach() {
  renderer_.reset();
  cx_.set_renderer_prep(nullptr);
  cx_.set_texture_maker(nullptr);
}

double Editor::now() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void Editor::drop_files(std::vector<std::string> paths) {
  if (paths.empty()) return;
  services.drop = DroppedFiles{std::move(paths), now()};
}

bool Editor::working() const {
  const EditorServices& s = services;
  return !s.open.empty() || s.drop || s.request_running || !s.queued.empty() || !s.replies.empty() ||
         s.pending_dialog || s.dialog;
}

bool Editor::busy() const {
  const EditorServices& s = services;
  return working() || s.status || !s.note_offs.empty() || instance_.dirty;
}

bool Editor::due() {
  if (!renderer_) return false;
  const double now = this->now();
  // A text field being edited blinks its caret.
  const bool typing = cx_.imgui()->IO.WantTextInput;
  bool asked = woken_ || !cx_.input.empty() || cx_.repaint_requested() || typing || busy();
  const std::shared_ptr<dsp::FxTap> tap = instance_.shared->tap.load();
  if (const uint64_t inputs = frame_inputs(instance_, tap.get()); inputs != inputs_seen_) {
    inputs_seen_ = inputs;
    asked = true;
  }
  if (asked) {
    last_change_ = now;
    change_drawn_ = false;
    return true;
  }
  if (exposed_) return true;
  // What eases after such a change gets there at full rate.
  if (now - last_change_ < SETTLE_SECONDS) return true;
  // What moves by itself (the tap's data, and what settles after it) is shown as often as
  // LIVE_SHARE of a core allows at what the last frame cost: a software renderer pays for every
  // live pixel again in each frame, a graphics card next to nothing.
  if (watch_.moved()) last_live_ = now;
  return now - last_live_ < SETTLE_SECONDS && now - last_frame_ >= frame_cost_ / LIVE_SHARE;
}

void Editor::frame_took(double cpu_seconds) {
  if (std::isfinite(cpu_seconds) && cpu_seconds >= 0) frame_cost_ = cpu_seconds;
}

void Editor::show_whole() {
  if (renderer_) renderer_->target_lost();
}

void Editor::request_flush() const {
  if (instance_.host_params && instance_.host_params->request_flush)
    instance_.host_params->request_flush(instance_.host);
}

bool Editor::frame(float width, float height, float scale) {
  if (!renderer_) return false;
  woken_ = false;
  exposed_ = false;
  const double now = this->now();
  const float dt = static_cast<float>(now - last_frame_);
  last_frame_ = now;
  instance_.pump_edits(false);
  if (services.drop && now - services.drop->at > 0.5) services.drop.reset();

  PlugHost host(instance_, services, now);
  if (reader_.tap() != host.tap()) reader_ = dsp::TapReader(host.tap());
  host.drain_requests();
  host.release_notes();

  cx_.files_dragged = !hovered.empty();
  cx_.begin_frame(dt, ImVec2(width, height), scale);
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(width, height));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  const PanelColours& colours = colours_;
  ImGui::PushStyleColor(ImGuiCol_WindowBg, colour(colours.background));
  ImGui::Begin("plenvor-editor", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus);
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(3);
  const ImRect area(ImVec2(0, 0), ImVec2(width, height));
  {
    const dsp::TapWatch::Look look(watch_);
    draw_panel(host, area, now);
  }
  draw_footer(area, now);
  ImGui::End();
  ImDrawData* data = cx_.end_frame();

  // A drag released outside the window still ends its gesture once no button is held.
  if (!ImGui::IsAnyMouseDown()) host.end_open_gestures();
  if (host.sent()) request_flush();
  // The keys come to the editor while a text field is edited or the panel reads keys (a browser,
  // an open menu or list); otherwise they stay the host's.
  wants_keyboard = ImGui::GetIO().WantTextInput || panels::ui::keys_wanted(cx_) != panels::ui::KeyUse::None;
  cursor = cx_.cursor();
  host.pump_dialog();

  renderer_->draw(data, static_cast<int>(to_pixels(width, scale)), static_cast<int>(to_pixels(height, scale)),
                  colours.background);
  // What eases after a change gets its full-rate time from the frame that drew the change on,
  // however long that frame took (the first one builds fonts and shaders).
  if (!change_drawn_) last_change_ = this->now(), change_drawn_ = true;
  return !renderer_->shown().empty();
}

void Editor::draw_panel(PlugHost& host, const ImRect& area, double now) {
  const ImRect content(area.Min, ImVec2(area.Max.x, area.Max.y - FOOTER_HEIGHT));
  if (kind_ == PanelKind::Keela) {
    // The vocoder's panel reads parameters and the tap only: no snapshot.
    panels::ui::Ui ui = panels::ui::Ui::current(cx_);
    panels::keela::panel(host, ui, content, keela_, host.tap().get());
    return;
  }
  host.refresh();
  std::optional<model::Plugin> snapshot = std::move(services.snapshot);
  services.snapshot.reset();
  if (!snapshot) snapshot = PlugHost::fresh(instance_);
  const uint64_t revision = services.snapshot_revision;
  draw_fx(host, content, *snapshot, now);
  // A command run during the pass made a newer snapshot: the panel's copy is dropped.
  if (!services.snapshot) {
    services.snapshot = std::move(snapshot);
    services.snapshot_revision = revision;
  }
}

void Editor::draw_fx(PlugHost& host, const ImRect& content, model::Plugin& snapshot, double now) {
  const double tempo = instance_.shared->tempo.load(std::memory_order_relaxed);
  if (!panel_.project || panel_.project_tempo != tempo || panel_.project_rate != instance_.sample_rate) {
    auto project = std::make_shared<model::Project>("plugin", instance_.sample_rate);
    project->tempo = tempo;
    panel_.project = std::move(project);
    panel_.project_tempo = tempo;
    panel_.project_rate = instance_.sample_rate;
  }
  panel_.view.tap = host.tap();
  panel_.view.revision = services.snapshot_revision;
  const double position = instance_.shared->position.load(std::memory_order_relaxed);
  panels::fx::fx_panel(host, cx_, content, "plugin", snapshot, panel_.view, panel_.ui, position, true,
                       panel_.project, now);
  // Delete or Backspace outside a text field removes the EQ band last touched on its graph.
  takes_delete = snapshot.kind == "eq";
  const auto pressed = [](ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false); };
  if (snapshot.kind == "eq" && !ImGui::GetIO().WantTextInput &&
      (pressed(ImGuiKey_Delete) || pressed(ImGuiKey_Backspace)))
    panels::fx::eq_delete_selected(host, panel_.ui, "plugin", snapshot, true, panel_.project, position, now);
}

void Editor::draw_footer(const ImRect& area, double now) {
  const PanelColours& colours = colours_;
  ImDrawList* painter = ImGui::GetWindowDrawList();
  const float top = area.Max.y - FOOTER_HEIGHT;
  const float middle = top + FOOTER_HEIGHT / 2;
  painter->AddRectFilled(ImVec2(area.Min.x, top), area.Max, colour(colours.background));
  // One point on the footer's top row.
  panels::kit::line(painter, ImVec2(area.Min.x + FOOTER_INSET, top + 0.5f),
                    ImVec2(area.Max.x - FOOTER_INSET, top + 0.5f), colour(colours.line));
  if (services.status && now - services.status->at >= STATUS_SECONDS) services.status.reset();
  if (services.status) {
    panels::widgets::text(cx_, painter, ImVec2(area.Min.x + FOOTER_INSET, middle),
                          Anchor{Align::Start, Align::Centre}, services.status->text, 11,
                          services.status->error ? STATUS_ERROR : colours.text);
    cx_.request_repaint();  // so that the status goes on time
  }
  panels::ui::Ui ui = panels::ui::Ui::current(cx_);
  panels::host::link(ui, Anchor{Align::End, Align::Centre}, FOOTER_TEXT, FOOTER_ADDRESS, "footer",
                     ImVec2(area.Max.x - FOOTER_INSET, middle), colours.text, colours.link);
}

}  // namespace plenvor::clap::gui
