// A virtual X server for tests that open windows: started on a display number it picks itself
// (so tests running side by side never collide) and stopped with the object.
#pragma once

#include <optional>
#include <string>

namespace plenvor::test {

class Xvfb {
 public:
  // Starts the server with one screen of `screen` ("WIDTHxHEIGHTxDEPTH") and points DISPLAY at it;
  // `failure()` says why when it could not.
  explicit Xvfb(const std::string& screen = "2400x1600x24");
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  bool running() const { return display_.has_value(); }
  // ":N"
  const std::string& display() const { return *display_; }
  const std::string& failure() const { return failure_; }

  // Whether the Xvfb program is installed at all.
  static bool installed();

 private:
  int pid_ = -1;
  std::optional<std::string> display_;
  std::string failure_;
};

}  // namespace plenvor::test

// Starts a virtual X server for the test, or skips it with the reason when Xvfb is not installed.
#define PLENVOR_NEED_XVFB(server)                                                 \
  if (!plenvor::test::Xvfb::installed()) GTEST_SKIP() << "Xvfb is not installed"; \
  plenvor::test::Xvfb server;                                                     \
  ASSERT_TRUE(server.running()) << server.failure()
