// Production test end to end: the page, the real serial link and two simulated
// radios on pseudo-terminals, on the real clock.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/about_dialog.h"
#include "app/main_dialog.h"
#include "app/password_dialog.h"
#include "app/port_settings_dialog.h"
#include "core/frequency.h"
#include "exchange/command_exchange.h"
#include "support/e2e_rig.h"
#include "exchange/program_state.h"
#include "link/serial_link.h"
#include "protest/protest_page.h"
#include "sim/pty_endpoint.h"
#include "sim/radio_model.h"
#include "sim/radio_state.h"
#include "ui/headless_host.h"
#include "exchange/receiving_window.h"
#include "session/radio_session.h"

namespace trainradio {
namespace {

using protest::ProTestPage;

// Upper bound for a whole chain on the real clock while waiting for a message box.
constexpr int kChainTimeoutMs = 20000;

// The target starts with every band entry set to one frequency code and every tuning byte set to
// 0x01, so its production data must come from the copy to match the source afterwards.
sim::RadioState TargetState() {
  sim::RadioState s = sim::DefaultRadioState();
  s.production.band.fill(FrequencyCode("4100000"));
  for (auto& set : s.production.tuning) set.fill(0x01);
  return s;
}

class ProTestEndToEnd : public ::testing::Test {
 protected:
  // The serial-number file the page uses lives in the test's own temporary folder, so runs never
  // share it.
  void SetUp() override {
    std::string templ = (std::filesystem::temp_directory_path() / "protest_e2e.XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    state.serialNumberFilePath = (dir_ / "ProTestSerial.ini").string();
  }
  void TearDown() override {
    session.Close();
    source.Stop();
    target.Stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // Runs until the page shows a message box; returns its texts.
  std::vector<std::string> RunToMessage() {
    // Runs the host's event loop on the real clock until a box appears or the chain timeout
    // passes, then returns whatever boxes there are, possibly none.
    host.RunUntil([this] { return !host.messageBoxes().empty(); }, kChainTimeoutMs);
    return host.MessageBoxTexts();
  }

  // host comes first because session takes its event loop and state takes both host and session;
  // members are built in declaration order.
  ui::HeadlessHost host{ui::HeadlessHost::Clock::kReal};
  SerialLink link;
  RadioSession session{host.eventLoop(), link, LineDriver::kWriterThread};
  ProgramState state{host, session};
  sim::PtyRadio source{sim::RadioModel(sim::DefaultRadioState())};
  sim::PtyRadio target{sim::RadioModel(TargetState())};
  std::filesystem::path dir_;
};

// One session, two radios: read everything from port 1 and save it to a file, reopen on port 2,
// open the file and write everything, then compare the production data.
TEST_F(ProTestEndToEnd, ReadAllSaveOpenWriteAllCopiesTheCalibration) {
  ASSERT_TRUE(source.Start()) << source.ErrorText();
  ASSERT_TRUE(target.Start()) << target.ErrorText();
  // Ports 1 and 2 are overridden to the two simulators' slave paths, so session.Open reaches each
  // radio by number.
  ASSERT_TRUE(link.Mapping().SetOverride(1, source.SlavePath()));
  ASSERT_TRUE(link.Mapping().SetOverride(2, target.SlavePath()));
  ASSERT_TRUE(session.Open(1, 9600)) << link.LastFailureText();

  ProTestPage reader(state);
  reader.Create(nullptr);
  reader.Show(true);
  AttachReceivers(session, host, reader);
  ASSERT_TRUE(reader.Click(protest::kIdReadAllButton));
  ASSERT_EQ(RunToMessage(), std::vector<std::string>{"全部数据读取成功!"});
  const std::string file = (dir_ / "radio.ini").string();
  // The next file dialog is answered with this path before the button that opens it is pressed.
  host.AnswerFileDialog(file);
  ASSERT_TRUE(reader.Click(protest::kIdSaveFileButton));
  // Still one box, the read's: saving adds none.
  ASSERT_EQ(host.messageBoxes().size(), 1u);

  session.Close();
  ASSERT_TRUE(session.Open(2, 9600)) << link.LastFailureText();
  ProTestPage writer(state);
  writer.Create(nullptr);
  writer.Show(true);
  AttachReceivers(session, host, writer);
  // Clearing the boxes lets the open be checked for showing none, and lets RunToMessage wait for
  // the write's box.
  host.ClearMessageBoxes();
  host.AnswerFileDialog(file);
  ASSERT_TRUE(writer.Click(protest::kIdOpenFileButton));
  ASSERT_TRUE(host.messageBoxes().empty());
  ASSERT_TRUE(writer.Click(protest::kIdWriteAllButton));
  ASSERT_EQ(RunToMessage(), std::vector<std::string>{"全部数据改写成功!"});

  const sim::ProductionInfo read = source.StateSnapshot().production;
  const sim::ProductionInfo written = target.StateSnapshot().production;
  EXPECT_EQ(written.band, read.band);
  // Each point paired with each power names one of the six sets, and TuningSetIndex finds that
  // set's slot in both radios.
  for (const std::uint8_t point : {0x11, 0x22, 0x33}) {
    for (const std::uint8_t power : {0x11, 0x22}) {
      auto expected = read.tuning[sim::TuningSetIndex(point, power)];
      expected[2] = 0x00;  // the reserved byte is never written
      EXPECT_EQ(written.tuning[sim::TuningSetIndex(point, power)], expected)
          << int(point) << "/" << int(power);
    }
  }
}

}  // namespace
}  // namespace trainradio

// --- one radio: nothing changed by a read and a write, never left transmitting -------

namespace trainradio {
namespace {

using protest::ProTestPage;

// Single-radio fixture on the shared rig, with the page created, shown and attached before each
// test.
class ProTestRadioE2e : public ::testing::Test {
 protected:
  explicit ProTestRadioE2e(sim::PtyOptions options = {}) : rig(options, sim::RadioModel(Calibrated())) {
    page.Create(nullptr);
    page.Show(true);
    rig.Attach(page);
  }

