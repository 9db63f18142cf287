#pragma once
// The container with both pages, where the question before sending values
// nobody gave is answered as each test says, and what that question named.

#include <string>
#include <vector>

#include "terminal/given_parts.h"
#include "terminal/terminal_backup.h"
#include "terminal/terminal_image.h"
#include "terminal/terminal_test_support.h"

namespace trainradio::testing {

class UngivenFixture : public ContainerFixture {
 public:
  UngivenFixture() {
    host.ClearMessageBoxRules();
    state.backupDirectory = (dir / "backups").string();
  }

  // The question shown since the boxes were last cleared; "" when none.
  std::string Question() const {
    for (const auto& box : host.messageBoxes()) {
      if (box.text.rfind(kUngivenHeading, 0) == 0) return box.text;
    }
    return {};
  }
  // The labels of the parts it named, in its order.
  std::vector<std::string> AskedLabels() const {
    std::vector<std::string> labels;
    const std::string text = Question();
    std::size_t line = text.find('\n');
    while (line != std::string::npos) {
      const std::size_t end = text.find('\n', line + 1);
      const std::string row = text.substr(line + 1, end == std::string::npos ? std::string::npos : end - line - 1);
      const std::size_t colon = row.find(": ");
      if (colon != std::string::npos) labels.push_back(row.substr(0, colon));
      line = end;
    }
    return labels;
  }

  // Keeps `answers` (whole frames) as a backup and opens it into the pages.
  void OpenBackupOf(const std::vector<Bytes>& answers) {
    TerminalImage image;
    for (const Bytes& frame : answers) image.Take(frame);
    const backup::Saved saved = SaveTerminalBackup(state, image);
    ASSERT_TRUE(saved.result.ok()) << saved.result.message;
    ASSERT_TRUE(dialog.OpenBackup(saved.path));
  }

  // What the dialogs do after a successful open: another radio may hang there.
  void ReopenPort() {
    state.ClosePort();
    ASSERT_TRUE(session.Open(1, 9600));
    state.PortOpened();
  }
};

}  // namespace trainradio::testing
