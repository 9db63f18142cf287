// The application shell's dialogs rendered through the Qt host, one PNG each.

// Program headers come before Qt's: Qt's "slots" keyword macro would otherwise
// clash with a member of that name.
#include "app/about_dialog.h"
#include "app/doctor_dialog.h"
#include "app/main_dialog.h"
#include "app/password_dialog.h"
#include "app/port_settings_dialog.h"
#include "app/records_statistics_template.h"
#include "app/records_window.h"
#include "records/radio_report.h"
#include "records/record_store.h"
#include "exchange/program_state.h"
#include "link/posix_serial_port.h"
#include "ports/device_source.h"
#include "support/fake_link.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include "gui/qt_host.h"
#include "gui_test_support.h"

namespace trainradio::gui::testing {
namespace {

using AppDialogsSmokeTest = RenderTest;

// Runs the main window on its own fixture and renders it. The port dialog that its initialisation
// runs is not looked at.
TEST_F(AppDialogsSmokeTest, MainWindowLayout) {
  // The main window's own initialisation runs the port dialog modally; its
  // layout is what is looked at here.
  ui::Window main(host, MainDialogTemplate());
  Render(main, "main_dialog_102");
}

TEST_F(AppDialogsSmokeTest, SettingsMenuOpen) {
  ui::Window main(host, MainDialogTemplate());
  Render(main, "main_dialog_102");
  auto* bar = host.WidgetOf(main)->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  // Takes the menu of the menu bar's first action as the settings menu. The ASSERT stops the test
  // if that action carries no menu.
  QMenu* settings = bar->actions().front()->menu();
  ASSERT_NE(settings, nullptr);
  // Pops the menu up just under the bar's bottom-left corner, in global coordinates, so it is
  // really shown and can be captured.
  settings->popup(bar->mapToGlobal(QPoint(0, bar->height())));
  // Lets the popup be laid out and painted before its actions are read and its screenshot is
  // taken.
  QApplication::processEvents();
  QStringList texts;
  for (QAction* action : settings->actions()) {
    texts << action->text();
    // Checkability is asked only of the two toggles, matched by their full text including the
    // accelerator marker.
    if (action->text() == QStringLiteral("写前备份(&B)") || action->text() == QStringLiteral("写后校验(&V)")) {
      EXPECT_TRUE(action->isCheckable());
    }
  }
  EXPECT_TRUE(texts.contains(QStringLiteral("写前备份(&B)")));
  EXPECT_TRUE(texts.contains(QStringLiteral("打开备份(&O)...")));
  EXPECT_TRUE(texts.contains(QStringLiteral("多台工位(&M)...")));
  EXPECT_FALSE(SaveScreenshot(settings, "main_settings_menu").empty());
  // Closes the popup so it does not outlive the window it came from.
  settings->close();
}

TEST_F(AppDialogsSmokeTest, About) {
  AboutDialog about(host);
  Render(about, "about_dialog_100");
}

TEST_F(AppDialogsSmokeTest, PortSettings) {
  PortSettingsDialog port(state);
  Render(port, "port_settings_dialog_133");
}

TEST_F(AppDialogsSmokeTest, PortSettingsShowingTheLongestReason) {
  // No permission is the longest reason a failed open gives; it must fit.
  PortSettingsDialog port(state);
  // Puts the no-permission message for a sample device into the failure label before rendering, so
  // the screenshot shows whether that text fits.
  port.SetText(kIdPortFailureText, NoPermissionText("/dev/ttyUSB0"));
  Render(port, "port_settings_dialog_133_no_permission");
}

// A bench with three adapters, as udev recorded them; COM2 opens the FTDI by
// its by-id name, which is too long for its label.
TEST_F(AppDialogsSmokeTest, PortSettingsWithTheAdaptersModels) {
  // DevicePath maps port 2 to the by-id path, port 1 to /dev/ttyUSB0 and any other port n to
  // /dev/ttyUSB(n-1). For example, port 3 maps to /dev/ttyUSB2 and port 4 to /dev/ttyUSB3.
  struct BenchLink : trainradio::testing::FakeLink {
    using FakeLink::FakeLink;
    std::string DevicePath(std::uint32_t port) const override {
      return port == 2 ? "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"
                       : "/dev/ttyUSB" + std::to_string(port == 1 ? 0 : port - 1);
    }
  };
  BenchLink bench;
  trainradio::testing::TestSession benchSession{host, bench};
  ProgramState benchState{host, benchSession};
  ports::RecordedDeviceSource devices;
  // Builds one adapter's udev properties. n gives both the tty index and the USB port 1-(n+2). ids
  // is split into vendor (first four characters) and product (after the colon). For example, n=3
  // with "10c4:ea60" gives DEVPATH /devices/usb1/1-5/tty/ttyUSB3, vendor 10c4 and model id ea60.
  const auto adapter = [](int n, const std::string& ids, const std::string& model, const std::string& serial,
                          const std::string& byId) {
    return ports::ParseProperties("DEVPATH=/devices/usb1/1-" + std::to_string(n + 2) + "/tty/ttyUSB" +
                                  std::to_string(n) + "\nDEVNAME=/dev/ttyUSB" + std::to_string(n) +
                                  "\nSUBSYSTEM=tty\nID_BUS=usb\nID_VENDOR_ID=" + ids.substr(0, 4) +
                                  "\nID_MODEL_ID=" + ids.substr(5) + "\nID_MODEL_FROM_DATABASE=" + model +
                                  "\nID_SERIAL_SHORT=" + serial + "\nDEVLINKS=" + byId + "\n");
  };
  // Adapters are recorded on ttyUSB0, ttyUSB1 and ttyUSB3, leaving ttyUSB2 with no device on
  // purpose.
  devices.Add(adapter(0, "1a86:7523", "CH340 serial converter", "", ""));
  devices.Add(adapter(1, "0403:6001", "FT232 Serial (UART) IC", "A50285BI",
                      "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"));
  devices.Add(adapter(3, "10c4:ea60", "CP2102 USB to UART Bridge Controller", "0001", ""));
  PortSettingsDialog port(benchState);
  PortServices services;
  services.devices = &devices;
  // Both stubs return empty text for any port and path, so only the recorded devices feed the
  // dialog.
  services.remap = [](std::uint32_t, const std::string&) { return std::string(); };
  services.diagnose = [](std::uint32_t, const std::string&) { return std::string(); };
  port.UsePorts(services);
  port.Create(nullptr);
  port.Show(true);
  EXPECT_FALSE(SaveScreenshot(port, "port_settings_dialog_133_adapters").empty());
  // COM1 maps to /dev/ttyUSB0, so the first entry of its adapter list is that adapter's model
  // name.
  EXPECT_EQ(port.ItemText(kIdPortCom1Adapter, 0), "CH340 serial converter");
  // COM3 (id +2) maps to /dev/ttyUSB2, which no recorded adapter has, so its first entry is the
  // not-plugged-in text.
  EXPECT_EQ(port.ItemText(kIdPortCom1Adapter + 2, 0), "（未插入）");
  QWidget* label = nullptr;
  // Finds COM2's device label (id +1) by scanning the controls, because ControlWidgetAt takes the
  // control's position in controls(), not its id.
  for (std::size_t i = 0; i < port.controls().size(); ++i) {
    if (port.controls()[i].tpl.id == kIdPortCom1Device + 1) label = host.ControlWidgetAt(port, i);
  }
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->toolTip().toStdString(), "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0")
      << "the whole path of a label too short for it";
}

TEST_F(AppDialogsSmokeTest, DoctorFindings) {
  const std::string findings =
      "COM1（/dev/ttyUSB0）：\n  [正常] 设备 /dev/ttyUSB0（CH340 serial converter），USB 口 pci-0000:00:14.0-usb-0:2:1.0 存在\n"
      "  [正常] 驱动 ch341 已绑定\n  [问题] 用户 wang 不能读写 /dev/ttyUSB0。只有 dialout 组的成员可以打开它。\n"
      "      解决：sudo usermod -aG dialout \"$USER\"，然后注销并重新登录\n  [正常] 没有其他程序打开 /dev/ttyUSB0\n"
      "  [注意] ModemManager 正在运行（PID 512），会向新插入的此适配器发送探测数据，干扰与电台的通信\n";
  // The diagnose callback ignores the port and path it is given and always returns the fixed
  // findings.
  DoctorDialog doctor(host, [&](std::uint32_t, const std::string&) { return findings; }, 1, "/dev/ttyUSB0");
  doctor.Create(nullptr);
  doctor.Show(true);
  // The findings are awaited for up to 5000 ms rather than read right after Show; the text must
  // match exactly.
  ASSERT_TRUE(WaitUntil([&] { return doctor.GetText(kIdDoctorText) == findings; }, 5000));
  EXPECT_FALSE(SaveScreenshot(doctor, "doctor_dialog").empty());
  // ClippedTexts must come back empty, meaning no control's text is cut off at this size.
  EXPECT_THAT(ClippedTexts(doctor), ::testing::IsEmpty());
}

TEST_F(AppDialogsSmokeTest, Password) {
  // The password checker rejects everything; only the dialog's layout matters here.
  PasswordDialog password(state, [](PasswordKind, const std::string&) { return false; });
  Render(password, "password_dialog");
}

TEST_F(AppDialogsSmokeTest, Records) {
  // mkdtemp rewrites the trailing XXXXXX in place, which is why it is given the string's own
  // writable buffer; nullptr means no directory was made.
  std::string dir = (std::filesystem::temp_directory_path() / "trainradio-gui-records-XXXXXX").string();
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  records::StoreConfig config;
  config.sqlitePath = dir + "/records.sqlite3";
  config.bench = "line-2-bench-3";
  config.operatorName = "wang";
  {
    // The store lives only in this block, so it is released before RecordsWindow opens the same
    // SQLite file.
    auto store = records::MakeRecordStore(config);
    for (int sequence = 1; sequence <= 12; ++sequence) {
      records::CodeClaim c;
      c.year = "26";
      c.batch = "1";
      c.sequence = sequence;
      c.typeIndex = 4;
      c.typeCode = 0x21;
      c.typeText = "RM20T数字手持机UHF403~470MHz（列调型）";
      c.port = "COM1 /dev/ttyUSB0";
      const auto claimed = store->Claim(c);
      ASSERT_TRUE(claimed.status.ok()) << claimed.status.message;
      // Sequence 7 is claimed but never concluded, leaving one open row; the list must still show
      // all 12.
      if (sequence != 7) {
        ASSERT_TRUE(store->Conclude(claimed.id, records::Outcome::kConfirmed).ok());
      }
    }
  }
  RecordsWindow window(host, config);
  Render(window, "records_window_170");
  EXPECT_EQ(window.ItemCount(kIdRecordsList), 12);
  // Removal is skipped if an ASSERT above ends the test first.
  std::filesystem::remove_all(dir);
}

// The statistics tab with a line's month: 60 radios of two batches on two
// benches, a few failing their SQ threshold first.
TEST_F(AppDialogsSmokeTest, RecordsStatistics) {
  std::string dir = (std::filesystem::temp_directory_path() / "trainradio-gui-stats-XXXXXX").string();
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  records::StoreConfig config;
  config.sqlitePath = dir + "/records.sqlite3";
  config.operatorName = "wang";
  {
    // Two stores share one SQLite file, one per bench name; config.bench is changed before each
    // MakeRecordStore.
    std::vector<std::unique_ptr<records::RecordStore>> benches;
    for (const char* bench : {"line-2-bench-3", "line-2-bench-4"}) {
      config.bench = bench;
      benches.push_back(records::MakeRecordStore(config));
    }
    // Starts six days ago. The last radio begins 130*59 = 7670 minutes later, about 5.3 days in,
    // so every run lies in the past.
    const auto start = std::chrono::system_clock::now() - std::chrono::hours(24 * 6);
    for (int radio = 0; radio < 60; ++radio) {
      // Radios 4, 13, 22, 31, 40, 49 and 58 fail first and get a second attempt. That makes 67
      // runs for 60 radios.
      const bool failsFirst = radio % 9 == 4;
      for (int attempt = 0; attempt <= (failsFirst ? 1 : 0); ++attempt) {
        records::PlanRunRecord run;
        char code[8];
        // Radios 0 to 39 get batch 1 and radios 40 to 59 get batch 2. For example, radio 45 gives
        // "2620046"; seven characters plus the terminator fill the 8-byte buffer.
        std::snprintf(code, sizeof code, "26%d%04d", 1 + radio / 40, radio + 1);
        run.machineCode = code;
        run.planName = "出厂检验 RM20T";
        run.planVersion = "2.1";
        run.planSha256 = std::string(64, 'a');
        run.slot = std::to_string(radio % 4 + 1);
        run.port = "COM1";
        // Each radio starts 130 minutes after the previous one; its retry follows 20 minutes after
        // its first attempt.
        run.startedAt = start + std::chrono::minutes(130 * radio + 20 * attempt);
        const bool fail = failsFirst && attempt == 0;
        run.verdict = fail ? records::Verdict::kFail : records::Verdict::kPass;
        // (radio*37)%23 lies in 0..22, so wobble spans -11..11. For example, radio 1 gives
        // 37%23=14, so wobble is 3.
        const double wobble = ((radio * 37) % 23) - 11;
        // Each entry gives step, group, name, value, low, high, text and verdict. A passing
        // SqThreshold, 455+2*wobble, stays within 433..477, inside 400..500. The failing attempt's
        // 520 is above the 500 limit.
        run.measurements = {
            {2, "Readings", "FieldStrengthVoltage", 1850 + 6 * wobble + radio, 1500, 2200, "", records::Verdict::kPass},
            {2, "Readings", "SupplyLevel", 740 + wobble, 700, std::nullopt, "", records::Verdict::kPass},
            {2, "Readings", "DataQuality", 232 + wobble / 3, 200, std::nullopt, "", records::Verdict::kPass},
            {2, "Readings", "SqThreshold", fail ? 520 : 455 + 2 * wobble, 400, 500, "",
             fail ? records::Verdict::kFail : records::Verdict::kPass},
            {2, "Readings", "StandingWave", 120 + 3 * wobble, std::nullopt, 200, "", records::Verdict::kPass}};
        // Even radios go to the first bench and odd radios to the second; both attempts of a radio
        // stay on the same bench.
        ASSERT_TRUE(benches[static_cast<std::size_t>(radio % 2)]->AppendPlanRun(run).ok());
      }
    }
  }
  RecordsWindow window(host, config);
  window.Create(nullptr);
  window.Show(true);
  ASSERT_TRUE(window.SelectItem(kIdRecordsTabs, kStatisticsTabIndex));
  // The summary counts radios, not runs: 60, although 67 runs were stored.
  EXPECT_THAT(window.GetText(kIdStatsSummary), ::testing::HasSubstr("电台 60 台"));
  // Qt Charts lays its titles and axes out when the event loop comes round.
  QApplication::processEvents();
  EXPECT_FALSE(SaveScreenshot(window, "records_window_statistics").empty());
  EXPECT_THAT(ClippedTexts(window), ::testing::IsEmpty());
  // Switches the measurement selector to index 3 for the screenshot saved as the SQ view.
  ASSERT_TRUE(window.SelectItem(kIdStatsMeasurement, 3));
  QApplication::processEvents();
  EXPECT_FALSE(SaveScreenshot(window, "records_window_statistics_sq").empty());
  std::filesystem::remove_all(dir);
}

// Runs `command` through the shell; its standard output, or nullopt when it failed.
std::optional<std::string> Output(const std::string& command) {
  // popen runs the command through the shell, so quoting is up to the caller.
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string out;
  char buffer[4096];
  // Reads in 4 KB chunks until fread returns 0.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  // A non-zero exit status discards whatever was read and yields nullopt.
  return ::pclose(pipe) == 0 ? std::optional<std::string>(out) : std::nullopt;
}

// The report the records window prints, written by Qt's PDF writer; its
// first page becomes a PNG to look at, and its text is read back.
TEST_F(AppDialogsSmokeTest, RadioReportPdf) {
  records::RadioReport report;
  report.machineCode = "2610007";
  report.typeText = "RM20T数字手持机UHF403~470MHz（列调型）";
  records::PlanRunEntry& run = report.run;
  run.id = 1207;
  run.startedAt = "2026-12-15T01:30:00.000Z";
  // 18 640 ms, that is 18.64 s.
  run.durationMs = 18'640;
  run.bench = "line-2-bench-3";
  run.operatorName = "wang";
  run.slot = "2";
  run.port = "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0";
  run.planName = "出厂检验 RM20T";
  run.planVersion = "2.1";
  run.planSha256 = "3f0a9c1d5b7e2f4a6c8e0b1d3f5a7c9e1b3d5f7a9c1e3b5d7f9a1c3e5b7d9f1a";
  run.verdict = records::Verdict::kFail;
  run.error = "步骤 6 (Transmitter)：操作失败！请检查设备连接是否正常？";
  const char* names[] = {"FieldStrengthVoltage", "SupplyLevel", "DataQuality", "SqThreshold", "StandingWave"};
  const double values[] = {1850, 701, 236, 480, 214};
  const std::optional<double> lows[] = {1500, 700, 200, 400, std::nullopt};
  const std::optional<double> highs[] = {2200, std::nullopt, std::nullopt, 500, 200};
  const records::Verdict verdicts[] = {records::Verdict::kPass, records::Verdict::kMarginal, records::Verdict::kPass,
                                       records::Verdict::kPass, records::Verdict::kFail};
  // Two steps of five measurements each. Step 4 values are 2 higher, e.g. SupplyLevel 703.
  // StandingWave is forced to pass at step 2 but keeps its fail at step 4, where 216 exceeds 200.
  for (int step : {2, 4}) {
    for (int i = 0; i < 5; ++i) {
      run.measurements.push_back({step, "Readings", names[i], values[i] + step - 2, lows[i], highs[i], "",
                                  step == 2 && i == 4 ? records::Verdict::kPass : verdicts[i]});
    }
  }
  // The earlier run copies every measurement but has an earlier start and a marginal verdict; it
  // feeds the report's earlier-tests section.
  records::PlanRunEntry earlier = run;
  earlier.startedAt = "2026-12-14T08:10:00.000Z";
  earlier.verdict = records::Verdict::kMarginal;
  report.earlier = {earlier};
  report.generatedAt = "2026-12-15 09:45:00";

  const std::string dir = TRAINRADIO_SCREENSHOT_DIR;
  std::filesystem::create_directories(dir);
  const std::string pdf = dir + "/radio_report.pdf";
  // The test requires WritePdf to return an empty string, with the HTML built from the report and
  // the given title.
  ASSERT_EQ(host.WritePdf({pdf, records::RadioReportHtml(report), "测试报告 2610007"}), "");
  std::ifstream in(pdf, std::ios::binary);
  // Reads the first five bytes and compares them with the PDF file signature.
  std::string head(5, '\0');
  in.read(head.data(), 5);
  EXPECT_EQ(head, "%PDF-");

  // Both tools are probed with command -v. If either is missing, the test fails with a hint
  // instead of being skipped.
  if (!Output("command -v pdftoppm >/dev/null && command -v pdftotext >/dev/null")) {
    ADD_FAILURE() << "pdftoppm and pdftotext (poppler-utils, scripts/install-deps.sh) are needed to look at the PDF";
    return;
  }
  // Writes the layout-preserving text to standard output ("-"). The path is single-quoted for the
  // shell.
  const std::optional<std::string> text = Output("pdftotext -layout '" + pdf + "' -");
  ASSERT_TRUE(text);
  // Checks the title, machine code, plan name, bench, fail and marginal verdict words, two
  // measurement names and the earlier-tests heading.
  for (const char* part : {"电台测试报告", "2610007", "出厂检验 RM20T", "line-2-bench-3", "不合格", "临界",
                           "StandingWave", "FieldStrengthVoltage", "此前的测试"}) {
    EXPECT_THAT(*text, ::testing::HasSubstr(part));
  }
  // Renders only page 1 at 80 dpi. -singlefile drops the page suffix, giving
  // radio_report_page1.png.
  ASSERT_TRUE(Output("pdftoppm -png -r 80 -f 1 -l 1 -singlefile '" + pdf + "' '" + dir + "/radio_report_page1'"));
  EXPECT_TRUE(std::filesystem::exists(dir + "/radio_report_page1.png"));
}

}  // namespace
}  // namespace trainradio::gui::testing
