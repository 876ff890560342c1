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
  double model(std::string_view name) override {
    const auto it = values.find(std::string(name));
    return it == values.end() ? 0.0 : it->second;
  }
  void begin(std::string_view name) override { log.push_back("begin " + std::string(name)); }
  void end(std::string_view name) override { log.push_back("end " + std::string(name)); }
  void send(std::span<const host::NamedValue> pairs, std::optional<std::string_view> tag) override {
    std::string entry = "send";
    for (const auto& [name, v] : pairs) {
      entry += " " + name + "=" + std::to_string(v);
      if (const dsp::ParamSpec* s = spec(name)) values[name] = std::clamp(v, s->min, s->max);
    }
    if (tag) entry += " tag";
    log.push_back(entry);
    tags.push_back(tag ? std::string(*tag) : std::string());
    sends.emplace_back(pairs.begin(), pairs.end());
  }
  using PanelHost::send;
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
  void pick_file(std::string_view, std::string_view, std::string_view,
                 std::span<const std::string>) override {}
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
  std::optional<std::vector<std::string>> drop;  // files dropped on the editor
  std::map<std::string, host::Reply> replies;
  std::vector<std::string> statuses;
  std::vector<std::string> hooks;
  std::optional<json::Value> hook_answer;

 private:
  std::string id_;
};

}  // namespace plenvor::panels::test
