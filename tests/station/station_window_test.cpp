// The station window on the headless host against simulated radios: tiles
// from the bench's slots, every radio's own result, stop, the production-test
// password, and a tile re-armed when its adapter goes and comes back. The
// radios answer on their own threads, so the tests wait in real time for the
// tiles' messages; the window's own clock is the host's virtual one.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/password_dialog_template.h"
#include "cli/cli_fixture.h"
#include "ports/device_source.h"
#include "session/radio_session.h"
#include "sim/pty_endpoint.h"
#include "station/station_window.h"
#include "support/fake_link.h"
#include "support/test_session.h"
#include "ui/headless_host.h"

namespace trainradio::station {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds on CliFixture for Path, Cli and cleanup. Each test writes a profile's station section,
// plugs simulated radios behind by-path symlinks and opens a StationWindow on the headless host.
class StationWindowTest : public testing::CliFixture {
 protected:
  void SetUp() override {
    CliFixture::SetUp();
    settings_ = std::make_unique<UserSettings>();
    // The by-path folder must exist before PlugRadio can place slot symlinks in it.
    fs::create_directories(Path("serial/by-path"));
  }
  void TearDown() override {
    // The window is reset first, then the radios stop, then the fixture does its own cleanup.
    window_.reset();
    for (auto& radio : radios_) radio->Stop();
    CliFixture::TearDown();
  }

  // Gives each slot a distinct machine code, e.g. Code(0) is 2610100 and Code(7) is 2610107, so a
  // tile's code line shows which radio it read.
  static std::uint32_t Code(int i) { return 2610100 + static_cast<std::uint32_t>(i); }
  // The socket link of slot `i`, as a by-path name.
  std::string SlotPath(int i) const { return Path("serial/by-path/usb-0:" + std::to_string(i + 1) + ":1.0-port0"); }

  // A radio with machine code `code` behind slot `i`'s link.
  void PlugRadio(int i, std::uint32_t code, sim::FaultPlan faults = {}, std::vector<sim::ReadingSet> readings = {}) {
    // The machine code and reading script are set before the radio starts; an empty readings
    // vector leaves the script empty.
    sim::RadioModel model;
    model.MutableState().production.machineCode = code;
    model.MutableState().production.readingScript = std::move(readings);
    sim::PtyOptions options;
    options.faults = faults;
    radios_.push_back(std::make_unique<sim::PtyRadio>(std::move(model), options));
    // Start must succeed before the radio has a slave path to link to; ErrorText explains a
    // failure.
    ASSERT_TRUE(radios_.back()->Start()) << radios_.back()->ErrorText();
    // Any earlier link for the slot is removed first, because create_symlink fails on an existing
    // name; this is how a new radio replaces an unplugged one.
    fs::remove(SlotPath(i));
    fs::create_symlink(radios_.back()->SlavePath(), SlotPath(i));
  }
  // What udev says of slot `i`'s adapter.
  ports::DeviceProperties Adapter(int i) const {
    // DEVLINKS carries the slot's by-path link, which becomes the tile's port when tiles come from
    // adapters, and ID_BUS=usb marks the device as USB.
    return ports::ParseProperties("DEVPATH=/devices/usb1/1-" + std::to_string(i + 1) + "/ttyUSB" + std::to_string(i) +
                                  "\nDEVNAME=/dev/ttyUSB" + std::to_string(i) +
                                  "\nSUBSYSTEM=tty\nID_BUS=usb\nDEVLINKS=" + SlotPath(i) + "\n");
  }
  void WriteStationSection(const std::vector<std::string>& slots) {
    // Appends to the profile with CRLF line ends, numbering slots from Slot1.
    std::ofstream file(settings_->ProfilePath(), std::ios::app | std::ios::binary);
    file << "[Station]\r\n";
    for (std::size_t i = 0; i < slots.size(); ++i) file << "Slot" << i + 1 << "=" << slots[i] << "\r\n";
  }
  void OpenWindow() {
    std::string problem;
    // BenchSlots takes the slots from the settings, or from the devices when there is no station
    // section. Its problem text reaches the window, which shows it as the notice.
    std::vector<cli::StationSlot> slots = BenchSlots(*settings_, &devices_, problem);
    window_ = std::make_unique<StationWindow>(state_, *settings_, std::move(slots), &devices_, problem);
    window_->Create(nullptr);
    window_->Show(true);
  }
  // A terminal settings file: radio 0's, with another channel 5.
  std::string ChangedFile() {
    // Reads radio 0's terminal settings through the CLI, then rewrites SendFrequency05 to 4505250.
    // Writing this file changes channel 5, which is index 4 in basic.channels.
    const std::string path = Path("in.ini");
    const auto run = Cli(*radios_[0], {"terminal", "read", "--out", path});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string text = ReadFile(path);
    const std::string key = "\r\nSendFrequency05=";
    const std::size_t at = text.find(key);
    // Replaces everything from the key up to the next CR, so the old value is gone. Searching from
    // at + 2 skips the CR LF at the start of the key itself.
    text.replace(at, text.find('\r', at + 2) - at, key + "4505250");
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  void ChooseTerminalWrite(const std::string& file) {
    window_->SelectItem(kIdStationJob, 0);
    window_->Type(kIdStationFile, file);
  }
  // Runs the host's queued work every 2 ms until done holds or time runs out, with one last check
  // at the deadline.
  bool WaitFor(const std::function<bool()>& done, int seconds = 30) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end) {
      host_.Pump();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return done();
  }
  // The window's watch of the device source.
  void HearDevices() {
    // Delivers pending events from the watched descriptors, then runs the work they queued.
    host_.PollWatchedFds();
    host_.Pump();
  }
  // True only when no tile has a job running.
  bool AllIdle() {
    for (int i = 0; i < window_->TileCount(); ++i) {
      if (window_->Running(i)) return false;
    }
    return true;
  }
  std::string TileText(int tile, TilePart part) const { return window_->GetText(TileId(tile, part)); }

