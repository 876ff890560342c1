/*
 * Puts a real plug-in instance behind a C host table whose callbacks count what the instance asks
 * for. The callbacks are plain functions without captures, so they find their object through
 * host_data, and the instance must not outlive that object. Tests read the editor's work by
 * draining the instance's queues, then turn the events into short strings to compare.
 */
#include "gui/fake_instance.h"

#include <cstring>
#include <sstream>

#include "clap/desc.h"

namespace plenvor::clap::gui::test {

namespace {

FakeInstance& self_of(const clap_host* h) { return *static_cast<FakeInstance*>(h->host_data); }
HostCalls& calls_of(const clap_host* h) { return self_of(h).calls; }

uint32_t row_of(std::string_view id) {
  for (uint32_t i = 0; i < ROW_COUNT; ++i)
    if (defs()[i].id == id) return i;
  fatal("no such plug-in row in the test");
}

}  // namespace

FakeInstance::FakeInstance(std::string_view plugin_id) {
  host_.clap_version = {1, 2, 10};
  host_.host_data = this;
  host_.name = "test host";
  host_.version = "1";
  state_.mark_dirty = [](const clap_host* h) { ++calls_of(h).mark_dirty; };
  params_.request_flush = [](const clap_host* h) { ++calls_of(h).flush; };
  host_.request_process = [](const clap_host* h) { ++calls_of(h).process; };
  host_.request_callback = [](const clap_host* h) { ++calls_of(h).callback; };
  host_.request_restart = [](const clap_host*) {};
  host_.get_extension = [](const clap_host* h, const char* id) -> const void* {
    return self_of(h).extension(id);
  };
  // Creation waits until the host table is filled, because the instance is handed a pointer to it
  // and may call back as early as init.
  const uint32_t row = row_of(plugin_id);
  plugin_ = Instance::create(row, nullptr, &host_);
  plugin_->init(plugin_);
  inst_ = &Instance::of(plugin_);
}

FakeInstance::~FakeInstance() {
  // A runtime is taken as the sign of an active instance, which CLAP requires to be deactivated
  // before it is destroyed.
  if (inst_->runtime) plugin_->deactivate(plugin_);
  plugin_->destroy(plugin_);
}

const void* FakeInstance::extension(const char* id) const {
  if (std::strcmp(id, CLAP_EXT_STATE) == 0) return &state_;
  if (std::strcmp(id, CLAP_EXT_PARAMS) == 0) return &params_;
  return nullptr;
}

void FakeInstance::activate() { plugin_->activate(plugin_, 48000, 1, 1024); }

int FakeInstance::cores_sent() {
  int n = 0;
  // Popping empties the queue, so a second call counts only cores sent since the first; without a
  // runtime the count is 0.
  if (inst_->runtime)
    while (inst_->runtime->new_cores.pop()) ++n;
  return n;
}

std::vector<GuiEv> FakeInstance::events() {
  std::vector<GuiEv> out;
  while (auto e = inst_->gui_consumer.pop()) out.push_back(*e);
  return out;
}

std::vector<std::string> describe(const std::vector<GuiEv>& events) {
  std::vector<std::string> out;
  for (const GuiEv& e : events) {
    // The stream keeps six significant digits and drops trailing zeros, so setting parameter 3 to
    // -40.0 reads "S3=-40".
    std::ostringstream s;
    switch (e.kind) {
      case GuiEv::GESTURE_BEGIN: s << "B" << e.index; break;
      case GuiEv::SET: s << "S" << e.index << "=" << e.value; break;
      case GuiEv::GESTURE_END: s << "E" << e.index; break;
      case GuiEv::NOTE_ON: s << "N+" << int(e.a) << "/" << int(e.b); break;
      case GuiEv::NOTE_OFF: s << "N-" << int(e.a); break;
      default: s << "?" << int(e.kind);
    }
    out.push_back(s.str());
  }
  return out;
}

}  // namespace plenvor::clap::gui::test
