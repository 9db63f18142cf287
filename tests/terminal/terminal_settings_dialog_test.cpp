/*
 * These tests cover TerminalSettingsDialog, the container that holds the basic and user pages
 * under two tabs and owns the open-file, save-file and open-backup actions. ContainerTest attaches
 * the session's receivers to the dialog, so frames given to the fake link reach its pages, and
 * gives each test a fresh temporary folder. The C library rename is replaced so a test can make
 * the last replace step of a save fail for one target path. Other tests cover layout, shortcut
 * keys, the file dialogs, confirmations and failures, backup opening, the unsaved-edits query, and
 * showing radio answers on the pages.
 */
#include "terminal/terminal_settings_dialog.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "core/frequency.h"
#include "core/gbk.h"
#include "support/backup_text.h"
#include "terminal/terminal_backup.h"
#include "terminal/terminal_image.h"
#include "exchange/page_files.h"
#include "terminal/basic_info_file.h"
#include "terminal/terminal_test_support.h"

// Replacing the file is the last step of a save; a test may make it fail for
// one path. Every other rename of this program goes through as usual.
namespace {
// An empty string means no rename fails; a test sets it just before one save and clears it right
// after.
std::string failRenameTo;
}  // namespace

// Defining rename with C linkage in the test binary takes the place of the library's version for
// every caller in this program.
extern "C" int rename(const char* from, const char* to) noexcept {
  if (!failRenameTo.empty() && failRenameTo == to) {
    // EIO is set so the save fails with a system error, like a real rename failure.
    errno = EIO;
    return -1;
  }
  // renameat with AT_FDCWD for both paths resolves them as rename itself would.
  return ::renameat(AT_FDCWD, from, AT_FDCWD, to);
}

