// The monitor's flows: frames sent by hand, the reply list run by hand and
// the automatic reply inside a page's chain. The terminal-settings container
// is the window that receives, as in the program; the monitor sees its entries.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/frame.h"
#include "monitor/monitor_dialog.h"
#include "reference/timeline_flow.h"
#include "terminal/basic_info_layout.h"
#include "terminal/terminal_settings_dialog.h"

namespace trainradio::testing {

namespace {

// A request as typed into the monitor: "96 03 80 99 8C".
std::string Typed(std::uint8_t code, const Bytes& payload = {}) {
  std::string text;
  for (const std::uint8_t b : ShortFrame::Build(code, payload)) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", b);
    if (!text.empty()) text += ' ';
    text += hex;
  }
  return text;
}

constexpr std::uint8_t kReadVersion = 0x99;
constexpr std::uint8_t kReadCommon = 0x22;

class MonitorAndPages {
 public:
  explicit MonitorAndPages(TimelineRig& rig) : rig_(rig), pages_(rig.state), monitor_(rig.state) {
    pages_.Create(nullptr);
    pages_.Show(true);
    rig.Attach(pages_);
    monitor_.Create(nullptr);
    monitor_.Show(true);
    rig.KeepLogEntries();
  }

  void Send(const std::string& text) {
    EXPECT_TRUE(monitor_.Type(kIdMonitorSendText, text));
    EXPECT_TRUE(monitor_.Click(kIdMonitorSend));
    rig_.Settle();
  }
  void Press(ui::Window& window, int id) {
    EXPECT_TRUE(window.Click(id)) << "button " << id << " could not be pressed";
    rig_.Settle();
  }

  TerminalSettingsDialog& pages() { return pages_; }
  MonitorDialog& monitor() { return monitor_; }

 private:
  TimelineRig& rig_;
  TerminalSettingsDialog pages_;
  MonitorDialog monitor_;
};

void HandSend(TimelineRig& rig) {
  MonitorAndPages windows(rig);
  windows.Send(Typed(kReadVersion));
  // A wrong check byte goes out as typed, with a warning line.
  windows.Send("96 03 80 22 00");
  windows.Send("01,02,03");
}

void ReplyRun(TimelineRig& rig) {
  rig.state.ReplyList = {Typed(kReadVersion), "01 02 03", Typed(kReadCommon)};
  MonitorAndPages windows(rig);
  windows.Press(windows.monitor(), kIdMonitorRun);
}

void AutoReply(TimelineRig& rig) {
  rig.state.ReplyList = {Typed(kReadVersion), "01 02 03"};
  rig.state.AutoReplyEnabled = true;
  rig.state.ReceiveProtocolText = "23";
  MonitorAndPages windows(rig);
  windows.Press(windows.pages().basicPage(), kIdReadButton);
}

}  // namespace

const std::vector<TimelineFlow>& MonitorFlows() {
  static const std::vector<TimelineFlow> flows{
      {"MonitorHandSend", "hand-sent frames, the wrong-check warning, the answer to a hand-sent frame unmarked",
       HandSend},
      {"MonitorReplyRun", "the reply list run by hand, 100 ms between starts", ReplyRun},
      {"MonitorAutoReply", "the reply list run inside a read chain on a matching answer", AutoReply},
  };
  return flows;
}

}  // namespace trainradio::testing
