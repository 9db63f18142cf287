#pragma once
// The program's pages on a timeline rig, created, shown and receiving the
// radio's frames as the main window has them, with the presses the recorded
// flows are made of.

#include <gtest/gtest.h>

#include <string>

#include "protest/protest_page.h"
#include "reference/timeline_rig.h"
#include "terminal/basic_info_layout.h"
#include "terminal/terminal_settings_dialog.h"
#include "terminal/user_info_page_template.h"

namespace trainradio::testing {

// A button, then everything it set going, to its end.
inline void Press(TimelineRig& rig, ui::Window& window, int id) {
  EXPECT_TRUE(window.Click(id)) << "button " << id << " could not be pressed";
  rig.Settle();
}

// The terminal-settings container with its two pages; it routes their frames.
class TerminalPages {
 public:
  explicit TerminalPages(TimelineRig& rig) : rig_(rig), dialog_(rig.state) {
    dialog_.Create(nullptr);
    dialog_.Show(true);
    rig.Attach(dialog_);
  }

  TerminalSettingsDialog& dialog() { return dialog_; }
  BasicInfoPage& basic() { return dialog_.basicPage(); }
  UserInfoPage& user() { return dialog_.userPage(); }

  void Press(ui::Window& page, int id) { testing::Press(rig_, page, id); }
  // Every read of both pages: basic, identity, keys, dispatch (last: the
  // type it reads may lock the key buttons).
  void ReadEverything() {
    Press(basic(), kIdReadButton);
    for (const int id : {kIdUserReadButton, kIdReadKeysButton, kIdReadDispatchButton}) Press(user(), id);
  }
  // The container's save button with `path` chosen.
  void Save(const std::string& path) {
    rig_.host.AnswerFileDialog(path);
    Press(dialog_, kIdSaveFileButton);
  }

 private:
  TimelineRig& rig_;
  TerminalSettingsDialog dialog_;
};

// The production-test page; it takes its own frames.
class ProtestPageHolder {
 public:
  explicit ProtestPageHolder(TimelineRig& rig) : rig_(rig), page_(rig.state) {
    page_.Create(nullptr);
    page_.Show(true);
    rig.Attach(page_);
  }

  protest::ProTestPage& page() { return page_; }

  void Press(int id) { testing::Press(rig_, page_, id); }
  void Save(const std::string& path) {
    rig_.host.AnswerFileDialog(path);
    Press(protest::kIdSaveFileButton);
  }

 private:
  TimelineRig& rig_;
  protest::ProTestPage page_;
};

}  // namespace trainradio::testing
