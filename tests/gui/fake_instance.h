// A real plug-in instance behind a host that records what the editor asks of it, with the
// instance's editor-event ring read back as a list.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "clap/bridge.h"
#include "clap/instance.h"
#include "clap_abi/clap_abi.h"
#include "gui/editor/plug_host.h"
#include "gui/editor/services.h"

namespace plenvor::clap::gui::test {

struct HostCalls {
  int process = 0;
  int flush = 0;
  int mark_dirty = 0;
  std::atomic<int> callback = 0;  // also asked for by the editor's frame thread
};

class FakeInstance {
 public:
  explicit FakeInstance(std::string_view plugin_id);
  ~FakeInstance();
  FakeInstance(const FakeInstance&) = delete;
  FakeInstance& operator=(const FakeInstance&) = delete;

  Instance& inst() { return *inst_; }
  const clap_plugin* plugin() const { return plugin_; }
  // Activates at 48 kHz so that state changes rebuild processing cores.
  void activate();
  // Cores sent to the audio thread since the last call.
  int cores_sent();
  // Everything the editor put on the ring since the last call.
  std::vector<GuiEv> events();

  HostCalls calls;
  const void* extension(const char* id) const;

 private:
  clap_host host_{};
  clap_host_state state_{};
  clap_host_params params_{};
  const clap_plugin* plugin_ = nullptr;
  Instance* inst_ = nullptr;
};

// Runs frames (about two seconds at most) until a reply arrives under `key`; each frame's host
// does `work` first.
template <class Work>
std::optional<panels::host::Reply> frames_until_reply(FakeInstance& f, EditorServices& ed,
                                                      std::string_view key, Work work) {
  for (int i = 0; i < 400; ++i) {
    PlugHost frame(f.inst(), ed, 0);
    work(frame);
    if (auto r = frame.reply(key)) return r;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return std::nullopt;
}

// Compact forms of events for comparisons: "B3", "S3=1.5", "E3", "N+60/110", "N-60".
std::vector<std::string> describe(const std::vector<GuiEv>& events);

}  // namespace plenvor::clap::gui::test
