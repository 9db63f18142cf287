/*
 * Tests RecordsWindow against a headless UI host and a SQLite record store kept in a per-test
 * temporary folder. SetUp seeds three code claims and concludes only the two with sequence 1, so
 * exactly one line stays pending. Each test builds a window over the fixture's StoreConfig and
 * calls Create. It then drives the window through typed text, clicks, selections and answers
 * queued on the host for file and PDF dialogs. Finally it checks the list lines, the count label,
 * and the message boxes, dialog requests and PDF requests the host recorded. The last tests reach
 * the window through Application or MainDialog, scripting each modal dialog by its id.
 */
#include "app/records_window.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "app/application.h"
#include "app/main_dialog.h"
#include "app/port_settings_dialog.h"
#include "app/user_settings.h"
#include "app_test_support.h"
#include "records/record_store.h"
#include "support/html_document.h"
#include "ui/headless_host.h"

namespace trainradio {
namespace {

using apptest::ReadFile;
using apptest::TempDir;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class RecordsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The database file sits in the fixture's own TempDir, so every test starts from just the
    // three claims seeded here.
    config.sqlitePath = temp.path() + "/records.sqlite3";
    config.bench = "bench-3";
    config.operatorName = "zhou";
    auto store = records::MakeRecordStore(config);
    // Year "25" with batch and sequence gives the codes the tests look for: 2510001, 2510002 and
    // 2520001.
    for (const auto& [batch, sequence] : {std::pair{"1", 1}, std::pair{"1", 2}, std::pair{"2", 1}}) {
      records::CodeClaim c;
      c.year = "25";
      c.batch = batch;
      c.sequence = sequence;
      c.typeIndex = 18;
      c.typeCode = 0xD1;
      c.typeText = "RM650D车台UHF403~470MHz";
      c.port = "COM2";
      const auto r = store->Claim(c);
      // An ASSERT inside SetUp ends the fixture before the test body runs, and the store's status
      // message is printed with the failure.
      ASSERT_TRUE(r.status.ok()) << r.status.message;
      // Only sequence-1 claims are confirmed, so 2510002 is left pending ("待确认").
      if (sequence == 1) {
        ASSERT_TRUE(store->Conclude(r.id, records::Outcome::kConfirmed).ok());
      }
    }
  }

  // Collects every line of the records list in display order, so the tests can check lines by
  // position.
  std::vector<std::string> Items(ui::Window& w) const {
    std::vector<std::string> items;
    for (int i = 0; i < w.ItemCount(kIdRecordsList); ++i) items.push_back(w.ItemText(kIdRecordsList, i));
    return items;
  }

  TempDir temp;
  records::StoreConfig config;
  // Records each message box, file dialog and PDF request the window makes, and answers them with
  // whatever AnswerFileDialog or AnswerPdf queued last.
  ui::HeadlessHost host;
};

// Newest code first: the expected order is 2520001, 2510002, 2510001. The count label reads "共 3
// 条" (3 lines), and the source label names the SQLite file.
TEST_F(RecordsWindowTest, ShowsTheLatestCodesFirstAndFiltersByMachineCode) {
  RecordsWindow window(host, config);
  window.Create(nullptr);
  auto items = Items(window);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_THAT(items[0], StartsWith("2520001   "));
  EXPECT_THAT(items[2], StartsWith("2510001   "));
  // A code with no plan run ends its line with a dash in the test column.
  EXPECT_THAT(items[2], HasSubstr("已确认   工位 bench-3   zhou   COM2   RM650D车台UHF403~470MHz   测试 —"));
  EXPECT_THAT(items[1], HasSubstr("待确认"));
  EXPECT_EQ(window.GetText(kIdRecordsCount), "共 3 条");
  EXPECT_EQ(window.GetText(kIdRecordsSource), "记录数据库: SQLite " + config.sqlitePath);

  // The filter accepts digits only, so the typed "x" is dropped. After Enter, only the two codes
  // containing 251 remain.
  window.Type(kIdRecordsCodeFilter, "251x");  // digits only
  EXPECT_EQ(window.GetText(kIdRecordsCodeFilter), "251");
  window.PressEnter();
  items = Items(window);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_THAT(items[0], StartsWith("2510002"));
  EXPECT_EQ(window.GetText(kIdRecordsCount), "共 2 条");
  EXPECT_TRUE(host.messageBoxes().empty());
}

