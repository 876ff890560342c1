// The panels' host inside a plug-in: built by the editor at the start of each frame and dropped
// at its end. Parameter gestures become events on the instance's editor-event ring, commands run
// on a copy of the editor's snapshot whose changes are applied back to the instance, requests run
// on worker threads and come back as replies, auditions play notes. [main-thread] throughout.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "clap/bridge.h"
#include "clap/instance.h"
#include "gui/editor/services.h"
#include "host/panel_host.h"

namespace plenvor::clap::gui {

// The message a request gets when the dispatcher does not know its command.
inline constexpr const char* NOT_HERE = "That lives in Plenvor";
// The reply of a request whose changes were dropped because the plug-in's state was replaced
// while it ran.
inline constexpr const char* STATE_MOVED =
    "The plug-in's state changed while that was running, so it was not applied. Try again.";
inline constexpr double AUDITION_SECONDS = 0.6;
inline constexpr double DROP_WINDOW = 0.5;  // seconds a drop stays offered to the panels

class PlugHost final : public panels::host::PanelHost {
 public:
  // `now`: seconds since the editor was created.
  PlugHost(Instance& instance, EditorServices& services, double now);

  std::string_view plugin_id() const override { return instance_.row.id; }
  double model(std::string_view name) override;
  void begin(std::string_view name) override;
  void end(std::string_view name) override;
  using PanelHost::send;
  void send(std::span<const panels::host::NamedValue> values, std::optional<std::string_view> tag) override;
  // By reference: the table position is the reference's own, so nothing is looked up by name.
  using PanelHost::begin;
  using PanelHost::end;
  using PanelHost::model;
  double model(panels::host::ParamRef p) override;
  void begin(panels::host::ParamRef p) override;
  void end(panels::host::ParamRef p) override;
  void send(std::span<const panels::host::RefValue> values, std::optional<std::string_view> tag) override;
  void status(std::string_view text, bool error) override;
  void command(std::string_view name, const json::Value& args) override;
  void request(std::string_view key, std::string_view name, const json::Value& args) override;
  std::optional<panels::host::Reply> reply(std::string_view key) override;
  void pick_file(std::string_view key, std::string_view title, std::string_view filter_name,
                 std::span<const std::string> extensions) override;
  std::optional<std::vector<std::string>> pending_drop() override;
  void take_drop() override;
  std::optional<json::Value> hook(std::string_view name, const json::Value& args) override;

  // A new snapshot of the instance.
  static model::Plugin fresh(const Instance& instance);
  // Brings the editor's snapshot up to date: rebuilt when the state changed, live values copied in.
  void refresh();
  // Applies what a command changed: parameters as gestures of their own, then the state text.
  // `tell`: whether the change is an edit the host has not yet heard of (a later value of a dragged
  // command's gesture is not).
  void apply(const model::Plugin& before, const model::Plugin& after, bool tell = true);

  // The frame's share of the work: replies of finished requests (their changes applied), note-offs
  // that are due, and the file dialog (started, or polled without waiting).
  void drain_requests();
  // Ends every open gesture, the last opened first (a drag released outside the window).
  void end_open_gestures();
  void release_notes();
  void pump_dialog();

  // Whether this frame put (or tried to put) an event on the ring: the frame then asks the host
  // to flush parameters.
  bool sent() const { return sent_; }
  const std::shared_ptr<dsp::FxTap>& tap() const { return tap_; }

 private:
  void push(const GuiEv& ev);
  // The table position of a name or a reference; none when the plug-in has no such parameter.
  std::optional<uint32_t> position(std::string_view name) const;
  std::optional<uint32_t> position(panels::host::ParamRef p) const;
  double value_at(std::optional<uint32_t> i, const dsp::ParamSpec* spec) const;
  void begin_at(uint32_t i);
  void end_at(uint32_t i);
  // Sets one value; its gesture stays open when `keep_open`.
  void set_at(uint32_t i, double raw, bool keep_open);
  // Tells the host that its saved state changed, once per edit: when the editor changed something
  // and no gesture is open any more.
  void finish_edits();
  void request_process();
  model::Plugin snapshot_copy();
  void start_requests();
  void play(uint8_t note, uint8_t velocity, double seconds);

  Instance& instance_;
  EditorServices& ed_;
  std::shared_ptr<dsp::FxTap> tap_;
  double now_;
  bool sent_ = false;
};

// [main-thread] When the editor closes: pending note-offs are sent at once, open gestures are
// ended, the request channel is closed (a worker still running drops its reply), queued requests
// are dropped and a dialog on screen is closed.
void close_services(EditorServices& services, Instance& instance);

}  // namespace plenvor::clap::gui