  ui::HeadlessHost host_;
  trainradio::testing::FakeLink link_;
  trainradio::testing::TestSession session_{host_, link_};
  ProgramState state_{host_, session_};
  ports::RecordedDeviceSource devices_;
  std::unique_ptr<UserSettings> settings_;
  std::vector<std::unique_ptr<sim::PtyRadio>> radios_;
  std::unique_ptr<StationWindow> window_;
};

// Tiles keep the section's slot order rather than sorting by path, and a bare number becomes a COM
// port name.
TEST_F(StationWindowTest, TilesFollowTheStationSectionInItsOrder) {
  WriteStationSection({SlotPath(2), SlotPath(0), "7"});
  OpenWindow();
  ASSERT_EQ(window_->TileCount(), 3);
  EXPECT_EQ(TileText(0, kTilePort), "端口: " + SlotPath(2));
  EXPECT_EQ(TileText(1, kTilePort), "端口: " + SlotPath(0));
  EXPECT_EQ(TileText(2, kTilePort), "端口: COM7");
  EXPECT_EQ(TileText(0, kTileProgress), kReadyText);
  EXPECT_EQ(window_->GetText(kIdStationNotice), "");
}

// Only USB adapters become tiles; the ttyS0 entry has no ID_BUS=usb and is left out.
TEST_F(StationWindowTest, WithoutAStationSectionEveryUsbAdapterIsATile) {
  devices_.Add(Adapter(0));
  devices_.Add(Adapter(1));
  devices_.Add(ports::ParseProperties("DEVPATH=/devices/pnp0/00:01/tty/ttyS0\nDEVNAME=/dev/ttyS0\nSUBSYSTEM=tty\n"));
  OpenWindow();
  ASSERT_EQ(window_->TileCount(), 2) << "the built-in serial port is no slot";
  EXPECT_EQ(TileText(0, kTilePort), "端口: " + SlotPath(0));
  EXPECT_EQ(TileText(1, kTilePort), "端口: " + SlotPath(1));
}

// Two slots that resolve to one device are refused together: no tiles, a notice naming the clash,
// and Start all disabled.
TEST_F(StationWindowTest, SlotsNamingOneDeviceTwiceGiveNoTilesAndSaySo) {
  PlugRadio(0, Code(0));
  fs::create_symlink(radios_[0]->SlavePath(), Path("same"));
  WriteStationSection({SlotPath(0), Path("same")});
  OpenWindow();
  EXPECT_EQ(window_->TileCount(), 0);
  EXPECT_NE(window_->GetText(kIdStationNotice).find("same device"), std::string::npos)
      << window_->GetText(kIdStationNotice);
  EXPECT_FALSE(window_->IsEnabled(kIdStationStartAll));
}

TEST_F(StationWindowTest, StartAllWritesEveryRadioAndAFaultyOneFailsAlone) {
  // Radio 2 drops its next 1000 requests, enough to keep it silent for the whole job while the
  // others answer.
  sim::FaultPlan silent;
  silent.dropNext = 1000;
  for (int i = 0; i < 4; ++i) PlugRadio(i, Code(i), i == 2 ? silent : sim::FaultPlan{});
  const std::string file = ChangedFile();
  WriteStationSection({SlotPath(0), SlotPath(1), SlotPath(2), SlotPath(3)});
  OpenWindow();
  ChooseTerminalWrite(file);
  ASSERT_TRUE(window_->Click(kIdStationStartAll));
  // Running is true right after the click, before any radio has answered.
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(window_->Running(i));
  ASSERT_TRUE(WaitFor([&] { return AllIdle(); }, 60));
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    if (i == 2) {
      EXPECT_EQ(TileText(i, kTileResult), kFailedText);
      // The silent radio never reported a code, so its tile shows a dash.
      EXPECT_EQ(TileText(i, kTileCode), "机器码: -");
      EXPECT_NE(TileText(i, kTileReason), "");
      continue;
    }
    EXPECT_EQ(TileText(i, kTileResult), kPassedText);
    EXPECT_EQ(TileText(i, kTileCode), "机器码: " + std::to_string(Code(i)));
    EXPECT_NE(TileText(i, kTileReason), "") << "the last line stays under the result";
    // Every passing radio ends with the same channel 5 as radio 0, which was also written from the
    // changed file.
    EXPECT_EQ(radios_[static_cast<std::size_t>(i)]->StateSnapshot().basic.channels[4],
              radios_[0]->StateSnapshot().basic.channels[4]);
    EXPECT_TRUE(window_->IsEnabled(TileId(i, kTileStart)));
  }
}

