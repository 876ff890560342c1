// The open-file dialog, run as a separate program (zenity, else kdialog) and polled each frame:
// a dialog that held the main thread would freeze the host's whole interface on X11.
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "result/result.h"

namespace plenvor::panels::host {

// One ask: the title shown on the dialog, the name of its one file-type filter and the
// extensions it allows, without dots (none: every file).
struct DialogAsk {
  std::string title;
  std::string filter_name;
  std::vector<std::string> extensions;
};

// What a dialog that closed normally answers: the chosen file, or none when the user cancelled.
struct Picked {
  std::optional<std::string> path;
};

// The message when no dialog program could be started.
inline constexpr const char* NO_DIALOG_PROGRAM = "No file dialog could be opened: install zenity or kdialog";

// A dialog on screen. Dropping it closes the dialog and reaps its program.
class FileDialog {
 public:
  FileDialog(const FileDialog&) = delete;
  FileDialog& operator=(const FileDialog&) = delete;
  ~FileDialog();

  // None while the dialog is open; afterwards, once, what was picked or why the dialog failed.
  std::optional<Result<Picked>> poll();

 private:
  friend Result<std::unique_ptr<FileDialog>> file_dialog(const DialogAsk& ask);
  FileDialog(pid_t pid, int out) : pid_(pid), out_(out) {}
  bool drain();

  pid_t pid_;
  int out_;
  std::string text_;
  bool answered_ = false;
};

// Opens the dialog for one file; fails with `kNoDialogProgram` when no dialog program starts.
Result<std::unique_ptr<FileDialog>> file_dialog(const DialogAsk& ask);

// The dialog program: the setter's, else PLENVOR_FILE_DIALOG, else zenity then kdialog. A
// program set either way is called as zenity is and nothing else is tried.
void set_dialog_program(std::optional<std::string> program);

// The argument lists for the two dialog programs.
std::vector<std::string> zenity_args(const std::string& program, const DialogAsk& ask);
std::vector<std::string> kdialog_args(const std::string& program, const DialogAsk& ask);

}  // namespace plenvor::panels::host