namespace trainradio {
namespace {

namespace fs = std::filesystem;

class ContainerTest : public ::testing::Test, public testing::PageFixtureBase {
 protected:
  ContainerTest() : dialog(state) {
    dialog.Create(nullptr);
    dialog.Show(true);
    AttachReceivers(session, host, dialog);
    char pattern[] = "/tmp/terminal_dialog_test_XXXXXX";
    // mkdtemp fills in the XXXXXX in place, which is why the pattern is a writable char array.
    dir = mkdtemp(pattern);
  }
  ~ContainerTest() override {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing if the folder is already gone.
    fs::remove_all(dir, ec);
  }
  BasicInfoPage& basic() { return dialog.basicPage(); }
  std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  TerminalSettingsDialog dialog;
  fs::path dir;
};

TEST_F(ContainerTest, TwoTabsWithTheBasicPageShown) {
  EXPECT_EQ(dialog.ItemCount(kIdPageTab), 2);
  EXPECT_EQ(dialog.ItemText(kIdPageTab, 0), "基本信息");
  EXPECT_EQ(dialog.ItemText(kIdPageTab, 1), "用户信息");
  EXPECT_EQ(dialog.CurSel(kIdPageTab), 0);
  EXPECT_TRUE(basic().IsVisible());
  EXPECT_FALSE(dialog.userPage().IsVisible());
  EXPECT_EQ(basic().parent(), &dialog);
  EXPECT_EQ(dialog.userPage().parent(), &dialog);
  const ui::BaseUnits units = host.DialogBaseUnits();
  const ui::Rect tab = dialog.control(kIdPageTab).tpl.rect;
  for (ui::Window* page : {static_cast<ui::Window*>(&basic()), static_cast<ui::Window*>(&dialog.userPage())}) {
    const ui::Rect r = page->WindowRect();
    // Each page sits 4 pixels right of and 28 pixels below the tab control's origin, after
    // converting the tab rectangle from dialog units to pixels.
    EXPECT_EQ(r.x, units.ToPixelsX(tab.x) + 4);
    EXPECT_EQ(r.y, units.ToPixelsY(tab.y) + 28);
    // The page fits the tab control and the tab control the container.
    EXPECT_LE(r.right(), units.ToPixelsX(tab.right()));
    EXPECT_LE(r.bottom(), units.ToPixelsY(tab.bottom()));
  }
  EXPECT_LE(tab.right(), dialog.dialogTemplate().width);
  EXPECT_LE(tab.bottom(), dialog.dialogTemplate().height);
}

// Ctrl+R, Ctrl+W, Ctrl+O and Ctrl+S act on what is shown: the read and write
// of the page on the front tab, the container's file buttons.
TEST_F(ContainerTest, KeysPressTheButtonsOfThePageShown) {
  struct Case {
    const char* name;
    int tab;
    const char* keys;
    // firstRequest is byte 3 of the first write, printed in lowercase hex; a read starts with 0x99
    // on either page.
    const char* firstRequest;  // in hex; nullptr when nothing goes out
  };
  const Case cases[] = {
      {"read on the basic page", 0, "Ctrl+R", "99"},
      {"read on the user page", 1, "Ctrl+R", "99"},
      {"write on the basic page", 0, "Ctrl+W", "22"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    link.writes.clear();
    ASSERT_TRUE(dialog.SelectItem(kIdPageTab, c.tab));
    ui::Window& shown = c.tab == 0 ? static_cast<ui::Window&>(basic()) : dialog.userPage();
    ui::Window& hidden = c.tab == 0 ? static_cast<ui::Window&>(dialog.userPage()) : basic();
    // A hidden page refuses the shortcut, so only the page on the front tab acts.
    EXPECT_FALSE(hidden.PressShortcut(c.keys)) << "a hidden page takes no keys";
    ASSERT_TRUE(shown.PressShortcut(c.keys));
    // SettleLine lets the request reach link.writes before it is checked.
    SettleLine();
    ASSERT_FALSE(link.writes.empty());
    char code[4];
    std::snprintf(code, sizeof code, "%02x", link.writes[0][3]);
    EXPECT_EQ(std::string(code), c.firstRequest);
    // Waiting out the response timeout ends the chain before the next case starts, and the boxes
    // the timeout shows are cleared.
    host.Advance(kResponseTimeoutMs);
    host.ClearMessageBoxes();
  }
  host.AnswerFileDialog(std::nullopt);
  ASSERT_TRUE(dialog.PressShortcut("Ctrl+S"));
  host.AnswerFileDialog(std::nullopt);
  ASSERT_TRUE(dialog.PressShortcut("Ctrl+O"));
  // Ctrl+S opens the first dialog and Ctrl+O the second, and each is cancelled.
  ASSERT_EQ(host.fileDialogs().size(), 2u);
  EXPECT_TRUE(host.fileDialogs()[0].request.save);
  EXPECT_FALSE(host.fileDialogs()[1].request.save);
}

TEST_F(ContainerTest, ClickingATabSwapsThePagesButNotTheActivePage) {
  ASSERT_TRUE(dialog.SelectItem(kIdPageTab, 1));
  EXPECT_FALSE(basic().IsVisible());
  EXPECT_TRUE(dialog.userPage().IsVisible());
  // Showing the user tab leaves ActiveTerminalPage at kBasic, because choosing a tab does not
  // change it.
  EXPECT_EQ(state.ActiveTerminalPage, TerminalPage::kBasic);
  dialog.SelectItem(kIdPageTab, 0);
  EXPECT_TRUE(basic().IsVisible());
  EXPECT_FALSE(dialog.userPage().IsVisible());
}

TEST_F(ContainerTest, ARefusedFieldStopsTheSaveBeforeTheFileIsTouched) {
  const fs::path file = dir / "Train.ini";
  std::ofstream(file, std::ios::binary) << "[TelSet]\r\nPTT Hold=30\r\n";
  // An empty PTT field is refused with a box, and the save stops before the file is opened for
  // writing.
  basic().Type(kIdPttLimit, "");
  host.AnswerFileDialog(file.string());
  dialog.Click(kIdSaveFileButton);
  EXPECT_EQ(host.MessageBoxTexts(), (std::vector<std::string>{"请输入一个整数。"}));
  EXPECT_EQ(ReadAll(file), "[TelSet]\r\nPTT Hold=30\r\n");
}

TEST_F(ContainerTest, BadCheckIsLoggedAndNotDecoded) {
  Bytes frame = testing::FakeLink::Response(0x7B, {0x00, 0x00, 0x00});
  // Flipping a bit of the last byte breaks the check, so the frame is logged with the check
  // message and never reaches the page.
  frame.back() ^= 0x01;
  DeliverRaw(frame);
  EXPECT_EQ(basic().GetPos(kIdManualPower), 0);
  ASSERT_EQ(log.size(), 1u);
  const std::string suffix = "\r\n数据校验不正确!";
  EXPECT_EQ(log[0].text.substr(log[0].text.size() - suffix.size()), suffix);
}

TEST_F(ContainerTest, ReadChainThroughTheContainerTakesOnlyItsOwnAnswers) {
  // 0x7B moves the basic page's trackbar, but only as the answer it awaits.
  const Bytes manualPower = testing::FakeLink::Response(0x7B, {0x00, 0x00, 0x00});
  DeliverRaw(manualPower);
  // 0x7B is not awaited yet, so the trackbar stays at 0 and the frame is marked unexpected.
  EXPECT_EQ(basic().GetPos(kIdManualPower), 0);
  EXPECT_EQ(log.back().text, kUnexpectedMark);

  basic().Click(kIdReadButton);
  Respond(0x9A, {0, 0, 0, 0, 0, 0, 'X', 0});
  Respond(0x23, testing::CommonBlock(60, 0, 0x4F, 0x22, 0x44, 0xCC, 0x03, 0x00, 0x22));
  Bytes frequencies(98, 0x00);
  frequencies[1] = 2;
  Respond(0x17, frequencies);
  // The four requests so far each got their answer; the next one goes out after the 0x1F answer.
  EXPECT_EQ(WrittenCodes(), (std::vector<std::uint8_t>{0x99, 0x22, 0x16, 0x1E}));
  EXPECT_EQ(basic().GetText(kIdChannelGroup), "2");  // the radio's group
  // Only the first 50 bytes of the zeroed frequency block are sent for 0x1F.
  Respond(0x1F, Bytes(frequencies.begin(), frequencies.begin() + 50));
  state.ActiveTerminalPage = TerminalPage::kUser;
  // After the 0x1F answer, basic awaits 0x7B. Making the user page active and showing its tab must
  // not divert the answer away from basic.
  dialog.SelectItem(kIdPageTab, 1);  // neither the active page nor the tab shown matters
  DeliverRaw(manualPower);
  // The same frame that was refused before is now taken, and it moves the trackbar.
  EXPECT_EQ(basic().GetPos(kIdManualPower), 255);
  EXPECT_TRUE(Logged("\r\n人工功率读取成功!"));
}

TEST_F(ContainerTest, FileButtonsAskForAFileAndCancelDoesNothing) {
  // Two cancels are queued, one for each button.
  host.AnswerFileDialog(std::nullopt);
  host.AnswerFileDialog(std::nullopt);
  dialog.Click(kIdOpenFileButton);
  dialog.Click(kIdSaveFileButton);
  host.Pump();
  ASSERT_EQ(host.fileDialogs().size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const ui::FileDialogRequest& r = host.fileDialogs()[static_cast<std::size_t>(i)].request;
    EXPECT_EQ(r.save, i == 1);
    EXPECT_EQ(r.filter, "配置文件(*.ini)|*.ini||");
    EXPECT_EQ(r.defaultExtension, "ini");
    EXPECT_EQ(r.proposedName, "Train");
    // Only the save dialog asks before overwriting an existing file.
    EXPECT_EQ(r.overwritePrompt, i == 1);
  }
  EXPECT_TRUE(host.messageBoxes().empty());
}

TEST_F(ContainerTest, SaveCreatesTheFileAndConfirmsOnce) {
  // The answer has no extension; the saved file appears as Train.ini.
  host.AnswerFileDialog((dir / "Train").string());  // the extension is added
  dialog.Click(kIdSaveFileButton);
  host.Pump();
  const std::string text = ReadAll(dir / "Train.ini");
  ASSERT_EQ(text.rfind("[TelSet]\r\nChannelGroup=1\r\n", 0), 0u) << text;
  // The first and last '[' are at the same index, so the file has exactly one section.
  EXPECT_EQ(text.find('['), text.rfind('['));  // one section
  // The basic keys come first, in their order.
  std::size_t at = 0;
  // Each key is searched for after the previous match, so the test also checks that the basic keys
  // appear in the order BasicInfoKeyNames gives.
  for (const std::string& key : BasicInfoKeyNames()) {
    const std::size_t found = text.find("\r\n" + key + "=", at);
    ASSERT_NE(found, std::string::npos) << key;
    at = found + 1;
  }
  EXPECT_EQ(host.MessageBoxTexts(), (std::vector<std::string>{"文件保存成功!"}));
  EXPECT_EQ(host.messageBoxes()[0].caption, "提示");
}

TEST_F(ContainerTest, OpenOfAFileWithoutTheSectionConfirms) {
  const fs::path file = dir / "other.ini";
  std::ofstream(file) << "[Else]\r\nA=1\r\n";
  host.AnswerFileDialog(file.string());
  dialog.Click(kIdOpenFileButton);
  host.Pump();
  // Opening a file without the [TelSet] section still succeeds, and the group field then shows 0.
  EXPECT_EQ(basic().GetText(kIdChannelGroup), "0");
  EXPECT_EQ(host.MessageBoxTexts(), (std::vector<std::string>{"文件打开成功!"}));
}

TEST_F(ContainerTest, FailuresAreReportedInsteadOfTheConfirmation) {
  struct Case {
    int button;
    fs::path path;
    std::string prefix;
  };
  // The save targets a folder that does not exist and the open a missing file. Each must give one
  // box that starts with its failure prefix and names the path.
  for (const auto& c : {Case{kIdSaveFileButton, dir / "gone" / "x.ini", "文件保存失败!"},
                        Case{kIdOpenFileButton, dir / "missing.ini", "文件打开失败!"}}) {
    SCOPED_TRACE(c.prefix);
    host.ClearMessageBoxes();
    host.AnswerFileDialog(c.path.string());
    dialog.Click(c.button);
    host.Pump();
    ASSERT_EQ(host.messageBoxes().size(), 1u);
    EXPECT_EQ(host.messageBoxes()[0].text.rfind(c.prefix, 0), 0u);
    EXPECT_NE(host.messageBoxes()[0].text.find(c.path.string()), std::string::npos);
  }
}

TEST_F(ContainerTest, ASaveThatFailsAtItsReplaceLeavesTheOldFileWhole) {
  const fs::path file = dir / "Train.ini";
  host.AnswerFileDialog(file.string());
  dialog.Click(kIdSaveFileButton);
  // The first save creates the file whose contents must survive the failed second save.
  const std::string old = ReadAll(file);

  basic().Type(kIdPttLimit, "45");
  dialog.userPage().Type(kIdOwnerNameEdit, "王五");
  host.ClearMessageBoxes();
  // The failure is keyed on the exact string rename receives as its target, so the save must
  // replace the file under this path.
  failRenameTo = file.string();
  host.AnswerFileDialog(file.string());
  dialog.Click(kIdSaveFileButton);
  failRenameTo.clear();
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  EXPECT_EQ(host.messageBoxes()[0].text.rfind("文件保存失败!\n", 0), 0u) << host.messageBoxes()[0].text;
  EXPECT_EQ(ReadAll(file), old);
  // The directory holds only Train.ini, so the file written before the failed replace was removed.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // nothing left behind

  host.AnswerFileDialog(file.string());
  dialog.Click(kIdSaveFileButton);
  // The saved file is GBK, so it is converted before searching for the Chinese name.
  const std::string now = GbkToUtf8(ReadAll(file));
  EXPECT_NE(now.find("PTT Hold=45\r\n"), std::string::npos);
  EXPECT_NE(now.find("UserName=王五\r\n"), std::string::npos);
}

TEST_F(ContainerTest, EnterAndEscapeKeepTheContainerShown) {
  dialog.PressEnter();
  dialog.PressEscape();
  // Neither key closes or hides the container.
  EXPECT_TRUE(dialog.IsVisible());
}

}  // namespace
}  // namespace trainradio

namespace trainradio {
namespace {

TEST_F(ContainerTest, OpenBackupAsksInTheBackupFolderAndRefusesWhatIsNoTerminalBackup) {
  // The backup dialog must open in this folder.
  state.backupDirectory = dir.string();
  const struct {
    const char* name;
    std::string content;
    const char* problem;
  } cases[] = {
      {"a parameter file", "[TelSet]\r\nSendFrequency01=4505250\r\n", "不是终端参数备份"},
      {"a production-test backup", "[TrainradioBackup]\r\nKind=protest\r\nFrameCount=1\r\n", "不是终端参数备份"},
      {"no frames", "[TrainradioBackup]\r\nKind=terminal\r\nFrameCount=0\r\n", "备份中没有电台数据"},
      {"a damaged frame", "[TrainradioBackup]\r\nKind=terminal\r\nFrameCount=1\r\nFrame001=96 03 23 00\r\n",
       "Frame001 已损坏"},
  };
  // The row-0 send frequency is captured before any case, and every refused backup must leave it
  // unchanged.
  const std::string shown = basic().GetText(kChannelRowIds[0].send);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir / "backup.ini";
    std::ofstream(path, std::ios::binary) << c.content;
    host.ClearMessageBoxes();
    host.AnswerFileDialog(path.string());
    ui::Message message;
    message.id = kWmOpenBackup;
    // The open-backup action is posted as a message and runs on Pump, just as another window would
    // trigger it.
    host.Post(dialog.handle(), std::move(message));
    host.Pump();
    ASSERT_FALSE(host.fileDialogs().empty());
    EXPECT_EQ(host.fileDialogs().back().request.initialFolder, dir.string());
    // This page's backups first; the other kind's would only be refused.
    EXPECT_EQ(host.fileDialogs().back().request.filter,
              "本页的备份(terminal-*.ini)|terminal-*.ini|所有备份文件(*.ini)|*.ini||");
    ASSERT_EQ(host.messageBoxes().size(), 1u);
    EXPECT_NE(host.messageBoxes()[0].text.find(c.problem), std::string::npos) << host.messageBoxes()[0].text;
    EXPECT_EQ(basic().GetText(kChannelRowIds[0].send), shown);
  }
}

TEST_F(ContainerTest, TellsWhetherItHoldsEditsNeitherSavedNorWritten) {
  ui::Message asked;
  asked.id = kWmHasUnsavedEdits;
  // The message returns 0 with no edits, 1 after typing a frequency, and 0 again once the save has
  // written the edits.
  EXPECT_EQ(dialog.DispatchMessage(asked), 0);
  ASSERT_TRUE(basic().Type(kChannelRowIds[0].send, "4505250"));
  EXPECT_EQ(dialog.DispatchMessage(asked), 1);
  host.AnswerFileDialog((dir / "kept.ini").string());
  ASSERT_TRUE(dialog.Click(kIdSaveFileButton));
  EXPECT_EQ(dialog.DispatchMessage(asked), 0);
}

TEST_F(ContainerTest, OpenBackupNamesThePartsItShowsAndRefusesFramesItCannotTrust) {
  state.backupDirectory = (dir / "backups").string();
  basic_info::ChannelFrequencies f;
  f.group = 2;
  f.transmit.fill(basic_info::kUnprogrammed);
  f.receive.fill(basic_info::kUnprogrammed);
  f.transmit[0] = FrequencyCode("4505250");
  basic_info::ChannelFunctions functions;
  functions.group = 2;
  TerminalImage image;
  image.Take(ShortFrame::Build(basic_info::kFrequenciesResponse, *basic_info::WriteFrequenciesPayload(f)));
  image.Take(ShortFrame::Build(basic_info::kFunctionsResponse, basic_info::WriteFunctionsPayload(functions)));
  // SaveTerminalBackup writes the two parts into state.backupDirectory, and saved.path is used as
  // the start for every case.
  const backup::Saved saved = SaveTerminalBackup(state, image);
  ASSERT_TRUE(saved.result.ok()) << saved.result.message;

  const struct {
    const char* name;
    std::function<void(testing::BackupText&)> damage;
    const char* says;
    bool opens;
  } cases[] = {
      {"checked", [](testing::BackupText&) {}, "其中有：信道组2频率、信道组2功能", true},
      {"written before check values", [](testing::BackupText& b) { b.MakeOld(); }, backup::kUncheckedText, true},
      {"a line repeated", [](testing::BackupText& b) { b.Repeat("Frame001", b.Value("Frame002")); },
       "又写了一次 Frame001", false},
      {"a frame dropped", [](testing::BackupText& b) { b.DropFrame(1); }, "Check 校验值与备份的帧不符", false},
  };
  std::string captionFile;
  state.ShowPageFile = [&captionFile](ui::WindowHandle, const std::string& file) { captionFile = file; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    captionFile.clear();
    // Row 0 is set to a different value before each case, so only a backup that opens puts 4505250
    // back.
    basic().SetText(kChannelRowIds[0].send, "4400000");
    testing::BackupText text = testing::BackupText::Read(saved.path);
    c.damage(text);
    const std::string path = (dir / "case.ini").string();
    text.Write(path);
    host.ClearMessageBoxes();
    EXPECT_EQ(dialog.OpenBackup(path), c.opens);
    ASSERT_EQ(host.messageBoxes().size(), 1u);
    const std::string& shown = host.messageBoxes()[0].text;
    EXPECT_NE(shown.find(path), std::string::npos) << shown;
    EXPECT_NE(shown.find(c.says), std::string::npos) << shown;
    EXPECT_EQ(basic().GetText(kChannelRowIds[0].send), c.opens ? "4505250" : "4400000");
    // The caption names the backup the page now holds.
    EXPECT_EQ(captionFile, c.opens ? path : "");
  }
}

TEST_F(ContainerTest, AnswersShowOnThePagesThatShowThem) {
  // Frequencies of group 2 and the dispatch parameters of channel 9, built as the radio answers.
  basic_info::ChannelFrequencies f;
  f.group = 2;
  f.transmit.fill(basic_info::kUnprogrammed);
  f.receive.fill(basic_info::kUnprogrammed);
  f.transmit[0] = FrequencyCode("4505250");
  const std::optional<Bytes> frequencies = basic_info::WriteFrequenciesPayload(f);
  ASSERT_TRUE(frequencies);
  user_info::DispatchParameters d;
  d.dispatchNumber = 7;
  d.staffNumber = 9;
  d.channel = 9;
  const std::optional<Bytes> dispatch = user_info::WriteDispatchPayload(d);
  ASSERT_TRUE(dispatch);
  // Each answer goes to the page that shows its code: the frequencies to the basic page and the
  // dispatch answer to the user page.
  dialog.ShowAnswers({ShortFrame::Build(basic_info::kFrequenciesResponse, *frequencies),
                      ShortFrame::Build(user_info::kDispatchResponse, *dispatch)});
  EXPECT_EQ(basic().GetText(kIdChannelGroup), "2");
  EXPECT_EQ(basic().GetText(kChannelRowIds[0].send), "4505250");
  // Unprogrammed rows show as empty fields.
  EXPECT_EQ(basic().GetText(kChannelRowIds[1].send), "");
  EXPECT_EQ(dialog.userPage().GetText(kIdChannelEdit), "9");
  EXPECT_EQ(dialog.userPage().GetText(kIdDispatchNumberEdit), "7");
}

}  // namespace
}  // namespace trainradio