// The monitor's log gets every slot's frames, each marked with its port, and
// none of them starts an automatic reply.
TEST_F(StationWindowTest, EverySlotsFramesReachTheMonitorMarkedWithItsPort) {
  for (int i = 0; i < 2; ++i) PlugRadio(i, Code(i));
  const std::string file = ChangedFile();
  WriteStationSection({SlotPath(0), SlotPath(1)});
  std::vector<std::pair<std::uint8_t, std::string>> logged;
  state_.AppendLog = [&logged](std::uint8_t protocol, const std::string& text) { logged.emplace_back(protocol, text); };
  OpenWindow();
  ChooseTerminalWrite(file);
  ASSERT_TRUE(window_->Click(kIdStationStartAll));
  ASSERT_TRUE(WaitFor([&] { return AllIdle(); }, 60));
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const std::string mark = "[" + SlotPath(i) + "] ";
    int sent = 0, received = 0;
    for (const auto& [protocol, text] : logged) {
      EXPECT_EQ(protocol, 0) << text;
      // A frame entry starts with a blank line, then the slot's port in brackets, then the send or
      // receive label.
      if (text.find("\r\n\r\n" + mark + "发送信息") == 0) ++sent;
      if (text.find("\r\n\r\n" + mark + "接收信息") == 0) ++received;
    }
    EXPECT_GT(sent, 10);
    // Each slot's log must hold more than ten sent frames, with at most one of them missing a
    // logged answer.
    EXPECT_GE(received, sent - 1);
  }
}

TEST_F(StationWindowTest, AJobWithoutItsFileIsRefusedBeforeAnyRadioIsTouched) {
  PlugRadio(0, Code(0));
  WriteStationSection({SlotPath(0)});
  OpenWindow();
  ChooseTerminalWrite("");
  // The OK answer is queued before the click so that the refusal's message box closes at once; the
  // box must mention the parameter file.
  host_.AnswerMessageBox(ui::kIdOk);
  window_->Click(kIdStationStartAll);
  EXPECT_FALSE(window_->Running(0));
  ASSERT_EQ(host_.messageBoxes().size(), 1u);
  EXPECT_NE(host_.messageBoxes()[0].text.find("参数文件"), std::string::npos);
}

