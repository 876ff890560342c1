// The one way a panel reaches its plug-in: parameter values and gestures, commands and slow
// requests with replies by key, the status line, file dialogs, dropped files and named facts of
// the host. Panels and the toolkit's parameter controls are written against this interface only.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dsp/param_ref.h"
#include "dsp/registry.h"
#include "host/song.h"
#include "json/value.h"
#include "result/result.h"

namespace plenvor::panels::host {

// What a command or request answers: a JSON value on success, else a message for the user.
using Reply = Result<json::Value>;

// (parameter name, value) pairs handed to `send`.
using NamedValue = std::pair<std::string, double>;
using dsp::ParamRef;
using dsp::RefValue;

class PanelHost {
 public:
  virtual ~PanelHost() = default;

  // The plug-in id whose registry row describes the parameters.
  virtual std::string_view plugin_id() const = 0;

  // The live value of a parameter; for a name the plug-in lacks, the registry default, else 0.
  virtual double model(std::string_view name) = 0;
  double value(std::string_view name) { return model(name); }

  // The registry description of a parameter of this plug-in, looked up by exact name; none when
  // the row or the name is missing.
  const dsp::ParamSpec* spec(std::string_view name) const;

  // The same by reference. A host that keeps values by position answers these without looking
  // the name up; the forms here go through the name, for a host that keeps them by name.
  virtual double model(ParamRef p) { return model(p.name()); }
  virtual void begin(ParamRef p) { begin(p.name()); }
  virtual void end(ParamRef p) { end(p.name()); }
  virtual void send(std::span<const RefValue> values, std::optional<std::string_view> tag);
  void send(ParamRef p, double v, std::optional<std::string_view> tag) {
    const RefValue one{p, v};
    send(std::span<const RefValue>(&one, 1), tag);
  }

  // How many times a parameter of the plug-in's list was looked up by name through this host (a
  // frame of a panel bound by reference looks none up; names outside the list, such as the
  // boundary's sidechain switch, are not counted).
  uint64_t name_lookups() const { return name_lookups_; }

  // Gestures: `begin` opens one when it is not open, `end` closes an open one.
  virtual void begin(std::string_view name) = 0;
  virtual void end(std::string_view name) = 0;
  // Sets parameters. With a tag the gesture opened here stays open for the caller to close;
  // without one each value is a gesture of its own.
  virtual void send(std::span<const NamedValue> values, std::optional<std::string_view> tag) = 0;
  void send(std::string_view name, double v, std::optional<std::string_view> tag) {
    const NamedValue one{std::string(name), v};
    send(std::span<const NamedValue>(&one, 1), tag);
  }

  virtual void status(std::string_view text, bool error) = 0;

  // Runs a command at once; an error goes to the status line.
  virtual void command(std::string_view name, const json::Value& args) = 0;
  // Runs a command off the main thread; its result becomes the reply under `key`.
  virtual void request(std::string_view key, std::string_view name, const json::Value& args) = 0;
  // Removes and answers the reply under `key`; none while it is pending or once taken.
  virtual std::optional<Reply> reply(std::string_view key) = 0;

  // Asks for one file; the chosen path (a JSON string) or the message "cancelled" becomes the
  // reply under `key`. A newer ask replaces one that has not been shown yet.
  virtual void pick_file(std::string_view key, std::string_view title, std::string_view filter_name,
                         std::span<const std::string> extensions) = 0;

  // Paths dropped on the editor within the last half second, and discarding them.
  virtual std::optional<std::vector<std::string>> pending_drop() = 0;
  virtual void take_drop() = 0;

  // Named facts of the host; none for names it does not know.
  virtual std::optional<json::Value> hook(std::string_view name, const json::Value& args) = 0;

  // The song session around the plug-in, when the host has one.
  virtual std::optional<Session> session() { return std::nullopt; }

 protected:
  void count_name_lookup() const { ++name_lookups_; }

 private:
  mutable uint64_t name_lookups_ = 0;
};

}  // namespace plenvor::panels::host
