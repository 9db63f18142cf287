#pragma once
// The terminal-settings pages on a headless host with a recording link and a
// radio session whose line pauses are timers of the host's virtual clock (no
// pause after a write, as the fake link never paused): a page alone, the only
// one whose chains take frames, or the whole container with a folder for its
// parameter files.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "exchange/program_state.h"
#include "exchange/receiving_window.h"
#include "session/radio_session.h"
#include "support/fake_link.h"
#include "support/test_session.h"
#include "terminal/basic_info_page.h"
#include "terminal/given_parts.h"
#include "terminal/terminal_settings_dialog.h"
#include "terminal/user_info_page.h"
#include "ui/headless_host.h"

namespace trainradio::testing {

// Also notes the virtual time of every write.
class TimedLink : public FakeLink {
 public:
  explicit TimedLink(ui::HeadlessHost& host) : clock_(host) {}
  std::size_t Write(const std::uint8_t* bytes, std::size_t count) override {
    writeTimes.push_back(clock_.NowMilliseconds());
    return FakeLink::Write(bytes, count);
  }
  std::vector<std::uint64_t> writeTimes;

 private:
  ui::HeadlessHost& clock_;
};

struct LogEntry {
  std::uint8_t protocol;
  std::string text;
};

// Link, state and the captured log and status texts of a page test.
class PageFixtureBase {
 public:
  PageFixtureBase() : link(host), session(host, link), state(host, session) {
    // Most page tests look at what a write sends: they send the page's values
    // as they stand. The question asked first has tests of its own, which
    // clear this rule.
    host.AnswerMessageBoxesContaining(kUngivenHeading, ui::kIdOk);
    state.AppendLog = [this](std::uint8_t p, const std::string& t) { log.push_back({p, t}); };
    state.SetStatusText = [this](int part, const std::string& t) {
      status[part] = t;
      statusHistory.push_back({part, t});
    };
  }

  // Delivers a response frame and handles it; a request it brings on that
  // waits for the line (0x16's pause) goes out before this returns.
  void Respond(std::uint8_t code, const Bytes& payload = {}) { DeliverRaw(FakeLink::Response(code, payload)); }
  void DeliverRaw(const Bytes& bytes) {
    link.Deliver(bytes);
    host.Pump();
    SettleLine();
  }
  // Moves the virtual clock until no frame waits for the line.
  void SettleLine() {
    while (session.LineQueued()) host.Advance(1);
  }

  std::vector<std::uint8_t> WrittenCodes() const {
    std::vector<std::uint8_t> codes;
    for (const auto& w : link.writes) codes.push_back(w.size() > 3 ? w[3] : 0);
    return codes;
  }

  bool Logged(const std::string& text) const {
    for (const auto& e : log) {
      if (e.text == text) return true;
    }
    return false;
  }
  bool Logged(std::uint8_t protocol, const std::string& text) const {
    for (const auto& e : log) {
      if (e.protocol == protocol && e.text == text) return true;
    }
    return false;
  }
  bool StatusShown(const std::string& text) const {
    for (const auto& [part, t] : statusHistory) {
      if (part == kStatusOperation && t == text) return true;
    }
    return false;
  }
  // The boxes shown but the question the fixture answers (see the constructor).
  std::vector<ui::ShownMessageBox> Boxes() const {
    std::vector<ui::ShownMessageBox> boxes;
    for (const auto& box : host.messageBoxes()) {
      if (box.text.find(kUngivenHeading) == std::string::npos) boxes.push_back(box);
    }
    return boxes;
  }
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : Boxes()) texts.push_back(box.text);
    return texts;
  }

  ui::HeadlessHost host;
  TimedLink link;
  TestSession session;
  ProgramState state;
  std::vector<LogEntry> log;
  std::map<int, std::string> status;
  std::vector<std::pair<int, std::string>> statusHistory;
};

// One page alone: its frames are checked, logged and offered by the session
// as in the container, with this page as the only one that asks.
template <typename Page>
class OnePageFixture : public PageFixtureBase {
 public:
  OnePageFixture() : page(state) {
    page.Create(nullptr);
    page.Show(true);
    AttachReceivers(session, host, page);
  }

  Page page;
};

using BasicPageFixture = OnePageFixture<BasicInfoPage>;

using UserPageFixture = OnePageFixture<UserInfoPage>;

// The container with both pages, and a folder for its files.
class ContainerFixture : public PageFixtureBase {
 public:
  ContainerFixture() : dialog(state) {
    dialog.Create(nullptr);
    dialog.Show(true);
    AttachReceivers(session, host, dialog);
    std::string pattern = (std::filesystem::temp_directory_path() / "terminal_test_XXXXXX").string();
    dir = ::mkdtemp(pattern.data());
  }
  ~ContainerFixture() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  BasicInfoPage& basic() { return dialog.basicPage(); }
  UserInfoPage& user() { return dialog.userPage(); }

  // The file buttons with `path` chosen in the file dialog.
  void Save(const std::filesystem::path& path) {
    host.AnswerFileDialog(path.string());
    dialog.Click(kIdSaveFileButton);
    host.Pump();
  }
  void Open(const std::filesystem::path& path) {
    host.AnswerFileDialog(path.string());
    dialog.Click(kIdOpenFileButton);
    host.Pump();
  }
  // Writes `bytes` to `name` in the folder and opens it.
  void OpenText(const std::string& name, const std::string& bytes) {
    WriteBytes(dir / name, bytes);
    Open(dir / name);
  }

  static std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }

  TerminalSettingsDialog dialog;
  std::filesystem::path dir;
};

// A 0x23 payload (bytes 4 to 15) with the given fields.
inline Bytes CommonBlock(std::uint8_t ptt, std::uint8_t sleep, std::uint8_t flags, std::uint8_t power,
                         std::uint8_t rate, std::uint8_t parity, std::uint8_t dataBits, std::uint8_t stopBits,
                         std::uint8_t airSpeed) {
  return {0x00, 0x01, ptt, sleep, flags, power, rate, parity, dataBits, stopBits, airSpeed, 0x00};
}

}  // namespace trainradio::testing