TEST_F(StationWindowTest, StopLetsTheRunningWriteEndAndStartsNothingMore) {
  PlugRadio(0, Code(0));
  const std::string file = ChangedFile();
  WriteStationSection({SlotPath(0)});
  devices_.Add(Adapter(0));
  OpenWindow();
  ChooseTerminalWrite(file);
  window_->Click(kIdStationAutoStart);
  ASSERT_TRUE(window_->IsChecked(kIdStationAutoStart));
  window_->Click(TileId(0, kTileStart));
  // Waits until the progress line shows the first step under way, so Stop arrives in the middle of
  // the write.
  ASSERT_TRUE(WaitFor([&] { return TileText(0, kTileProgress).find("进行中 1") == 0; }));
  // Stop turns auto-start off and marks the tile as not starting again, but the write already
  // running goes on to its end.
  window_->Click(kIdStationStop);
  EXPECT_FALSE(window_->IsChecked(kIdStationAutoStart));
  EXPECT_NE(TileText(0, kTileProgress).find(kNoStartAfterStopText), std::string::npos) << TileText(0, kTileProgress);
  ASSERT_TRUE(WaitFor([&] { return AllIdle(); }));
  EXPECT_EQ(TileText(0, kTileResult), kPassedText) << "a write under way is not cut off";
  // The next radio arrives: the tile waits for it but does not start by itself.
  devices_.Pull("/dev/ttyUSB0");
  PlugRadio(0, Code(5));
  devices_.Plug(Adapter(0));
  HearDevices();
  EXPECT_EQ(TileText(0, kTileProgress), kNextRadioText);
  EXPECT_FALSE(window_->Running(0));
}

TEST_F(StationWindowTest, ATileReArmsWhenItsAdapterComesBackAndAutoStartRunsTheNextRadio) {
  PlugRadio(0, Code(0));
  PlugRadio(1, Code(1));
  const std::string file = ChangedFile();
  WriteStationSection({SlotPath(0), SlotPath(1)});
  devices_.Add(Adapter(0));
  devices_.Add(Adapter(1));
  OpenWindow();
  ChooseTerminalWrite(file);
  window_->Click(kIdStationStartAll);
  ASSERT_TRUE(WaitFor([&] { return AllIdle(); }));
  ASSERT_EQ(TileText(0, kTileResult), kPassedText);
  window_->Click(kIdStationAutoStart);

  // Radio 0 is taken off: its result stays until the next radio comes.
  devices_.Pull("/dev/ttyUSB0");
  // The radio is stopped together with the pulled device, so nothing answers on the old link.
  radios_[0]->Stop();
  HearDevices();
  // While the adapter is out, the progress shows it unplugged and the last result stays.
  EXPECT_EQ(TileText(0, kTileProgress), "适配器已拔出");
  EXPECT_EQ(TileText(0, kTileResult), kPassedText);

  PlugRadio(0, Code(7));
  devices_.Plug(Adapter(0));
  HearDevices();
  // Auto-start is on, so plugging in again starts the tile at once and clears its old result.
  EXPECT_TRUE(window_->Running(0)) << "auto-start";
  EXPECT_FALSE(window_->Running(1)) << "the other slot keeps its radio's result";
  EXPECT_EQ(TileText(0, kTileResult), "");
  ASSERT_TRUE(WaitFor([&] { return AllIdle(); }));
  EXPECT_EQ(TileText(0, kTileResult), kPassedText);
  EXPECT_EQ(TileText(0, kTileCode), "机器码: " + std::to_string(Code(7)));
  EXPECT_EQ(TileText(1, kTileCode), "机器码: " + std::to_string(Code(1)));
  // radios_.back() is the newly plugged radio; it must end with the same channel 5 as radio 1,
  // which was written earlier.
  EXPECT_EQ(radios_.back()->StateSnapshot().basic.channels[4], radios_[1]->StateSnapshot().basic.channels[4]);
}