// The first export is cancelled (nullopt answer) and writes nothing. The second writes only the
// line that passes the "252" filter, and reports 1 record exported.
TEST_F(RecordsWindowTest, ExportWritesTheFilteredJournalAsCsv) {
  RecordsWindow window(host, config);
  window.Create(nullptr);
  window.Type(kIdRecordsCodeFilter, "252");
  const std::string path = temp.path() + "/out.csv";
  host.AnswerFileDialog(std::nullopt);
  window.Click(kIdRecordsExportButton);  // cancelled: nothing
  EXPECT_FALSE(std::filesystem::exists(path));
  host.AnswerFileDialog(path);
  window.Click(kIdRecordsExportButton);
  ASSERT_EQ(host.fileDialogs().size(), 2u);
  EXPECT_TRUE(host.fileDialogs()[1].request.save);
  EXPECT_EQ(host.fileDialogs()[1].request.defaultExtension, "csv");
  const std::string csv = ReadFile(path);
  // The file begins with a fixed three-byte prefix before the header. Rows end in CRLF, so the
  // only data row follows "\r\n".
  EXPECT_THAT(csv, StartsWith("\xEF\xBB\xBF"));
  EXPECT_THAT(csv, HasSubstr("\r\n2520001,"));
  EXPECT_EQ(csv.find("2510001"), std::string::npos);
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  EXPECT_EQ(host.messageBoxes()[0].text, "已导出 1 条记录到 " + path);

  // The parent folder "missing" does not exist, so the write fails and a second message box names
  // the path.
  host.AnswerFileDialog(temp.path() + "/missing/out.csv");
  window.Click(kIdRecordsExportButton);
  ASSERT_EQ(host.messageBoxes().size(), 2u);
  EXPECT_THAT(host.messageBoxes()[1].text, HasSubstr("无法写入文件 " + temp.path() + "/missing/out.csv"));
}

// A failed then a passed plan run of 2510002.
void AddRuns(const records::StoreConfig& config) {
  // Opens its own store on the same config, so the runs land in the database the window reads.
  auto store = records::MakeRecordStore(config);
  for (const records::Verdict verdict : {records::Verdict::kFail, records::Verdict::kPass}) {
    records::PlanRunRecord run;
    run.machineCode = "2510002";
    run.planName = "出厂检验";
    run.planVersion = "1";
    // A SHA-256 hex digest is 64 characters, so the field gets that length.
    run.planSha256 = std::string(64, 'd');
    run.verdict = verdict;
    // The failed run starts two hours ago and the passed run one hour ago, so the passed run is
    // the latest.
    run.startedAt = std::chrono::system_clock::now() - (verdict == records::Verdict::kFail ? std::chrono::hours(2)
                                                                                        : std::chrono::hours(1));
    // One measurement row whose verdict matches its run. The report test reads it back as 2,
    // Readings, SupplyLevel, 742, 700, a dash for the empty optional, "" and the verdict.
    run.measurements = {{2, "Readings", "SupplyLevel", 742, 700, std::nullopt, "", verdict}};
    // ASSERT in a void helper returns from AddRuns only; the calling test keeps running.
    ASSERT_TRUE(store->AppendPlanRun(run).ok());
  }
}

// 2510002 shows "通过" (passed) because its newest run passed; the earlier failure does not show.
// 2520001 has no run and keeps the dash.
TEST_F(RecordsWindowTest, EachCodeShowsTheVerdictOfItsLatestPlanRun) {
  AddRuns(config);  // 2510002: failed, then passed
  RecordsWindow window(host, config);
  window.Create(nullptr);
  const auto items = Items(window);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_THAT(items[1], StartsWith("2510002"));
  EXPECT_THAT(items[1], ::testing::EndsWith("   测试 通过"));
  EXPECT_THAT(items[0], ::testing::EndsWith("   测试 —"));
  // The headings name the columns in the order of the lines.
  bool headings = false;
  // Looks through every control for the static label that lists the columns.
  for (const auto& control : window.controls()) {
    if (control.text == "各列：机器码、领取时间、结果、工位、操作员、串口、机型、测试结论") headings = true;
  }
  EXPECT_TRUE(headings);
}

