/*
 * Exercises the ProTest page's parameter file end to end. Saving writes GBK text with CRLF line
 * ends, and Python's configparser reads it back key for key. Opening that file on a fresh page
 * restores the band edits and parameter sets, so a write-all reproduces the source radio. Partial,
 * malformed or non-regular files are reported without changing the page. ProTestPageTest supplies
 * the headless host, fake link and temp directory, ResponderRadio answers the frames, and
 * ReadParameterFile is also called directly to check its per-line diagnostics.
 */
#include "protest/protest_parameter_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/gbk.h"
#include "exchange/page_files.h"
#include "protest/protest_test_support.h"

namespace trainradio::protest::testing {
namespace {

// What Python's configparser makes of the file, one "key=value" per line
// after a line naming the sections.
std::vector<std::string> ReadWithConfigParser(const std::string& iniPath, const std::string& scriptPath) {
  // The script is rewritten on every call. optionxform = str keeps keys in their written case,
  // which configparser would otherwise lowercase, and interpolation is off so values print
  // verbatim.
  std::ofstream(scriptPath) << "import configparser, sys\n"
                               "c = configparser.ConfigParser(interpolation=None)\n"
                               "c.optionxform = str\n"
                               "with open(sys.argv[1], encoding='gbk') as f:\n"
                               "    c.read_file(f)\n"
                               "print(','.join(c.sections()))\n"
                               "for k, v in c['ProTest'].items():\n"
                               "    print(k + '=' + v)\n";
  // PYTHONIOENCODING makes the printed keys UTF-8 so they compare with this file's literals.
  // Stderr is merged so a traceback shows up among the lines, and both paths are single-quoted to
  // survive spaces.
  const std::string command = "PYTHONIOENCODING=utf-8 python3 '" + scriptPath + "' '" + iniPath + "' 2>&1";
  std::vector<std::string> lines;
  FILE* pipe = popen(command.c_str(), "r");
  // An empty result cannot equal the expected lines, so a failed popen still fails the comparison.
  if (pipe == nullptr) return lines;
  std::string all;
  char buffer[4096];
  while (const std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) all.append(buffer, n);
  const int status = pclose(pipe);
  std::istringstream in(all);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // A nonzero exit prepends a marker but keeps Python's output, so the mismatch shows both the
  // failure and its traceback.
  if (status != 0) lines.insert(lines.begin(), "python failed");
  return lines;
}

// Binary mode keeps the CRLF pairs and GBK bytes exactly as written.
std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ProTestParameterFileTest : public ProTestPageTest {
 protected:
  // The section list comes first, then the eight band keys in file order, then every field of
  // every set, each valued from the slot kParameterFields names. For the defaults that makes 1 + 8
  // + 42 = 51 lines.
  std::vector<std::string> ExpectedLines(const BandTexts& band, const ParameterSets& sets) const {
    std::vector<std::string> lines{"ProTest"};
    for (const std::size_t i : kBandFileOrder) lines.push_back(std::string(kBandKeys[i]) + "=" + band[i]);
    for (std::size_t s = 0; s < kSetCount; ++s) {
      for (std::size_t f = 0; f < kFieldCount; ++f) {
        lines.push_back(ParameterKey(f, s) + "=" + std::to_string(sets[s].slots[kParameterFields[f].slot]));
      }
    }
    return lines;
  }
};

// ParameterKey takes the field index first, then the set index: set 3 spells B2 and set 5 spells
// C2. Band keys go to disk as transmit 01, 02, 03, 06, then receive in the same order.
TEST_F(ProTestParameterFileTest, KeysAreSpelledAndOrderedAsOnDisk) {
  EXPECT_EQ(ParameterKey(0, 0), "功率控制A1");
  EXPECT_EQ(ParameterKey(5, 3), "灵敏度B2");
  EXPECT_EQ(ParameterKey(6, 5), "频率调整C2");
  std::vector<std::string> order;
  for (const std::size_t i : kBandFileOrder) order.push_back(kBandKeys[i]);
  EXPECT_EQ(order, (std::vector<std::string>{"发射频率01", "发射频率02", "发射频率03", "发射频率06", "接收频率01",
                                              "接收频率02", "接收频率03", "接收频率06"}));
}

TEST_F(ProTestParameterFileTest, SavingAtStartWritesDefaultsThatConfigParserReads) {
  ProTestPage& p = Start();
  const std::string path = PathOf("start.ini");
  host.AnswerFileDialog(path);
  ASSERT_TRUE(p.Click(kIdSaveFileButton));
  ASSERT_EQ(host.fileDialogs().size(), 1u);
  const ui::FileDialogRequest& request = host.fileDialogs()[0].request;
  EXPECT_TRUE(request.save);
  EXPECT_TRUE(request.overwritePrompt);
  EXPECT_EQ(request.filter, "配置文件(*.ini)|*.ini||");
  EXPECT_EQ(request.defaultExtension, "ini");
  EXPECT_EQ(request.proposedName, "ProTest");
  EXPECT_TRUE(host.messageBoxes().empty());
  // Saving talks only to the dialog and the disk: no message box, and nothing goes to the radio.
  EXPECT_TRUE(link.writes.empty());

  // Indexed like kBandKeys, not in file order; ExpectedLines reorders through kBandFileOrder.
  const BandTexts defaults{"4000000", "4000000", "4200000", "4200000", "4400000", "4400000", "4200000", "4200000"};
  const std::vector<std::string> lines = ReadWithConfigParser(path, PathOf("read.py"));
  EXPECT_EQ(lines, ExpectedLines(defaults, ParameterSets{}));
  EXPECT_EQ(lines.size(), 51u);
  const std::string bytes = FileBytes(path);
  EXPECT_NE(bytes.find(Utf8ToGbk("发射频率01") + "=4000000\r\n"), std::string::npos);
  // The UTF-8 bytes of the key never occur, so every key went to disk in GBK only.
  EXPECT_EQ(bytes.find("发射"), std::string::npos);  // no UTF-8 on disk
}

TEST_F(ProTestParameterFileTest, ReadAllSaveOpenOnAFreshPageWriteAll) {
  ProTestPage& reader = Start();
  ResponderRadio source(5);
  ASSERT_TRUE(reader.Click(kIdReadAllButton));
  ASSERT_EQ(AnswerAll(source), 14);
  // The chosen name has no extension; the page appends ".ini", which is why the file is read back
  // as path + ".ini".
  const std::string path = PathOf("calibrated");
  host.AnswerFileDialog(path);
  ASSERT_TRUE(reader.Click(kIdSaveFileButton));
  const ParameterSets saved = reader.parameterSets();
  BandTexts band;
  for (std::size_t i = 0; i < kBandCount; ++i) band[i] = reader.GetText(kBandEditIds[i]);
  EXPECT_EQ(ReadWithConfigParser(path + ".ini", PathOf("read.py")), ExpectedLines(band, saved));

  ProTestPage fresh(state);
  fresh.Create(nullptr);
  AttachReceivers(session, host, fresh);
  // Marks the link traffic so far as answered, so the target radio only sees the write-all's
  // requests.
  SkipWrites();
  host.ClearMessageBoxes();
  host.AnswerFileDialog(path + ".ini");
  ASSERT_TRUE(fresh.Click(kIdOpenFileButton));
  EXPECT_FALSE(host.fileDialogs().back().request.save);
  EXPECT_EQ(host.fileDialogs().back().request.proposedName, "ProTest");
  EXPECT_TRUE(host.messageBoxes().empty());
  for (std::size_t i = 0; i < kBandCount; ++i) EXPECT_EQ(fresh.GetText(kBandEditIds[i]), band[i]);
  for (std::size_t s = 0; s < kSetCount; ++s) {
    ParameterSet expected = saved[s];
    expected.slots[kSlotReserved] = 0;  // not in the file
    EXPECT_EQ(fresh.parameterSets()[s], expected) << kSetNames[s];
  }
  EXPECT_EQ(fresh.GetText(kIdPowerControlEdit), "0");  // not in file-mark mode: edits stay

  ResponderRadio target(11);
  ASSERT_TRUE(fresh.Click(kIdWriteAllButton));
  // A write-all takes seven exchanges here, against fourteen for the read-all above.
  EXPECT_EQ(AnswerAll(target), 7);
  EXPECT_EQ(host.MessageBoxTexts(), std::vector<std::string>{"全部数据改写成功!"});
  EXPECT_EQ(target.band, source.band);
  for (const auto& [key, bytes] : source.sets) {
    auto written = bytes;
    // Byte 2 of each written set is expected as zero, consistent with the reserved slot loading as
    // 0.
    written[2] = 0x00;
    EXPECT_EQ(target.sets[key], written);
  }
}

TEST_F(ProTestParameterFileTest, MissingKeysAreNamedAndLoadEmptyOrZero) {
  const std::string path = PathOf("partial.ini");
  // Only two of the 50 keys are present, so 48 are missing; the text is converted to GBK and
  // written raw with CRLF.
  std::ofstream(path, std::ios::binary) << Utf8ToGbk("[ProTest]\r\n发射频率06=4505250\r\n功率控制C2=9\r\n");
  ProTestPage& p = Start();
  p.Type(kIdLowTransmitEdit, "4100000");
  host.AnswerFileDialog(path);
  ASSERT_TRUE(p.Click(kIdOpenFileButton));
  ASSERT_EQ(host.messageBoxes().size(), 2u);  // the typed frequency is asked about first
  EXPECT_EQ(host.messageBoxes()[0].text, kReplaceEditsQuestion);
  const std::string& notice = host.messageBoxes()[1].text;
  // The notice counts the missing keys and lists them in file order; keys the file did have are
  // not named.
  EXPECT_NE(notice.find("缺少 48 个键，已按 0 载入（频率为空）：发射频率01、发射频率02、"), std::string::npos) << notice;
  EXPECT_NE(notice.find("接收频率06"), std::string::npos);
  EXPECT_EQ(notice.find("发射频率06"), std::string::npos);
  EXPECT_EQ(notice.find("功率控制C2"), std::string::npos);
  EXPECT_EQ(p.GetText(kIdDefaultTransmitEdit), "4505250");
  EXPECT_EQ(p.GetText(kIdDefaultReceiveEdit), "");
  // A missing frequency empties its edit, replacing the typed 4100000.
  EXPECT_EQ(p.GetText(kIdLowTransmitEdit), "");
  EXPECT_EQ(p.parameterSets()[5].slots[kSlotPowerControl], 9);
  // Set 0 has no keys in the file, so it equals a default-constructed set.
  EXPECT_EQ(p.parameterSets()[0], ParameterSet{});
  // What the file lacked is not sent as zero.
  host.ClearMessageBoxes();
  ASSERT_TRUE(p.Click(kIdWriteBandButton));
  // The empty default receive frequency stops the band write before anything is sent, and the
  // message names that field.
  EXPECT_TRUE(link.writes.empty());
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  EXPECT_NE(host.messageBoxes()[0].text.find("默认接收频率：未填写"), std::string::npos);
}

// The [protest] section and the key 功率控制a1 are matched despite their case. Problems are reported
// under the canonical key spelling.
TEST_F(ProTestParameterFileTest, WindowsWrittenFileOpensAndItsBadValuesAreNamedByLine) {
  // As the Windows profile functions leave it: GBK, CRLF, another section
  // first, a comment, a key in other case, signs and junk in values.
  std::string text =
      "[Other]\r\nKey=1\r\n"
      "[protest]\r\n"
      ";comment\r\n"
      "发射频率01=4000125\r\n接收频率01=4000250\r\n发射频率02=4200000\r\n接收频率02=4200125\r\n"
      "发射频率03=4400000\r\n接收频率03=4400125\r\n发射频率06=4300000\r\n接收频率06=4300125\r\n"
      "功率控制a1=-3\r\n提示音量A1=12abc\r\n平衡调制A1=\r\n数字频偏A1=xyz\r\n模拟频偏A1= 44 \r\n"
      "灵敏度B2=255\r\n频率调整C1=300\r\n";
  const std::string path = PathOf("windows.ini");
  std::ofstream(path, std::ios::binary) << Utf8ToGbk(text);
  ParameterFileContent content;
  // The reserved slot has no key in the file, so the 77 set here must survive the read, as the
  // expected slots show at index 3.
  content.sets[0].slots[kSlotReserved] = 77;
  const ParameterFileResult r = ReadParameterFile(path, content);
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(content.band,
            (BandTexts{"4000125", "4000250", "4200000", "4200125", "4400000", "4400125", "4300000", "4300125"}));
  // Bad values are still stored. "-3" gives -3, "12abc" its leading 12, and empty or "xyz" gives
  // 0. " 44 " is trimmed to 44 and not reported.
  EXPECT_EQ(content.sets[0].slots, (std::array<int, kSlotCount>{-3, 12, 0, 77, 0, 44, 0, 0}));
  EXPECT_EQ(content.sets[3].slots[kSlotSensitivity], 255);
  EXPECT_EQ(content.sets[4].slots[kSlotFrequencyAdjust], 300);
  std::vector<std::string> bad;
  for (const auto& problem : content.badValues) bad.push_back(ProblemLine(problem));
  EXPECT_EQ(bad, (std::vector<std::string>{"功率控制A1（第 13 行）：“-3” 不是整数，应为 0~255",
                                           "提示音量A1（第 14 行）：“12abc” 不是整数，应为 0~255",
                                           "平衡调制A1（第 15 行）：未填写，应为 0~255",
                                           "数字频偏A1（第 16 行）：“xyz” 不是整数，应为 0~255",
                                           "频率调整C1（第 19 行）：300 超出范围，应为 0~255"}));
  // Keys with bad values count as present: 50 keys minus 8 band keys minus 7 parameter keys leaves
  // 35 missing.
  EXPECT_EQ(content.missingKeys.size(), 50u - 8u - 7u);
  EXPECT_FALSE(content.complete());
}

TEST_F(ProTestParameterFileTest, FilesThatAreNoParameterFilesAreRefusedAndChangeNothing) {
  const std::string random = PathOf("random.bin");
  {
    std::ofstream out(random, std::ios::binary);
    // Deterministic binary bytes with no section header.
    for (int i = 0; i < 4096; ++i) out.put(static_cast<char>((i * 7919 + 13) % 251));
  }
  const std::string other = PathOf("terminal.ini");
  std::ofstream(other, std::ios::binary) << "[Basic]\r\nSendFrequency01=4505250\r\n";
  const std::string empty = PathOf("empty-section.ini");
  std::ofstream(empty, std::ios::binary) << "[ProTest]\r\n";
  const std::string fifo = PathOf("fifo.ini");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string device = PathOf("zero.ini");
  // A symlink to /dev/zero; the page refuses it, like the FIFO, as not a regular file.
  std::filesystem::create_symlink("/dev/zero", device);
  struct Case {
    const char* name;
    std::string path;
    std::string reason;
  };
  // Each case is checked for the offending path and a specific reason. A ProTest section with no
  // keys is refused like an unrelated file.
  const std::vector<Case> cases = {
      {"missing", PathOf("nothing.ini"), "文件不存在"},     {"random bytes", random, "不是生产测试参数文件"},
      {"another kind of file", other, "不是生产测试参数文件"}, {"the section alone", empty, "不是生产测试参数文件"},
      {"device", device, "不是普通文件"},               {"FIFO", fifo, "不是普通文件"},
  };
  ProTestPage& p = Start();
  p.Type(kIdLowTransmitEdit, "4100000");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host.ClearMessageBoxes();
    host.AnswerFileDialog(c.path);
    ASSERT_TRUE(p.Click(kIdOpenFileButton));
    ASSERT_EQ(host.messageBoxes().size(), 2u);  // the typed frequency is asked about first
    const std::string& text = host.messageBoxes()[1].text;
    EXPECT_NE(text.find(c.path), std::string::npos) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    EXPECT_EQ(p.GetText(kIdLowTransmitEdit), "4100000");
    // A refused file touches neither the edits nor the sets.
    EXPECT_EQ(p.parameterSets(), ParameterSets{});
  }
}

TEST_F(ProTestParameterFileTest, CancelledDialogsDoNothing) {
  ProTestPage& p = Start();
  p.Type(kIdLowTransmitEdit, "4100000");
  // Two queued cancels serve the save dialog and then the open dialog.
  host.AnswerFileDialog(std::nullopt);
  host.AnswerFileDialog(std::nullopt);
  ASSERT_TRUE(p.Click(kIdSaveFileButton));
  ASSERT_TRUE(p.Click(kIdOpenFileButton));
  EXPECT_EQ(host.fileDialogs().size(), 2u);
  EXPECT_EQ(p.GetText(kIdLowTransmitEdit), "4100000");
  EXPECT_EQ(host.MessageBoxTexts(), std::vector<std::string>{kReplaceEditsQuestion});
  // Neither cancelled dialog leaves a file in the temp directory.
  EXPECT_TRUE(std::filesystem::is_empty(PathOf("")));
}

TEST_F(ProTestParameterFileTest, FailuresAreReportedAndLeaveThePageAlone) {
  ProTestPage& p = Start();
  // A directory named like an ini file makes both saving and opening fail.
  std::filesystem::create_directory(PathOf("folder.ini"));
  p.Type(kIdLowTransmitEdit, "4100000");
  for (const bool save : {true, false}) {
    SCOPED_TRACE(save ? "save" : "open");
    host.ClearMessageBoxes();
    host.AnswerFileDialog(PathOf("folder.ini"));
    ASSERT_TRUE(p.Click(save ? kIdSaveFileButton : kIdOpenFileButton));
    // An open asks about the typed frequency first.
    ASSERT_EQ(host.messageBoxes().size(), save ? 1u : 2u);
    // The failure message names the path, and the typed frequency stays.
    EXPECT_NE(host.messageBoxes().back().text.find(PathOf("folder.ini")), std::string::npos)
        << host.messageBoxes().back().text;
    EXPECT_EQ(p.GetText(kIdLowTransmitEdit), "4100000");
  }
}

}  // namespace
}  // namespace trainradio::protest::testing