TEST_F(StationWindowTest, ProductionTestJobsAskThePasswordOnceAndAWrongOneStartsNothing) {
  PlugRadio(0, Code(0));
  PlugRadio(1, Code(1));
  WriteStationSection({SlotPath(0), SlotPath(1)});
  OpenWindow();
  window_->SelectItem(kIdStationJob, 2);  // 初始化机型
  // This job takes no file, so the file box is disabled; year and batch are typed instead.
  EXPECT_FALSE(window_->IsEnabled(kIdStationFile));
  window_->Type(kIdStationYear, "26");
  window_->Type(kIdStationBatch, "3");
  int asked = 0;
  // Each scripted answer counts the prompt, types the given password and presses OK. If the dialog
  // is still modal after OK, Cancel ends it.
  const auto typePassword = [&](const std::string& password) {
    return [&asked, password](ui::Window& w) {
      ++asked;
      w.Type(kIdPasswordEdit, password);
      w.Click(kIdPasswordOkButton);
      if (w.IsModalRunning() && !w.ModalEnded()) w.Click(kIdPasswordCancelButton);
    };
  };
  // Every message box is answered OK, so no box raised along the way blocks the test.
  host_.AnswerMessageBoxesContaining("", ui::kIdOk);
  host_.ScriptModal(kPasswordDialogId, typePassword("wrong"));
  window_->Click(kIdStationStartAll);
  // One prompt covers the whole Start all click, not one per radio, and a refused password leaves
  // both tiles idle.
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(window_->Running(0));
  EXPECT_FALSE(window_->Running(1));

  host_.ScriptModal(kPasswordDialogId, typePassword("4quart"));
  window_->Click(kIdStationStartAll);
  EXPECT_EQ(asked, 2);
  ASSERT_TRUE(WaitFor([&] { return AllIdle(); }));
  // A later start on one tile asks nothing more: the count stays at 2 and no unscripted dialog
  // appears.
  window_->Click(TileId(0, kTileStart));
  EXPECT_TRUE(window_->Running(0));
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(host_.unscriptedModals().empty()) << "asked once while the window lives";
  ASSERT_TRUE(WaitFor([&] { return AllIdle(); }));
  for (int i = 0; i < 2; ++i) EXPECT_EQ(TileText(i, kTileResult), kPassedText) << TileText(i, kTileReason);
  // The two radios end with different machine codes, so each was set up on its own.
  EXPECT_NE(radios_[0]->StateSnapshot().production.machineCode, radios_[1]->StateSnapshot().production.machineCode);
}

TEST_F(StationWindowTest, APlanRunsOnEveryRadioAndItsVerdictIsTheTilesResult) {
  // The second radio's supply level is below the plan's limit.
  PlugRadio(0, Code(0), {}, {{1850, 742, 200, 480, 1}});
  PlugRadio(1, Code(1), {}, {{1850, 600, 200, 480, 1}});
  std::ofstream(Path("plan.ini")) << "[Plan]\nName=idle\nVersion=1\n[Limits]\nSupplyLevel=700..\n";
  WriteStationSection({SlotPath(0), SlotPath(1)});
  OpenWindow();
  window_->SelectItem(kIdStationJob, 3);  // 按计划测试
  window_->Type(kIdStationFile, Path("plan.ini"));
  // The scripted dialog gets the accepted password so that the plan runs on both radios.
  host_.ScriptModal(kPasswordDialogId, [](ui::Window& w) {
    w.Type(kIdPasswordEdit, "4quart");
    w.Click(kIdPasswordOkButton);
  });
  window_->Click(kIdStationStartAll);
  ASSERT_TRUE(WaitFor([&] { return AllIdle(); }, 60));
  EXPECT_EQ(TileText(0, kTileResult), kPassedText) << TileText(0, kTileReason);
  EXPECT_EQ(TileText(1, kTileResult), kFailedText);
  EXPECT_NE(TileText(1, kTileReason), "");
}

// Runs one slot directly through cli::RunSlot with the stop flag already set. It must return the
// radio exit status and the stopped text, and the radio must see no request.
TEST_F(StationWindowTest, ASlotStoppedBeforeItsJobBeganLeavesTheRadioAlone) {
  PlugRadio(0, Code(0));
  int requests = 0;
  // Counts request events from the radio's traffic log; adding the bool adds 1 or 0.
  radios_[0]->SetTrafficLog([&](const sim::TrafficEvent& e) { requests += e.kind == sim::TrafficEvent::Kind::kRequest; });
  std::vector<cli::StationSlot> slots;
  std::ostringstream err;
  ASSERT_TRUE(cli::MakeStationSlots({SlotPath(0)}, *settings_, slots, err));
  std::ostringstream sink;
  std::mutex lock;
  std::atomic<bool> stop{true};
  cli::CliOptions options;
  options.command = {"terminal", "read"};
  // Output and errors both go to one sink, and &stop is the flag that makes the slot end before
  // its job begins.
  const cli::SlotResult result = cli::RunSlot(slots[0], options, *settings_, {sink, sink, lock, {}, {}, {}, {}, &stop}, true);
  EXPECT_EQ(result.status, cli::kExitRadio);
  EXPECT_EQ(result.message, cli::kSlotStoppedText);
  EXPECT_EQ(requests, 0);
}

}  // namespace
}  // namespace trainradio::station
