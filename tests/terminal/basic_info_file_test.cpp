/*
 * Tests the INI file behind the basic-info page: key names and order, the exact file saved right
 * after start, save-then-load, how loaded values land on the controls, and failed opens and saves.
 * The file is also read back by Python's configparser, and a GBK, CRLF file laid out the Windows
 * profile way is opened. Each test drives the page through its controls, then saves or opens
 * Train.ini in the fixture's folder. It then checks the file's bytes, the controls, the link's
 * writes and the message boxes the host recorded. Comparisons use CRLF line ends throughout.
 */
#include "terminal/basic_info_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "exchange/page_files.h"
#include "core/gbk.h"
#include "terminal/basic_info_layout.h"
#include "terminal/user_info_file.h"
#include "terminal/terminal_test_support.h"

namespace trainradio {
namespace {

namespace fs = std::filesystem;

// Lists the expected lines for a save straight after start. There are 13 setting keys, then 16
// send/receive pairs, then 16 digital keys, 61 keys in all under [TelSet]. Frequencies start at 0
// and digital boxes start checked.
std::vector<std::string> StartFileLines() {
  std::vector<std::string> lines{"[TelSet]",      "ChannelGroup=1", "VoiceStatus=0", "SendPower=0",
                                 "PTT Hold=60",   "Sleep Wait=0",   "Power On=1",    "PTT Off=1",
                                 "ChannelSwitch=1", "Checkout=0",   "Speed=6",       "Data Bit=3",
                                 "Stop Bit=0",    "Air Speed=1"};
  char key[32];
  for (int r = 1; r <= 16; ++r) {
    // %02d gives two-digit row numbers, so keys run SendFrequency01 to SendFrequency16. The
    // longest line, ReceiveFrequency16=0, has 20 characters, which fits the 32-byte buffer.
    std::snprintf(key, sizeof key, "SendFrequency%02d=0", r);
    lines.push_back(key);
    std::snprintf(key, sizeof key, "ReceiveFrequency%02d=0", r);
    lines.push_back(key);
  }
  for (int r = 1; r <= 16; ++r) {
    std::snprintf(key, sizeof key, "Digital%02d=1", r);
    lines.push_back(key);
  }
  return lines;
}

// Splits only on CRLF. A final CRLF leaves no empty last line, while a bare LF stays inside a
// line, so a file saved with LF ends fails the comparisons.
std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at));
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

class BasicFileTest : public ::testing::Test, public testing::ContainerFixture {
 protected:
  BasicFileTest() : page(basic()), file(dir / "Train.ini") {}

  void Save() { ContainerFixture::Save(file); }
  void Load() { Open(file); }
  void LoadText(const std::string& text) {
    WriteBytes(file, text);
    Load();
  }

  // Every control the file keeps, as the user sees it.
  std::vector<std::string> Snapshot() {
    // The fixed order lets two snapshots compare as vectors. Lists are recorded by current
    // selection index, and each row as send/receive/digital.
    std::vector<std::string> s;
    for (int id : {kIdChannelGroup, kIdPttLimit, kIdSleepDelay}) s.push_back(page.GetText(id));
    for (int id : {kIdVoiceOn, kIdVoiceOff, kIdPowerLow, kIdPowerHigh, kIdPowerManual, kIdToneOnPowerOn,
                   kIdToneOnPttRelease, kIdToneOnChannelSwitch}) {
      s.push_back(std::to_string(page.IsChecked(id)));
    }
    for (const auto& t : basic_info::kCodeTables) s.push_back(std::to_string(page.CurSel(t.controlId)));
    for (const auto& row : kChannelRowIds) {
      s.push_back(page.GetText(row.send) + "/" + page.GetText(row.receive) + "/" +
                  std::to_string(page.IsChecked(row.digital)));
    }
    return s;
  }

  BasicInfoPage& page;
  fs::path file;
};