// A remembered folder becomes the dialog's initial folder; an empty one falls back to the host's
// documents folder. Either way, the folder of the chosen file is passed to the setter.
TEST_F(RecordsWindowTest, ExportOpensInTheRememberedFolderAndRemembersTheNewOne) {
  struct Case {
    const char* name;
    std::string last;
    std::string opensIn;
  };
  const Case cases[] = {
      {"a folder remembered", "/srv/exports", "/srv/exports"},
      {"none yet", "", "documents"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> remembered;
    // The fourth argument pairs a getter for the last folder with a setter for the new one.
    RecordsWindow window(host, config, "", {[&c] { return c.last; },
                                            [&](const std::string& folder) { remembered.push_back(folder); }});
    window.Create(nullptr);
    // The folder must exist, or the CSV write would fail.
    std::filesystem::create_directories(temp.path() + "/csv");
    host.AnswerFileDialog(temp.path() + "/csv/out.csv");
    window.Click(kIdRecordsExportButton);
    ASSERT_FALSE(host.fileDialogs().empty());
    // "documents" is a marker in the table, resolved here to the host's actual documents folder.
    const std::string expected = c.opensIn == "documents" ? host.DocumentsFolder() : c.opensIn;
    EXPECT_EQ(host.fileDialogs().back().request.initialFolder, expected);
    EXPECT_THAT(remembered, ElementsAre(temp.path() + "/csv"));
  }
}

TEST_F(RecordsWindowTest, PrintReportPrintsTheSelectedRadiosReportToAPdfInTheRememberedFolder) {
  AddRuns(config);
  std::vector<std::string> remembered;
  RecordsWindow window(host, config, "", {[] { return std::string("/srv/reports"); },
                                          [&](const std::string& folder) { remembered.push_back(folder); }});
  window.Create(nullptr);
  ASSERT_TRUE(window.SelectItem(kIdRecordsList, 1));  // 2510002
  const std::string path = temp.path() + "/out/2510002-测试报告.pdf";
  host.AnswerFileDialog(path);
  window.Click(kIdRecordsReportButton);

  ASSERT_EQ(host.fileDialogs().size(), 1u);
  const ui::FileDialogRequest& request = host.fileDialogs()[0].request;
  EXPECT_TRUE(request.save);
  EXPECT_EQ(request.defaultExtension, "pdf");
  EXPECT_EQ(request.proposedName, "2510002-测试报告");
  EXPECT_EQ(request.initialFolder, "/srv/reports");
  ASSERT_EQ(host.pdfRequests().size(), 1u);
  const ui::PdfRequest& pdf = host.pdfRequests()[0];
  EXPECT_EQ(pdf.path, path);
  EXPECT_EQ(pdf.title, "测试报告 2510002");
  // The same page as the command line's report: the latest run, the earlier one below it.
  const testing::HtmlDocument page(pdf.html);
  EXPECT_THAT(page.Texts("//*[@id='verdict']"), ElementsAre("通过"));
  EXPECT_THAT(page.Rows("//tr[@class='measurement']"),
              ElementsAre(ElementsAre("2", "Readings", "SupplyLevel", "742", "700", "—", "", "通过")));
  EXPECT_EQ(page.Count("//tr[@class='earlier-run']"), 1u);
  EXPECT_THAT(page.Texts("//table[@class='header']//tr[th='机型']/td"), ElementsAre("RM650D车台UHF403~470MHz"));
  // The folder remembered is the parent of the chosen PDF path.
  EXPECT_THAT(remembered, ElementsAre(temp.path() + "/out"));
  EXPECT_EQ(host.MessageBoxTexts().back(), "已将 2510002 的测试报告保存到 " + path);
}

// The show-tests button swaps the list to plan runs, newest (passed) first, and the count label
// then counts test records. Export and report work on those lines. A second click brings back the
// three journal lines.
TEST_F(RecordsWindowTest, TestRecordsTakeTheListsPlaceAndTheirExportAndReport) {
  AddRuns(config);
  RecordsWindow window(host, config);
  window.Create(nullptr);
  ASSERT_TRUE(window.Click(kIdRecordsShowTests));
  auto items = Items(window);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_THAT(items[0], HasSubstr("2510002  测试计划 出厂检验 1  bench-3  zhou"));
  EXPECT_THAT(items[0], HasSubstr("结果=通过"));
  EXPECT_THAT(items[1], HasSubstr("结果=不合格"));
  EXPECT_EQ(window.GetText(kIdRecordsCount), "共 2 条测试记录");

  const std::string path = temp.path() + "/tests.csv";
  host.AnswerFileDialog(path);
  window.Click(kIdRecordsExportButton);
  EXPECT_EQ(host.MessageBoxTexts().back(), "已导出 2 条记录到 " + path);
  EXPECT_THAT(ReadFile(path), HasSubstr("测试计划 出厂检验 1"));

  // A line of the list is a radio for its report, as a journal line is.
  ASSERT_TRUE(window.SelectItem(kIdRecordsList, 1));
  host.AnswerFileDialog(temp.path() + "/r.pdf");
  window.Click(kIdRecordsReportButton);
  ASSERT_EQ(host.pdfRequests().size(), 1u);
  EXPECT_EQ(host.pdfRequests()[0].title, "测试报告 2510002");

  ASSERT_TRUE(window.Click(kIdRecordsShowTests));
  EXPECT_EQ(Items(window).size(), 3u);
}

TEST_F(RecordsWindowTest, PrintReportNeedsARadioWithARunAndSaysWhatWentWrong) {
  AddRuns(config);
  std::vector<std::string> remembered;
  host.SetDocumentsFolder("/home/zhou/文档");
  // The getter is an empty std::function. The report dialog below still opens in the host's
  // documents folder set just above.
  RecordsWindow window(host, config, "", {{}, [&](const std::string& folder) { remembered.push_back(folder); }});
  window.Create(nullptr);

  window.Click(kIdRecordsReportButton);  // nothing chosen
  EXPECT_THAT(host.MessageBoxTexts().back(), HasSubstr("请先在列表中选择一台电台"));
  window.SelectItem(kIdRecordsList, 0);  // 2520001: no plan run
  window.Click(kIdRecordsReportButton);
  // 2520001 has no plan run, so the window refuses before any file dialog opens.
  EXPECT_EQ(host.MessageBoxTexts().back(), "机器码 2520001 没有测试计划的记录");
  EXPECT_TRUE(host.fileDialogs().empty());

  // A whole code typed in the filter counts when no line is selected.
  window.Type(kIdRecordsCodeFilter, "2510002");
  window.PressEnter();
  host.AnswerFileDialog(std::nullopt);
  window.Click(kIdRecordsReportButton);  // cancelled: nothing written
  ASSERT_EQ(host.fileDialogs().size(), 1u);
  EXPECT_EQ(host.fileDialogs()[0].request.initialFolder, "/home/zhou/文档");
  EXPECT_TRUE(host.pdfRequests().empty());

  host.AnswerFileDialog(temp.path() + "/r.pdf");
  // Makes the next PDF request fail with this text. The window shows it as a warning and, since
  // nothing was saved, remembers no folder.
  host.AnswerPdf("无法写入文件 " + temp.path() + "/r.pdf：权限不够");
  window.Click(kIdRecordsReportButton);
  EXPECT_EQ(host.pdfRequests().size(), 1u);
  EXPECT_EQ(host.messageBoxes().back().text, "无法写入文件 " + temp.path() + "/r.pdf：权限不够");
  EXPECT_NE(host.messageBoxes().back().flags & ui::mb::kIconWarning, 0u);
  EXPECT_TRUE(remembered.empty());
}

TEST_F(RecordsWindowTest, AStoreThatCannotBeReadIsToldAndTheListStaysEmpty) {
  // A directory cannot be opened as the SQLite file, so reading fails: the list stays empty, the
  // count says "无法读取记录", and one message names the path.
  config.sqlitePath = temp.path();  // a directory
  RecordsWindow window(host, config);
  window.Create(nullptr);
  EXPECT_EQ(window.ItemCount(kIdRecordsList), 0);
  EXPECT_EQ(window.GetText(kIdRecordsCount), "无法读取记录");
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  EXPECT_THAT(host.messageBoxes()[0].text, HasSubstr(temp.path()));
}

TEST_F(RecordsWindowTest, TheMenuOpensTheRecordsOfTheSettings) {
  // The program's own settings folder holds the records file filled above.
  ui::HeadlessHost appHost;
  // Stays -1 if the records dialog never opens.
  int shown = -1;
  // Each ScriptModal callback runs when the modal with that id is shown. Here it confirms the port
  // settings, chooses the Records menu in the main dialog, and reads the list's line count.
  appHost.ScriptModal(kPortSettingsDialogId, [](ui::Window& w) { w.EndDialog(ui::kIdOk); });
  appHost.ScriptModal(kRecordsDialogId, [&](ui::Window& w) {
    shown = w.ItemCount(kIdRecordsList);
    w.EndDialog(ui::kIdCancel);
  });
  appHost.ScriptModal(kMainDialogId, [&](ui::Window& w) {
    w.ChooseMenu(kIdMenuRecords);
    w.EndDialog(ui::kIdCancel);
  });
  // temp is passed as the program's settings folder, which also holds the fixture's records file.
  Application app(appHost, {}, temp.path());
  app.Run();
  EXPECT_EQ(shown, 3);
}

TEST_F(RecordsWindowTest, TheProgramsRecordsWindowPrintsIntoTheLastFileFolderAndRemembersTheNewOne) {
  AddRuns(config);
  // Stores temp as the last file folder, so the report's save dialog must open there. After
  // saving, the setting must hold the new reports folder.
  ASSERT_TRUE(UserSettings(temp.path()).SetLastFileFolder(temp.path()).ok());
  const std::string folder = temp.path() + "/reports";
  std::filesystem::create_directory(folder);
  ui::HeadlessHost appHost;
  appHost.ScriptModal(kPortSettingsDialogId, [](ui::Window& w) { w.EndDialog(ui::kIdOk); });
  appHost.AnswerFileDialog(folder + "/2510002.pdf");
  appHost.ScriptModal(kRecordsDialogId, [&](ui::Window& w) {
    w.SelectItem(kIdRecordsList, 1);
    w.Click(kIdRecordsReportButton);
    w.EndDialog(ui::kIdCancel);
  });
  appHost.ScriptModal(kMainDialogId, [&](ui::Window& w) {
    w.ChooseMenu(kIdMenuRecords);
    w.EndDialog(ui::kIdCancel);
  });
  Application app(appHost, {}, temp.path());
  app.Run();
  ASSERT_EQ(appHost.fileDialogs().size(), 1u);
  EXPECT_EQ(appHost.fileDialogs()[0].request.initialFolder, temp.path());
  ASSERT_EQ(appHost.pdfRequests().size(), 1u);
  EXPECT_EQ(UserSettings(temp.path()).LastFileFolder(), folder);
}

// A MainDialog built over a ProgramState from only the host and a session shows a message instead
// of the records window. The password callback rejects everything.
TEST_F(RecordsWindowTest, WithoutRecordsTheMenuSaysSo) {
  ui::HeadlessHost appHost;
  appHost.ScriptModal(kPortSettingsDialogId, [](ui::Window& w) { w.EndDialog(ui::kIdOk); });
  apptest::RecordingLink link;
  testing::TestSession session(appHost, link);
  ProgramState state(appHost, session);
  MainDialog main(state, [](PasswordKind, const std::string&) { return false; });
  appHost.ScriptModal(kMainDialogId, [&](ui::Window& w) {
    w.ChooseMenu(kIdMenuRecords);
    w.EndDialog(ui::kIdCancel);
  });
  main.RunModal(nullptr);
  ASSERT_FALSE(appHost.messageBoxes().empty());
  EXPECT_EQ(appHost.messageBoxes().back().text, "本程序未设置生产记录。");
}

}  // namespace
}  // namespace trainradio
