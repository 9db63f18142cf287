// The basic-information page end to end: the container, the real serial link
// and a simulated radio on a pseudo-terminal with paced line timing, on the
// real clock.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/frequency.h"
#include "exchange/command_exchange.h"
#include "exchange/program_state.h"
#include "link/serial_link.h"
#include "sim/pty_endpoint.h"
#include "sim/radio_model.h"
#include "sim/radio_state.h"
#include "terminal/basic_info_page.h"
#include "terminal/terminal_settings_dialog.h"
#include "ui/headless_host.h"
#include "exchange/receiving_window.h"
#include "session/radio_session.h"

namespace trainradio {
namespace {

// Drives the basic-information page through the real serial link to a simulated radio on a
// pseudo-terminal, paced at 9600 baud on the real clock. SetUp starts the radio, maps port 1 to
// its slave path, opens the session and attaches the dialog. RunChain clicks a button and runs the
// event loop until the chain's last log line or an error box appears. Snapshot flattens the page's
// shown values so whole pages can be compared after writes, reads and file loads. Other tests
// cover closing the port mid-chain and a dropped response.
constexpr int kChainTimeoutMs = 20000;
// The last log lines of the read and write chains; RunChain treats them as the end of the chain.
constexpr const char* kReadDone = "\r\n人工功率读取成功!";
constexpr const char* kWriteDone = "\r\n人工功率设置成功!";

sim::PtyOptions PacedLine() {
  sim::PtyOptions options;
  options.baud = 9600;
  // Paces the bytes as a real line at this baud rate would, so the chains see realistic response
  // times.
  options.wireTiming = true;
  return options;
}

class TerminalBasicEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (std::filesystem::temp_directory_path() / "terminal_e2e.XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    // Records every log line and the version and operation status parts for the tests to inspect.
    state.AppendLog = [this](std::uint8_t, const std::string& text) { log.push_back(text); };
    state.SetStatusText = [this](int part, const std::string& text) {
      if (part == kStatusVersion) version = text;
      if (part == kStatusOperation) operation = text;
    };
    ASSERT_TRUE(radio.Start()) << radio.ErrorText();
    // Maps port number 1 to the pty's slave path, so session.Open(1, …) opens the simulated radio.
    ASSERT_TRUE(link.Mapping().SetOverride(1, radio.SlavePath()));
    ASSERT_TRUE(session.Open(1, 9600)) << link.LastFailureText();
    dialog.Create(nullptr);
    dialog.Show(true);
    AttachReceivers(session, host, dialog);
  }
  void TearDown() override {
    // The session is closed before the radio stops, so the link is not left reading from a pty
    // that has gone away.
    session.Close();
    radio.Stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  BasicInfoPage& page() { return dialog.basicPage(); }

  bool Logged(const std::string& text) const {
    for (const auto& t : log) {
      if (t == text) return true;
    }
    return false;
  }
  // Clicks `button` once the buttons are unlocked and runs until `done` is logged.
  bool RunChain(int button, const char* done) {
    log.clear();
    // The result is not checked; if the button is still locked, Click fails and RunChain returns
    // false.
    host.RunUntil([this, button] { return page().IsEnabled(button); }, kChainTimeoutMs);
    if (!page().Click(button)) return false;
    // The write button's confirmation comes before the chain.
    const std::size_t boxes = host.messageBoxes().size();
    // Stops early on any new message box, so an error ends the wait at once, and then still
    // requires the done line.
    return host.RunUntil([this, done, boxes] { return Logged(done) || host.messageBoxes().size() > boxes; },
                         kChainTimeoutMs) &&
           Logged(done);
  }

  // The page's channel rows of group 1 and its other values, as shown.
  std::vector<std::string> Snapshot() {
    // Holds 8 control texts, then 6 check states as "1" or "0", then one "send/receive/D" or "/A"
    // entry per channel row.
    std::vector<std::string> s;
    for (int id : {kIdChannelGroup, kIdPttLimit, kIdSleepDelay, kIdParity, kIdSerialRate, kIdDataBits,
                   kIdStopBits, kIdAirSpeed}) {
      s.push_back(page().GetText(id));
    }
    for (int id : {kIdVoiceOn, kIdPowerLow, kIdPowerHigh, kIdToneOnPowerOn, kIdToneOnPttRelease,
                   kIdToneOnChannelSwitch}) {
      s.push_back(page().IsChecked(id) ? "1" : "0");
    }
    for (const auto& row : kChannelRowIds) {
      s.push_back(page().GetText(row.send) + "/" + page().GetText(row.receive) +
                  (page().IsChecked(row.digital) ? "/D" : "/A"));
    }
    return s;
  }

  ui::HeadlessHost host{ui::HeadlessHost::Clock::kReal};
  SerialLink link;
  // Declaration order matters: session uses host's event loop and link, state uses host and
  // session, and dialog uses state.
  RadioSession session{host.eventLoop(), link, LineDriver::kWriterThread};
  ProgramState state{host, session};
  sim::PtyRadio radio{sim::RadioModel(sim::DefaultRadioState()), PacedLine()};
  TerminalSettingsDialog dialog{state};
  std::vector<std::string> log;
  std::string version;
  std::string operation;
  std::filesystem::path dir_;
};

// An unprogrammed channel shows an empty edit.
std::string ShownFrequency(std::uint32_t code) { return code == 0xFFFFFF ? std::string() : FrequencyText(code); }

TEST_F(TerminalBasicEndToEnd, ReadChainFillsThePage) {
  ASSERT_TRUE(RunChain(kIdReadButton, kReadDone)) << ::testing::PrintToString(host.MessageBoxTexts());
  const sim::BasicInfo radioInfo = radio.StateSnapshot().basic;
  EXPECT_EQ(version, radioInfo.version);
  EXPECT_EQ(operation, "数据读取成功");
  EXPECT_EQ(page().GetText(kIdChannelGroup), "1");
  EXPECT_EQ(page().GetText(kIdPttLimit), std::to_string(radioInfo.common[2]));
  for (std::size_t r = 0; r < kChannelRows; ++r) {
    SCOPED_TRACE(r + 1);
    EXPECT_EQ(page().GetText(kChannelRowIds[r].send), ShownFrequency(radioInfo.channels[r].transmit));
    EXPECT_EQ(page().GetText(kChannelRowIds[r].receive), ShownFrequency(radioInfo.channels[r].receive));
    EXPECT_EQ(page().IsChecked(kChannelRowIds[r].digital), (radioInfo.channels[r].function & 0x80) != 0);
  }
  // The slider runs opposite to the stored value: a manualPower of 55 shows as position 200.
  EXPECT_EQ(page().GetPos(kIdManualPower), 255 - radioInfo.manualPower);
  EXPECT_TRUE(host.messageBoxes().empty());
}

TEST_F(TerminalBasicEndToEnd, WrittenEditsComeBackOnTheNextRead) {
  ASSERT_TRUE(RunChain(kIdReadButton, kReadDone));
  page().Type(kIdChannelGroup, "2");
  page().Type(kChannelRowIds[2].send, "4505250");
  page().Type(kChannelRowIds[2].receive, "4400000");
  page().Click(kChannelRowIds[1].digital);
  page().Type(kIdPttLimit, "45");
  page().Type(kIdSleepDelay, "12");
  page().SelectItem(kIdParity, 1);
  page().Click(kIdVoiceOff);
  page().Click(kIdPowerHigh);
  page().Slide(kIdManualPower, 200);
  const std::vector<std::string> edited = Snapshot();
  ASSERT_TRUE(RunChain(kIdWriteButton, kWriteDone)) << ::testing::PrintToString(host.MessageBoxTexts());
  EXPECT_EQ(operation, "数据设置成功");
  const sim::BasicInfo written = radio.StateSnapshot().basic;
  // With group 2 selected, row 3 is written to channels[18], so group 2's rows start at index 16.
  EXPECT_EQ(written.channels[16 + 2].transmit, FrequencyCode("4505250"));
  // Slider position 200 is stored as 255 − 200 = 55.
  EXPECT_EQ(written.manualPower, 55);
  // The radio's authentication bit went back unchanged.
  EXPECT_EQ(written.common[4] & 0x80, sim::DefaultRadioState().basic.common[4] & 0x80);

  // Moves the slider away, so the next read has to bring back 200 from the radio itself.
  page().Slide(kIdManualPower, 0);
  ASSERT_TRUE(RunChain(kIdReadButton, kReadDone));
  EXPECT_EQ(Snapshot(), edited);
  EXPECT_EQ(page().GetPos(kIdManualPower), 200);
}

TEST_F(TerminalBasicEndToEnd, ReadThenWriteChangesNothing) {
  const sim::RadioState before = radio.StateSnapshot();
  ASSERT_TRUE(RunChain(kIdReadButton, kReadDone)) << ::testing::PrintToString(host.MessageBoxTexts());
  ASSERT_TRUE(RunChain(kIdWriteButton, kWriteDone)) << ::testing::PrintToString(host.MessageBoxTexts());
  const sim::RadioState after = radio.StateSnapshot();
  for (std::size_t c = 0; c < after.basic.channels.size(); ++c) {
    EXPECT_EQ(after.basic.channels[c], before.basic.channels[c]) << "channel " << c + 1;
  }
  EXPECT_EQ(after.basic.common, before.basic.common);
  EXPECT_EQ(after.basic.manualPower, before.basic.manualPower);
  EXPECT_TRUE(after == before);
}

TEST_F(TerminalBasicEndToEnd, ClosingThePortMidChainEndsItWithOneReport) {
  ASSERT_TRUE(page().Click(kIdReadButton));
  // Waits until the chain has passed the version read, then closes the port while the chain is
  // still running.
  ASSERT_TRUE(host.RunUntil([this] { return Logged("\r\n读取版本信息成功!"); }, kChainTimeoutMs));
  state.ClosePort();
  EXPECT_EQ(host.MessageBoxTexts(), std::vector<std::string>{kPortClosedDuringText});
  EXPECT_EQ(operation, "操作失败");
  EXPECT_TRUE(page().IsEnabled(kIdReadButton));
  // Runs for 2.5 seconds more to show that no late timeout box follows the single report.
  host.RunUntil([] { return false; }, 2500);
  EXPECT_EQ(host.messageBoxes().size(), 1u);
  EXPECT_FALSE(Logged(kReadDone));
}

TEST_F(TerminalBasicEndToEnd, DroppedResponseGivesTheTimeoutReport) {
  sim::FaultPlan plan;
  // Drops the radio's next response, so the first request of the read chain goes unanswered.
  plan.dropNext = 1;
  radio.SetFaults(plan);
  host.RunUntil([] { return false; }, 100);
  ASSERT_TRUE(page().Click(kIdReadButton));
  ASSERT_TRUE(host.RunUntil([this] { return !host.messageBoxes().empty(); }, kChainTimeoutMs));
  EXPECT_EQ(host.MessageBoxTexts(), std::vector<std::string>{"操作失败！请检查设备连接是否正常？"});
  EXPECT_EQ(operation, "操作失败");
  EXPECT_TRUE(page().IsEnabled(kIdReadButton));  // unlocked as the chain ended
}

TEST_F(TerminalBasicEndToEnd, SaveThenLoadReproducesThePage) {
  ASSERT_TRUE(RunChain(kIdReadButton, kReadDone));
  page().Type(kChannelRowIds[7].send, "4400125");
  const std::vector<std::string> shown = Snapshot();
  const std::string file = (dir_ / "Train.ini").string();
  host.AnswerFileDialog(file);
  ASSERT_TRUE(dialog.Click(kIdSaveFileButton));
  ASSERT_TRUE(host.RunUntil([this] { return !host.messageBoxes().empty(); }, kChainTimeoutMs));
  ASSERT_EQ(host.MessageBoxTexts(), std::vector<std::string>{"文件保存成功!"});

  host.ClearMessageBoxes();
  ASSERT_TRUE(RunChain(kIdReadButton, kReadDone));
  // The second read brings back the radio's row 8, which differs from the saved edit that was
  // never written.
  ASSERT_NE(Snapshot(), shown);
  host.AnswerFileDialog(file);
  ASSERT_TRUE(dialog.Click(kIdOpenFileButton));
  ASSERT_TRUE(host.RunUntil([this] { return !host.messageBoxes().empty(); }, kChainTimeoutMs));
  EXPECT_EQ(host.MessageBoxTexts(), std::vector<std::string>{"文件打开成功!"});
  EXPECT_EQ(Snapshot(), shown);
}

}  // namespace
}  // namespace trainradio
