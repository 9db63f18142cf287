#pragma once
// Shared set-up of the monitor tests: a headless host, a link that records
// when each frame was written, a program state with its own profile file, and
// an open monitor whose log is the program's AppendLog.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ini_profile.h"
#include "exchange/program_state.h"
#include "monitor/monitor_dialog.h"
#include "monitor/send_history.h"
#include "support/fake_link.h"
#include "support/test_session.h"
#include "support/temp_dir.h"
#include "ui/headless_host.h"

namespace trainradio::testing {

// Records the tick count of every write; `onWrite` runs inside the write.
class RecordingLink : public FakeLink {
 public:
  explicit RecordingLink(ui::Host& host) : host_(host) {}
  std::size_t Write(const std::uint8_t* bytes, std::size_t count) override {
    times.push_back(host_.TickCount());
    if (onWrite) onWrite();
    return FakeLink::Write(bytes, count);
  }
  std::vector<std::uint32_t> times;
  std::function<void()> onWrite;

 private:
  ui::Host& host_;
};

class MonitorTest : public ::testing::Test {
 protected:
  MonitorTest() { state.userProfilePath = dir.path() + "/trainradio.ini"; }

  MonitorDialog& OpenMonitor() {
    monitor = std::make_unique<MonitorDialog>(state);
    monitor->Create(nullptr);
    monitor->Show(true);
    return *monitor;
  }

  void WriteHistory(const std::vector<std::string>& values) {
    IniProfile profile(state.userProfilePath);
    for (std::size_t i = 0; i < values.size(); ++i) {
      ASSERT_TRUE(profile.WriteString(kSendHistorySection, SendHistoryKey(i + 1), values[i]).ok());
    }
  }

  // The values of History1..History20 as stored.
  std::vector<std::string> StoredHistory() const {
    IniProfile profile(state.userProfilePath);
    std::vector<std::string> values;
    for (std::size_t i = 1; i <= kSendHistorySize; ++i) {
      values.push_back(profile.ReadString(kSendHistorySection, SendHistoryKey(i), "<missing>"));
    }
    return values;
  }

  std::vector<std::string> Items(int id) const {
    std::vector<std::string> items;
    for (int i = 0; i < monitor->ItemCount(id); ++i) items.push_back(monitor->ItemText(id, i));
    return items;
  }

  // Number of times `needle` occurs in the log.
  std::size_t LogCount(const std::string& needle) const {
    std::size_t count = 0;
    for (auto pos = state.MonitorLogText.find(needle); pos != std::string::npos;
         pos = state.MonitorLogText.find(needle, pos + needle.size())) {
      ++count;
    }
    return count;
  }

  TempDir dir;
  ui::HeadlessHost host;
  RecordingLink link{host};
  // The line's pause after every write, as the program keeps it.
  TestSession session{host, link, ProgramTiming()};
  ProgramState state{host, session};
  std::unique_ptr<MonitorDialog> monitor;
};

}  // namespace trainradio::testing