TEST_F(BasicFileTest, KeysInTheirOrder) {
  // 13 setting keys come first, then pairs from index 13. So ReceiveFrequency16 sits at 13 + 31 =
  // 44, Digital01 at 45 and Digital16 at 60.
  const std::vector<std::string> names = BasicInfoKeyNames();
  ASSERT_EQ(names.size(), 61u);
  EXPECT_EQ(names[0], "ChannelGroup");
  EXPECT_EQ(names[12], "Air Speed");
  EXPECT_EQ(names[13], "SendFrequency01");
  EXPECT_EQ(names[14], "ReceiveFrequency01");
  EXPECT_EQ(names[44], "ReceiveFrequency16");
  EXPECT_EQ(names[45], "Digital01");
  EXPECT_EQ(names[60], "Digital16");
}

TEST_F(BasicFileTest, SaveRightAfterStartWritesTheStartValuesThenTheUserKeys) {
  Save();
  std::vector<std::string> expected = StartFileLines();
  // The user page's keys follow in the same file with their start values. The save ends with one
  // confirmation box.
  for (const char* line : {"UserCode=257", "UserName=", "UserInfo=", "JQ=1", "DH=1", "PH=1", "Type=0"}) {
    expected.push_back(line);
  }
  EXPECT_EQ(SplitCrLf(ReadBytes(file)), expected);
  EXPECT_EQ(host.MessageBoxTexts(), (std::vector<std::string>{"文件保存成功!"}));
}

