/*
 * Runs the editor's file picking against small shell scripts that stand in for the dialog program.
 * A request made with `pick_file` starts its program at the next `pump_dialog`, and later pumps
 * turn the program's output and exit status into a reply stored under the request's key. The
 * pending dialog, the replies and the status message are kept in `EditorServices`, which outlives
 * the individual `PlugHost` objects. Each test installs its script before the first pump and
 * clears it at the end.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "gui/editor/plug_host.h"
#include "gui/fake_instance.h"
#include "host/file_dialog.h"
#include "support/scratch_file.h"

namespace plenvor::clap::gui {
namespace {

// A file name of this test process's own: ctest runs the cases of one program side by side.
std::string temp_path(const std::string& name) {
  return plenvor::test::scratch_folder() + name;
}

using panels::host::set_dialog_program;

// A stand-in for the dialog program: a script that records its arguments and answers as told.
std::string script(const std::string& name, const std::string& body) {
  const std::filesystem::path p = std::filesystem::path(temp_path(name));
  // The temporary stream closes at the end of this statement, so the script is complete before it
  // runs; Linux refuses to execute a file still open for writing.
  std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
  chmod(p.c_str(), 0755);
  return p.string();
}

std::optional<panels::host::Reply> pump_until_reply(test::FakeInstance& f, EditorServices& ed,
                                                    std::string_view key) {
  return test::frames_until_reply(f, ed, key, [](PlugHost& h) { h.pump_dialog(); });
}

TEST(FileDialog, TheAnswerBecomesTheReplyWithoutHoldingTheFrame) {
  test::FakeInstance f("gate");
  EditorServices ed;
  const std::string args = temp_path("dialog_args");
  // The script writes one argument per line, then sleeps 0.3 s before it answers. That is longer
  // than the 200 ms allowed to the first pump below, so a pump that waited for the program would
  // fail the test.
  set_dialog_program(script("answer.sh", "printf '%s\\n' \"$@\" > '" + args +
                                             "'; sleep 0.3; printf '/music/take one.wav\\n'; exit 0"));
  const std::vector<std::string> exts{"wav", "flac"};
  PlugHost host(f.inst(), ed, 0);
  host.pick_file("older", "Never shown", "Audio", exts);
  host.pick_file("take", "A vocal to cut", "Audio", exts);  // replaces the unanswered one
  const auto start = std::chrono::steady_clock::now();
  host.pump_dialog();  // starts the program and returns at once
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_EQ(host.reply("take"), std::nullopt);
  const auto r = pump_until_reply(f, ed, "take");
  ASSERT_TRUE(r.has_value());
  ASSERT_TRUE(r->ok()) << r->error().message;
  // The newline that ends the program's output is not part of the path.
  EXPECT_EQ(**r, json::Value("/music/take one.wav"));
  EXPECT_FALSE(ed.replies.contains("older"));
  std::ifstream in(args);
  std::string line;
  std::vector<std::string> seen;
  while (std::getline(in, line)) seen.push_back(line);
  EXPECT_EQ(seen, (std::vector<std::string>{"--file-selection", "--title=A vocal to cut",
                                            "--file-filter=Audio | *.wav *.flac"}));
  set_dialog_program(std::nullopt);
}

TEST(FileDialog, CancelFailureAndAMissingProgramEachAnswer) {
  struct Case {
    // The body of the script. `$$` is the shell's own process id, so the last case dies from a
    // signal and leaves no exit status to report.
    const char* program;
    std::string reply;
    // Whether a status message is expected besides the reply: a cancel leaves none, a failure sets
    // one.
    bool status;
  } cases[] = {
      {"exit 1", "cancelled", false},
      {"exit 0", "cancelled", false},  // closed without a choice
      {"exit 5", "The file dialog failed (exit status 5)", true},
      {"kill -9 $$", "The file dialog ended unexpectedly", true},
  };
  for (const Case& c : cases) {
    test::FakeInstance f("gate");
    EditorServices ed;
    set_dialog_program(script("dialog.sh", c.program));
    // This host is gone after the statement; the request survives in `ed`, where the pumping hosts
    // find it.
    PlugHost(f.inst(), ed, 0).pick_file("k", "Title", "Any", {});
    const auto r = pump_until_reply(f, ed, "k");
    ASSERT_TRUE(r.has_value()) << c.program;
    ASSERT_FALSE(r->ok()) << c.program;
    EXPECT_EQ(r->error().message, c.reply) << c.program;
    EXPECT_EQ(ed.status.has_value(), c.status) << c.program;
  }
  test::FakeInstance f("gate");
  EditorServices ed;
  set_dialog_program(temp_path("no/such/dialog"));
  PlugHost host(f.inst(), ed, 0);
  host.pick_file("k", "Title", "Any", {});
  host.pump_dialog();
  // A program that cannot be started is answered within the same pump, so no further frames are
  // needed.
  const auto r = host.reply("k");
  ASSERT_TRUE(r.has_value());
  ASSERT_FALSE(r->ok());
  EXPECT_EQ(r->error().message, panels::host::NO_DIALOG_PROGRAM);
  ASSERT_TRUE(ed.status.has_value());
  EXPECT_TRUE(ed.status->error);
  set_dialog_program(std::nullopt);
}

TEST(FileDialog, ClosingTheEditorClosesTheDialog) {
  test::FakeInstance f("gate");
  EditorServices ed;
  const std::string marker = temp_path("dialog_survived");
  // A marker left by an earlier run would make the last check fail.
  std::filesystem::remove(marker);
  set_dialog_program(script("slow.sh", "sleep 0.5; touch '" + marker + "'"));
  PlugHost host(f.inst(), ed, 0);
  host.pick_file("k", "Title", "Any", {});
  host.pump_dialog();
  ASSERT_TRUE(ed.dialog.has_value());
  close_services(ed, f.inst());
  EXPECT_FALSE(ed.dialog.has_value());
  // The script would create its marker after 0.5 s, so at 0.8 s a missing marker shows that the
  // process itself was stopped, not just forgotten by `ed`.
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_FALSE(std::filesystem::exists(marker));
  set_dialog_program(std::nullopt);
}

}  // namespace
}  // namespace plenvor::clap::gui
