/*
 * These tests cover CheckTerminalFile, which returns a list of problems for a parameter file. The
 * parameterised test starts from the file the pages save right after start, rewrites single key
 * lines in UTF-8, and stores the result as GBK. It then compares the problems, formatted as "line
 * key: text", with the expected list. The second test gives paths that are not terminal files at
 * all: a missing file, a FIFO, a file with another section, and random bytes. Each must yield
 * exactly one problem with an empty key.
 */
#include "terminal/terminal_file.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "core/gbk.h"
#include "terminal/terminal_test_support.h"

namespace trainradio {
namespace {

// Replaces the line of `key` (found with its '=') by `line`; "" removes it.
std::string WithLine(const std::string& file, const std::string& key, const std::string& line) {
  // Searching for CRLF, key and '=' matches whole keys only. For example, "Digital1" cannot hit
  // "\r\nDigital16=", because '=' must directly follow the key. The first line, the section
  // header, is never matched.
  const std::size_t at = file.find("\r\n" + key + "=");
  // An absent key leaves the file unchanged, so the edit has no effect on the result.
  if (at == std::string::npos) return file;
  // The search starts at at + 2 to step past the CRLF that begins the matched line and find the
  // one that ends it.
  const std::size_t end = file.find("\r\n", at + 2);
  // Removing a line drops its leading CRLF, so its neighbours stay joined by the single CRLF that
  // follows; a replacement keeps that CRLF.
  return file.substr(0, at) + (line.empty() ? "" : "\r\n" + line) + file.substr(end);
}

struct CheckCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> lines;  // key, new line ("" removes it)
  std::vector<std::string> problems;                       // "line key: text"
};

void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.name << ":";
  for (const auto& [key, line] : c.lines) *os << " [" << key << "] -> \"" << line << "\"";
}

class TerminalFileCheckTest : public ::testing::TestWithParam<CheckCase>, public testing::ContainerFixture {
 protected:
  // What the pages save right after start: a file that can go to a radio as it is.
  std::string GoodFile() {
    Save(dir / "good.ini");
    // The file is read back as UTF-8 so the cases can edit it with UTF-8 literals; the test
    // converts it back to GBK before the check.
    return GbkToUtf8(ReadBytes(dir / "good.ini"));
  }
  static std::vector<std::string> Texts(const std::vector<FileProblem>& problems) {
    std::vector<std::string> texts;
    for (const FileProblem& p : problems) texts.push_back(std::to_string(p.line) + " " + p.key + ": " + p.text);
    return texts;
  }
};

TEST_P(TerminalFileCheckTest, NamesEveryBadKeyWithItsLine) {
  const CheckCase& c = GetParam();
  std::string file = GoodFile();
  // Edits are applied in the order listed, each to the result of the previous one.
  for (const auto& [key, line] : c.lines) file = WithLine(file, key, line);
  WriteBytes(dir / "checked.ini", Utf8ToGbk(file));
  EXPECT_EQ(Texts(CheckTerminalFile((dir / "checked.ini").string())), c.problems);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalFileCheckTest,
    ::testing::Values(
        CheckCase{"TheFileThePagesSave", {}, {}},
        CheckCase{"UnprogrammedChannelAndAnyIdentityCode",
                  {{"SendFrequency02", "SendFrequency02="}, {"UserCode", "UserCode=whatever"}},
                  {}},
        CheckCase{"MissingKeysOfBothPages",
                  {{"Sleep Wait", ""}, {"Digital16", ""}, {"Type", ""}},
                  {"0 Sleep Wait: 缺少此项", "0 Digital16: 缺少此项", "0 Type: 缺少此项"}},
        CheckCase{"NumbersOutOfTheirRanges",
                  {{"ChannelGroup", "ChannelGroup=9"},
                   {"Speed", "Speed=10"},
                   {"Power On", "Power On=2"},
                   {"PH", "PH=16"}},
                  {"2 ChannelGroup: 9 超出范围，应为 1~8", "7 Power On: 2 超出范围，应为 0~1",
                   "11 Speed: 10 超出范围，应为 0~9", "68 PH: 16 超出范围，应为 1~15"}},
        CheckCase{"NotANumber", {{"PTT Hold", "PTT Hold=-5"}}, {"5 PTT Hold: “-5” 不是整数，应为 0~255"}},
        CheckCase{"FrequencyOffTheRaster",
                  {{"ReceiveFrequency16", "ReceiveFrequency16=4505300"}},
                  {"46 ReceiveFrequency16: 4505300 不在12.5kHz频点上，可用 4505250 或 4505375"}},
        CheckCase{"OwnerNameTooLong",
                  {{"UserName", "UserName=一二三四五六七八九十"}},
                  {"64 UserName: 共 20 字节，应不超过 19 字节（一个汉字占 2 字节）"}}),
    [](const ::testing::TestParamInfo<CheckCase>& p) { return std::string(p.param.name); });

TEST_F(TerminalFileCheckTest, AFileThatIsNoTerminalFileIsNamedOnce) {
  const std::string fifo = (dir / "fifo.ini").string();
  // A FIFO exists but is not a regular file, so it tests the "not a regular file" problem
  // separately from a missing path.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  WriteBytes(dir / "other.ini", "[ProTest]\r\nA=1\r\n");
  // The length is passed explicitly so the embedded NUL bytes stay in the string instead of ending
  // it.
  WriteBytes(dir / "noise.ini", std::string("\x01\xfe\x80[\x00]=\xff", 9));
  struct Case {
    std::string path;
    std::string text;
  };
  const Case cases[] = {
      {(dir / "missing.ini").string(), "不存在"},
      {fifo, "不是普通文件"},
      {(dir / "other.ini").string(), "不是终端参数文件：没有 [TelSet] 段"},
      {(dir / "noise.ini").string(), "不是终端参数文件：没有 [TelSet] 段"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::vector<FileProblem> problems = CheckTerminalFile(c.path);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].key, "");
    // Only a substring is required, since the full text may carry more detail around the reason.
    EXPECT_NE(problems[0].text.find(c.text), std::string::npos) << problems[0].text;
  }
}

}  // namespace
}  // namespace trainradio