TEST_F(BasicFileTest, SaveThenLoadRestoresThePage) {
  page.Type(kIdChannelGroup, "5");
  page.Type(kIdPttLimit, "60");
  page.Type(kIdSleepDelay, "30");
  page.Click(kIdVoiceOff);
  page.Click(kIdPowerManual);
  page.Click(kIdToneOnPttRelease);
  page.SelectItem(kIdStopBits, 1);
  page.SelectItem(kIdParity, 2);
  page.SelectItem(kIdSerialRate, 9);
  page.SetCurSel(kIdAirSpeed, 3);
  page.Type(kChannelRowIds[2].send, "4505250");
  page.Type(kChannelRowIds[15].receive, "4400000");
  page.Click(kChannelRowIds[6].digital);
  const std::vector<std::string> saved = Snapshot();
  Save();
  const std::string text = ReadBytes(file);
  // The file stores list indexes and button positions. Stop Bit=1 comes from item 1, VoiceStatus=1
  // from the off button, SendPower=2 from manual, and Digital07=0 from clicking row 7's box, which
  // started checked.
  for (const char* line : {"Sleep Wait=30\r\n", "PTT Hold=60\r\n", "Stop Bit=1\r\n", "VoiceStatus=1\r\n",
                           "SendPower=2\r\n", "SendFrequency03=4505250\r\n", "Digital07=0\r\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }

  page.Click(kIdReadButton);  // resets most of the page
  // These edits differ from the saved values, so the snapshot can only match if Load puts them
  // back.
  page.Type(kIdChannelGroup, "2");
  page.SelectItem(kIdParity, 0);
  Load();
  EXPECT_EQ(Snapshot(), saved);
  // Row labels follow the loaded group, with the first label at (group - 1) * 16 + 1: group 5
  // gives 65.
  EXPECT_EQ(page.GetText(kChannelRowIds[0].label), "65");
}

TEST_F(BasicFileTest, LoadRules) {
  struct Case {
    std::string name;
    std::string keys;  // lines after [TelSet]
    std::vector<std::pair<int, std::string>> texts;
    std::vector<std::pair<int, bool>> checks;
    std::vector<std::pair<int, int>> selections;
  };
  // Each case loads a fresh [TelSet]. An index past the list's items leaves no selection (-1),
  // while 2 is kept. Any non-zero number checks a box. Only leading digits count, so 45abc is 45
  // and -3 is 0. Frequencies stay as typed. Out-of-range choices check no button. Missing keys
  // give 0, empty text, unchecked boxes or item 0, except for the voice-on and low-power buttons.
  const std::vector<Case> cases{
      {"list index outside the items", "Speed=12\r\nCheckout=2\r\n", {}, {}, {{kIdSerialRate, -1}, {kIdParity, 2}}},
      {"any non-zero number checks", "Digital05=2\r\nDigital06=0\r\nPower On=7\r\n", {},
       {{kChannelRowIds[4].digital, true}, {kChannelRowIds[5].digital, false}, {kIdToneOnPowerOn, true}}, {}},
      {"leading digits only", "PTT Hold=45abc\r\nSleep Wait=-3\r\nChannelGroup= 4 \r\n",
       {{kIdPttLimit, "45"}, {kIdSleepDelay, "0"}, {kIdChannelGroup, "4"}}, {}, {}},
      {"frequency texts unchanged", "SendFrequency03=4505300\r\nReceiveFrequency16=4505250\r\n",
       {{kChannelRowIds[2].send, "4505300"}, {kChannelRowIds[15].receive, "4505250"}}, {}, {}},
      {"choices outside the buttons", "VoiceStatus=5\r\nSendPower=7\r\n", {},
       {{kIdVoiceOn, false}, {kIdVoiceOff, false}, {kIdPowerLow, false}, {kIdPowerHigh, false},
        {kIdPowerManual, false}},
       {}},
      {"missing keys give their defaults", "Other=1\r\n",
       {{kIdChannelGroup, "0"}, {kIdPttLimit, "0"}, {kIdSleepDelay, "0"}, {kChannelRowIds[0].send, ""}},
       {{kIdVoiceOn, true}, {kIdPowerLow, true}, {kIdToneOnPttRelease, false}, {kChannelRowIds[0].digital, false}},
       {{kIdSerialRate, 0}, {kIdDataBits, 0}, {kIdAirSpeed, 0}, {kIdStopBits, 0}}},
  };
  // LoadText rewrites the file on every pass. Message boxes pile up across passes, so only the
  // last one is checked.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoadText("[TelSet]\r\n" + c.keys);
    for (const auto& [id, text] : c.texts) EXPECT_EQ(page.GetText(id), text) << id;
    for (const auto& [id, checked] : c.checks) EXPECT_EQ(page.IsChecked(id), checked) << id;
    for (const auto& [id, sel] : c.selections) EXPECT_EQ(page.CurSel(id), sel) << id;
    EXPECT_EQ(host.MessageBoxTexts().back(), "文件打开成功!");
  }
}

// A file without [TelSet] loads as if every key were missing and still reports success.
TEST_F(BasicFileTest, FileWithoutTheSectionLoadsDefaultsSilently) {
  LoadText("[Other]\r\nChannelGroup=3\r\n");
  EXPECT_EQ(page.GetText(kIdChannelGroup), "0");
  EXPECT_EQ(page.GetText(kIdPttLimit), "0");
  EXPECT_EQ(page.CurSel(kIdSerialRate), 0);
  EXPECT_EQ(host.MessageBoxTexts(), (std::vector<std::string>{"文件打开成功!"}));
}

TEST_F(BasicFileTest, MissingChannelGroupKeepsTheRowLabels) {
  page.Type(kIdChannelGroup, "3");
  // The group field falls to 0, but the labels stay at group 3's 33. Only a loaded ChannelGroup
  // key moves them.
  LoadText("[TelSet]\r\nPTT Hold=5\r\n");
  EXPECT_EQ(page.GetText(kIdChannelGroup), "0");
  EXPECT_EQ(page.GetText(kChannelRowIds[0].label), "33");
}

// Loading does not validate the texts. The write button does: it shows one box naming both faulty
// rows and writes nothing to the link.
TEST_F(BasicFileTest, LoadedTextsMeetTheChecksOfTheWriteButton) {
  LoadText("[TelSet]\r\nChannelGroup=1\r\nPTT Hold=60\r\nSendFrequency03=4505300\r\n"
           "ReceiveFrequency16=12345678\r\n");
  EXPECT_EQ(page.GetText(kChannelRowIds[15].receive), "12345678");
  EXPECT_EQ(page.GetText(kChannelRowIds[2].send), "4505300");
  // Clearing makes the size check count only the write button's box.
  host.ClearMessageBoxes();
  page.Click(kIdWriteButton);
  EXPECT_TRUE(link.writes.empty());
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  const std::string& text = host.messageBoxes()[0].text;
  EXPECT_NE(text.find("信道3 发射频率：4505300 不在12.5kHz频点上"), std::string::npos) << text;
  EXPECT_NE(text.find("信道16 接收频率：“12345678” 不是频率"), std::string::npos) << text;
}

TEST_F(BasicFileTest, UnselectedListSendsZeroAndKeepsItsKey) {
  LoadText("[TelSet]\r\nChannelGroup=1\r\nSpeed=12\r\n");
  page.Click(kIdWriteButton);
  // The common read is answered with a 0x23 block, after which the last frame written must be
  // 0x20. An unselected list goes out as 0x00, yet a save keeps Speed=12 rather than -1.
  Respond(0x23, testing::CommonBlock(0, 0, 0, 0, 0, 0, 0, 0, 0));
  ASSERT_EQ(WrittenCodes().back(), 0x20);
  EXPECT_EQ(link.LastWrite()[basic_info::kOffsetSerialRate], 0x00);
  Save();
  EXPECT_NE(ReadBytes(file).find("Speed=12\r\n"), std::string::npos);
}

TEST_F(BasicFileTest, ChoicesOutsideTheButtonsSaveAsOffAndNoPower) {
  LoadText("[TelSet]\r\nVoiceStatus=5\r\nSendPower=7\r\n");
  Save();
  const std::string text = ReadBytes(file);
  // VoiceStatus=5 checked no button and saves as 1. SendPower=7 survives only because, with no
  // power button checked, the key is left as it was in the file.
  EXPECT_NE(text.find("VoiceStatus=1\r\n"), std::string::npos);
  EXPECT_NE(text.find("SendPower=7\r\n"), std::string::npos);  // not written
}

TEST_F(BasicFileTest, UnreadableFileIsReportedAndChangesNothing) {
  // Both a missing file and a folder must fail to open. rfind with position 0 tests for the
  // failure text as a prefix, and the path must appear in the message.
  page.Type(kIdPttLimit, "77");
  const std::vector<std::string> before = Snapshot();
  fs::create_directory(dir / "folder.ini");
  for (const fs::path& path : {dir / "missing.ini", dir / "folder.ini"}) {
    SCOPED_TRACE(path.string());
    host.ClearMessageBoxes();
    Open(path);  // the typed value is asked about first
    ASSERT_EQ(host.messageBoxes().size(), 2u);
    EXPECT_EQ(host.messageBoxes()[0].text, kReplaceEditsQuestion);
    const std::string& text = host.messageBoxes()[1].text;
    EXPECT_EQ(text.rfind("文件打开失败!\n", 0), 0u) << text;
    EXPECT_NE(text.find(path.string()), std::string::npos) << text;
    EXPECT_EQ(Snapshot(), before);
  }
}

TEST_F(BasicFileTest, FailedWriteIsReportedInsteadOfTheConfirmation) {
  fs::create_directory(dir / "folder.ini");
  // Both a path under missing folders and a folder fail to save. The single box replaces the
  // confirmation, and the last check shows that saving created no folders.
  for (const fs::path& path : {dir / "no" / "such" / "folder.ini", dir / "folder.ini"}) {
    SCOPED_TRACE(path.string());
    host.ClearMessageBoxes();
    ContainerFixture::Save(path);
    ASSERT_EQ(host.messageBoxes().size(), 1u);
    const std::string& text = host.messageBoxes()[0].text;
    EXPECT_EQ(text.rfind("文件保存失败!\n", 0), 0u) << text;
    EXPECT_NE(text.find(path.string()), std::string::npos) << text;
    EXPECT_EQ(host.messageBoxes()[0].caption, "提示");
  }
  EXPECT_FALSE(fs::exists(dir / "no"));
}

// Runs python3 on a script; returns its standard output.
std::string RunPython(const fs::path& script, const fs::path& arg) {
  // Returns an empty string when popen fails. Output is read until fread returns 0, and Python's
  // exit status is not checked.
  const std::string command = "python3 '" + script.string() + "' '" + arg.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string out;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// configparser runs with interpolation off and optionxform set to str, so key case is kept. It
// reads the file as GBK and prints the sections, then every TelSet key in file order.
TEST_F(BasicFileTest, OurFileReadsAlikeInPythonsConfigParser) {
  page.Type(kIdSleepDelay, "30");
  page.Type(kChannelRowIds[0].send, "4505250");
  page.Click(kChannelRowIds[3].digital);
  page.SelectItem(kIdDataBits, 0);
  Save();
  const fs::path script = dir / "read.py";
  WriteBytes(script,
           "import configparser, sys\n"
           "p = configparser.ConfigParser(interpolation=None)\n"
           "p.optionxform = str\n"
           "p.read(sys.argv[1], encoding='gbk')\n"
           "print('|'.join(p.sections()))\n"
           "for k, v in p['TelSet'].items():\n"
           "    print(k + '=' + v)\n");
  const std::string out = RunPython(script, file);
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_FALSE(lines.empty()) << "python3 gave no output";
  EXPECT_EQ(lines[0], "TelSet");
  std::vector<std::string> names = BasicInfoKeyNames();
  for (const FileKey& key : UserInfoFileKeys()) names.push_back(key.name);
  ASSERT_EQ(lines.size(), names.size() + 1);
  const IniProfile profile(file.string());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(lines[i + 1], names[i] + "=" + profile.ReadString(kTerminalSection, names[i], "<none>"));
  }
  for (const char* line : {"Sleep Wait=30", "SendFrequency01=4505250", "Digital04=0", "Data Bit=0"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  }
}

TEST_F(BasicFileTest, OpensAFileAsTheWindowsProfileFunctionsWriteIt) {
  // GBK text, CRLF line ends, a comment, another section and keys in another case.
  const std::string gbk = Utf8ToGbk(
      "; 列调电台参数\r\n"
      "[TelSet]\r\n"
      "channelgroup=4\r\n"
      "VoiceStatus=1\r\n"
      "SendPower=1\r\n"
      "PTT Hold=30\r\n"
      "Sleep Wait=12\r\n"
      "Power On=0\r\n"
      "Speed=8\r\n"
      "SendFrequency01=4505250\r\n"
      "ReceiveFrequency01=4400000\r\n"
      "Digital01=0\r\n"
      "UserName=张三\r\n"
      "[其他]\r\n"
      "ChannelGroup=7\r\n");
  ASSERT_NE(gbk.find('\xd5'), std::string::npos);  // really GBK on disk
  // Keys match regardless of case (channelgroup), keys from the other section are ignored, and the
  // user page's name arrives decoded from GBK.
  LoadText(gbk);
  EXPECT_EQ(host.MessageBoxTexts(), (std::vector<std::string>{"文件打开成功!"}));
  EXPECT_EQ(dialog.userPage().GetText(kIdOwnerNameEdit), "张三");
  EXPECT_EQ(page.GetText(kIdChannelGroup), "4");
  // Group 4 gives (4 - 1) * 16 + 1 = 49, and Speed=8 selects the item whose text is 19200.
  EXPECT_EQ(page.GetText(kChannelRowIds[0].label), "49");
  EXPECT_TRUE(page.IsChecked(kIdVoiceOff));
  EXPECT_TRUE(page.IsChecked(kIdPowerHigh));
  EXPECT_EQ(page.GetText(kIdPttLimit), "30");
  EXPECT_EQ(page.GetText(kIdSleepDelay), "12");
  EXPECT_FALSE(page.IsChecked(kIdToneOnPowerOn));
  EXPECT_EQ(page.GetText(kIdSerialRate), "19200");
  EXPECT_EQ(page.GetText(kChannelRowIds[0].send), "4505250");
  EXPECT_EQ(page.GetText(kChannelRowIds[0].receive), "4400000");
  EXPECT_FALSE(page.IsChecked(kChannelRowIds[0].digital));

  // Saving into it keeps the foreign lines and the line ends.
  Save();
  const std::string after = ReadBytes(file);
  // The comment, section line and lowercase key stay byte for byte at the start of the file. No
  // "\n\n" shows that the save added no blank line or bare LF.
  EXPECT_EQ(after.rfind(Utf8ToGbk("; 列调电台参数\r\n[TelSet]\r\nchannelgroup=4\r\n"), 0), 0u);
  EXPECT_NE(after.find(Utf8ToGbk("UserName=张三\r\n")), std::string::npos);
  EXPECT_NE(after.find(Utf8ToGbk("[其他]\r\nChannelGroup=7\r\n")), std::string::npos);
  EXPECT_EQ(after.find("\n\n"), std::string::npos);
}

}  // namespace
}  // namespace trainradio
