// A panel host that keeps parameter values of one registry row and records every call.
#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dsp/registry.h"
#include "host/panel_host.h"

namespace plenvor::panels::test {

class FakeHost final : public host::PanelHost {
 public:
  explicit FakeHost(std::string id) : id_(std::move(id)) {
    if (const dsp::BuiltinInfo* row = dsp::builtin_info(id_))
      for (const dsp::ParamSpec& s : row->params) values[std::string(s.name)] = s.def;
  }

  std::string_view plugin_id() const override { return id_; }
  // The name forms count as look-ups by name of the row's parameters; the reference forms, the
  // editor's, do not (this host keeps its values by name only to make tests easy to read).
  double model(std::string_view name) override {
    counted(name);
    return stored(name);
  }
  void begin(std::string_view name) override {
    counted(name);
    log.push_back("begin " + std::string(name));
  }
  void end(std::string_view name) override {
    counted(name);
    log.push_back("end " + std::string(name));
  }
  void send(std::span<const host::NamedValue> pairs, std::optional<std::string_view> tag) override {
    for (const auto& [name, v] : pairs) counted(name);
    record(std::vector<host::NamedValue>(pairs.begin(), pairs.end()), tag);
  }
  using PanelHost::begin;
  using PanelHost::end;
  using PanelHost::model;
  using PanelHost::send;
  double model(host::ParamRef p) override { return stored(p.name()); }
  void begin(host::ParamRef p) override { log.push_back("begin " + std::string(p.name())); }
  void end(host::ParamRef p) override { log.push_back("end " + std::string(p.name())); }
  void send(std::span<const host::RefValue> refs, std::optional<std::string_view> tag) override {
    std::vector<host::NamedValue> pairs;
    for (const host::RefValue& r : refs) pairs.emplace_back(std::string(r.param.name()), r.value);
    record(std::move(pairs), tag);
  }
  void status(std::string_view text, bool error) override {
    statuses.push_back((error ? "error: " : "") + std::string(text));
  }
  void command(std::string_view name, const json::Value& args) override {
    commands.push_back({"", std::string(name), args});
  }
  void request(std::string_view key, std::string_view name, const json::Value& args) override {
    requests.push_back({std::string(key), std::string(name), args});
  }
  // Answers the reply stored under the key once.
  std::optional<host::Reply> reply(std::string_view key) override {
    const auto it = replies.find(std::string(key));
    if (it == replies.end()) return std::nullopt;
    host::Reply r = std::move(it->second);
    replies.erase(it);
    return r;
  }
  void pick_file(std::string_view key, std::string_view title, std::string_view filter,
                 std::span<const std::string> types) override {
    picks.push_back(std::string(key) + " | " + std::string(title) + " | " + std::string(filter));
    for (const std::string& t : types) picks.back() += " " + t;
  }
  std::optional<std::vector<std::string>> pending_drop() override { return drop; }
  void take_drop() override { drop.reset(); }
  // Records the names asked for; answers `hook_answer` (none by default).
  std::optional<json::Value> hook(std::string_view name, const json::Value&) override {
    hooks.emplace_back(name);
    return hook_answer;
  }

  std::map<std::string, double> values;
  std::vector<std::string> log;
  std::vector<std::vector<host::NamedValue>> sends;
  std::vector<std::string> tags;  // of each send, empty when untagged
  struct Request {
    std::string key, name;
    json::Value args;
  };
  std::vector<Request> requests;
  std::vector<Request> commands;  // commands run at once (no key)
  std::vector<std::string> picks;  // "key | title | filter type type ..."
  std::optional<std::vector<std::string>> drop;  // files dropped on the editor
  std::map<std::string, host::Reply> replies;
  std::vector<std::string> statuses;
  std::vector<std::string> hooks;
  std::optional<json::Value> hook_answer;

 private:
  double stored(std::string_view name) const {
    const auto it = values.find(std::string(name));
    return it == values.end() ? 0.0 : it->second;
  }
  void record(std::vector<host::NamedValue> pairs, std::optional<std::string_view> tag) {
    std::string entry = "send";
    for (const auto& [name, v] : pairs) {
      entry += " " + name + "=" + std::to_string(v);
      if (const dsp::ParamSpec* s = row_spec(name)) values[name] = std::clamp(v, s->min, s->max);
    }
    if (tag) entry += " tag";
    log.push_back(entry);
    tags.push_back(tag ? std::string(*tag) : std::string());
    sends.push_back(std::move(pairs));
  }
  void counted(std::string_view name) const {
    if (row_spec(name)) count_name_lookup();
  }
  // The row's entry of that name, not counted: the fake's own bookkeeping.
  const dsp::ParamSpec* row_spec(std::string_view name) const {
    if (const dsp::BuiltinInfo* row = dsp::builtin_info(id_))
      for (const dsp::ParamSpec& s : row->params)
        if (s.name == name) return &s;
    return nullptr;
  }

  std::string id_;
};

}  // namespace plenvor::panels::test