  // A radio whose sets all differ, so that a set written to the wrong place shows.
  static sim::RadioState Calibrated() {
    // For example, set 2 byte 1 gets 0x20 + 32 + 1 = 0x41, while byte 2 keeps its default.
    sim::RadioState s = sim::DefaultRadioState();
    for (std::size_t set = 0; set < 6; ++set) {
      for (std::size_t v = 0; v < s.production.tuning[set].size(); ++v) {
        if (v != 2) s.production.tuning[set][v] = static_cast<std::uint8_t>(0x20 + 16 * set + v);
      }
    }
    return s;
  }

  // Needs a log entry equal to the whole text, unlike the substring match in the line-fault tests.
  bool WaitForLog(const std::string& text) {
    return rig.WaitFor([&] { return std::find(rig.log.begin(), rig.log.end(), text) != rig.log.end(); });
  }

  testing::E2eRig rig;
  ProTestPage page{rig.state};
};

TEST_F(ProTestRadioE2e, ReadAllThenWriteAllLeavesTheRadioAsItWas) {
  const sim::RadioState before = rig.radio.StateSnapshot();
  ASSERT_TRUE(page.Click(protest::kIdReadAllButton));
  ASSERT_TRUE(rig.WaitForMessageBox("全部数据读取成功!"));
  ASSERT_TRUE(page.Click(protest::kIdWriteAllButton));
  ASSERT_TRUE(rig.WaitForMessageBox("全部数据改写成功!"));
  // Two boxes, one for each action, and no failure report.
  EXPECT_EQ(rig.host.messageBoxes().size(), 2u);
  // Reading switches through the points and leaves the radio on the high one;
  // apart from that every byte is as it was.
  sim::RadioState expected = before;
  // Only the selector and the operating pair are expected to move: the selector to 0xF3, and the
  // operating frequencies to band entries 4 and 5.
  expected.production.bandSelector = 0xF3;
  expected.production.operatingTransmit = before.production.band[4];
  expected.production.operatingReceive = before.production.band[5];
  EXPECT_EQ(rig.radio.StateSnapshot(), expected);
}

TEST_F(ProTestRadioE2e, HidingThePageOrClosingThePortSwitchesTheTransmitterOff) {
  // Both passes share one rig; the port is reopened only when closed, and in this order the first
  // pass leaves it open and the second closes it.
  for (const bool hide : {true, false}) {
    SCOPED_TRACE(hide ? "hide the page" : "close the port");
    if (!rig.session.IsOpen()) {
      ASSERT_TRUE(rig.session.Open(1, 9600));
    }
    page.Show(true);
    ASSERT_TRUE(page.Click(protest::kIdTransmitOnButton));
    ASSERT_TRUE(rig.WaitForStatus("电台发射打开完成"));
    ASSERT_TRUE(rig.radio.StateSnapshot().production.transmitting);
    if (hide) {
      page.Show(false);
    } else {
      rig.state.ClosePort();
    }
    EXPECT_TRUE(rig.WaitFor([&] { return !rig.radio.StateSnapshot().production.transmitting; }));
    // The page's onAir flag goes false along with the radio's transmitter.
    EXPECT_FALSE(page.onAir());
  }
}

// The first answer is delayed past its timeout, so the band read fails once and nothing after it
// is sent.
TEST_F(ProTestRadioE2e, AnAnswerAfterItsTimeOutIsMarkedAndChangesNothing) {
  std::atomic<int> requests{0};
  rig.radio.SetTrafficLog([&](const sim::TrafficEvent& e) {
    if (e.kind == sim::TrafficEvent::Kind::kRequest) ++requests;
  });
  sim::FaultPlan late;
  late.delayNext = 1;
  rig.radio.SetFaults(late);
  ASSERT_TRUE(page.Click(protest::kIdReadBandButton));
  ASSERT_TRUE(rig.WaitForMessageBox(kOperationFailedText));
  ASSERT_TRUE(WaitForLog(kLateMark));
  // Waits 300 ms on a predicate that never holds, as a plain pause.
  rig.WaitFor([] { return false; }, 300);  // time for a request that must not come
  EXPECT_EQ(requests.load(), 1);
  // The low transmit field stays empty because the late answer is not decoded into the page.
  EXPECT_EQ(page.GetText(protest::kIdLowTransmitEdit), "");
  EXPECT_EQ(rig.status[kStatusOperation], kOperationFailedStatus);
  EXPECT_EQ(rig.host.messageBoxes().size(), 1u);
}

// On a line paced like the real one, so that the chain is still running.
class ProTestPacedE2e : public ProTestRadioE2e {
 protected:
  // wireTiming paces the pty like the real line, which leaves time to close the port while
  // read-all is still running.
  ProTestPacedE2e() : ProTestRadioE2e(Paced()) {}
  static sim::PtyOptions Paced() {
    sim::PtyOptions options;
    options.wireTiming = true;
    return options;
  }
};

TEST_F(ProTestPacedE2e, ClosingThePortInTheMiddleOfReadAllEndsItWithOneReport) {
  ASSERT_TRUE(page.Click(protest::kIdReadAllButton));
  // A frequency switch has already succeeded, so the chain is under way; the log entry must equal
  // the text exactly, leading CR LF included.
  ASSERT_TRUE(WaitForLog("\r\n切换频率成功!"));
  ASSERT_TRUE(page.busy());
  rig.state.ClosePort();
  // ClosePort ends the chain at once: busy and running are already false when it returns, and the
  // single port-closed box is shown.
  EXPECT_FALSE(page.busy());
  EXPECT_FALSE(page.running());
  EXPECT_EQ(rig.host.MessageBoxTexts(), std::vector<std::string>{kPortClosedDuringText});
  // Waits past the response timeout plus 500 ms to show that no timeout report follows for the
  // request that was in flight.
  rig.WaitFor([] { return false; }, kResponseTimeoutMs + 500);
  EXPECT_EQ(rig.host.messageBoxes().size(), 1u);
  EXPECT_TRUE(page.IsEnabled(protest::kIdReadAllButton));
}

// The four ways out that the parameterised test takes on the main dialog.
enum class WayOut { kExitButton, kEscape, kEnter, kTitleBarClose };

struct QuitCase {
  const char* name;
  WayOut way;
};

// Lets gtest print a case by its name in failure output.
void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }

class ProTestQuitE2e : public ProTestRadioE2e, public ::testing::WithParamInterface<QuitCase> {};

// Every way out of the program goes through the same close of the port.
TEST_P(ProTestQuitE2e, QuittingSwitchesTheTransmitterOffAndTheCaptionShowedIt) {
  rig.state.CurrentBaudRate = 9600;
  rig.state.backupBeforeWrite = true;  // as the settings have it: the caption names only the transmitter
  rig.session.Close();  // the port dialog at start opens it
  // Scripts the port dialog to press Open when it runs modally.
  rig.host.ScriptModal(kPortSettingsDialogId, [](ui::Window& w) { w.Click(kIdPortOpenButton); });
  bool ran = false;
  WindowFactories factories;
  factories.productionTest = [](ProgramState& s) { return std::make_unique<ProTestPage>(s); };
  // The password check accepts any input, and the factory makes the production-test window a
  // ProTestPage.
  MainDialog main(rig.state, [](PasswordKind, const std::string&) { return true; }, factories);
  // All of this runs while the main dialog is modal: the password dialog is scripted, the menu
  // opens the page, the transmitter goes on and the caption gains the on-air suffix, and then the
  // chosen way out is taken.
  rig.host.ScriptModal(kMainDialogId, [&](ui::Window& w) {
    rig.host.ScriptModal(kPasswordDialogId, [](ui::Window& p) {
      p.Type(kIdPasswordEdit, "pw");
      p.Click(kIdPasswordOkButton);
    });
    w.ChooseMenu(kIdMenuProductionTest);
    auto* protestPage = dynamic_cast<ProTestPage*>(main.productionTestWindow());
    ASSERT_NE(protestPage, nullptr);
    ASSERT_TRUE(protestPage->Click(protest::kIdTransmitOnButton));
    ASSERT_TRUE(rig.WaitFor([&] { return rig.radio.StateSnapshot().production.transmitting; }));
    EXPECT_EQ(w.Caption(), std::string(kProductTitle) + kOnAirCaptionSuffix);
    switch (GetParam().way) {
      case WayOut::kExitButton: w.Click(kIdMainExitButton); break;
      case WayOut::kEscape: w.PressEscape(); break;
      case WayOut::kEnter: w.PressEnter(); break;
      case WayOut::kTitleBarClose: w.PressClose(); break;
    }
    // ran shows the script got this far; a failed ASSERT inside the lambda returns from it early
    // and leaves ran false.
    ran = true;
  });
  main.RunModal(nullptr);
  ASSERT_TRUE(ran);
  // Once the dialog returns, the radio must stop transmitting within 3 s and the caption must lose
  // its suffix.
  EXPECT_TRUE(rig.WaitFor([&] { return !rig.radio.StateSnapshot().production.transmitting; }, 3000));
  EXPECT_EQ(main.Caption(), kProductTitle);
}

// The last argument names each instance after its case, so each instance's name ends in its case
// name, such as Escape.
INSTANTIATE_TEST_SUITE_P(WaysOut, ProTestQuitE2e,
                         ::testing::Values(QuitCase{"ExitButton", WayOut::kExitButton},
                                           QuitCase{"Escape", WayOut::kEscape}, QuitCase{"Enter", WayOut::kEnter},
                                           QuitCase{"TitleBarClose", WayOut::kTitleBarClose}),
                         [](const ::testing::TestParamInfo<QuitCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace trainradio
