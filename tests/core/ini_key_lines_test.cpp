#include "core/ini_key_lines.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/gbk.h"
#include "core/ini_profile.h"

namespace trainradio {
namespace {

namespace fs = std::filesystem;

class IniKeyLinesTest : public ::testing::Test {
 protected:
  IniKeyLinesTest() {
    std::string pattern = (fs::temp_directory_path() / "ini_key_lines_XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
  }
  ~IniKeyLinesTest() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string Write(const std::string& bytes) {
    const std::string path = (dir_ / "f.ini").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return path;
  }
  fs::path dir_;
};

TEST_F(IniKeyLinesTest, KeysOfTheFirstSectionOfTheNameWhereTheProfileFindsThem) {
  const std::string path = Write(Utf8ToGbk(
      "; 注释 A=1\r\n"            // 1: a comment is no key
      "A=0\r\n"                   // 2: before any section
      "[other]\r\n"               // 3
      "A=2\r\n"                   // 4
      "  [ telset ]  \r\n"        // 5: the section, any case, blanks around
      "PTT Hold = 60\r\n"         // 6
      "\r\n"                      // 7
      "ptt hold=61\r\n"           // 8: the first line of a key counts
      "UserName=张三=x\r\n"       // 9
      "no equals sign\r\n"        // 10
      "Digital01=1\n"             // 11: LF alone ends a line too
      "[TelSet]\r\n"              // 12: a second section of the name is not read
      "Late=1\r\n"));             // 13
  const IniSectionLines lines = IniKeyLines(path, "TelSet");
  ASSERT_TRUE(lines.found);
  const std::map<std::string, int> expected{{"ptt hold", 6}, {"username", 9}, {"digital01", 11}};
  EXPECT_EQ(lines.keys, expected);
  const std::vector<std::pair<std::string, int>> repeated{{"ptt hold", 8}};
  EXPECT_EQ(lines.repeated, repeated);
  // The profile agrees on which line holds the value.
  EXPECT_EQ(IniProfile(path).ReadString("TelSet", "PTT Hold", ""), "60");
  EXPECT_EQ(IniProfile(path).ReadString("TelSet", "Late", "none"), "none");
}

TEST_F(IniKeyLinesTest, ATrailByteThatLooksLikeABracketEndsNoSection) {
  // The GBK bytes of "乚" end in ']' (0x5D): "[乚=1" is a key, not a section.
  const std::string name = Utf8ToGbk("乚");
  ASSERT_EQ(name.back(), ']');
  const std::string path = Write("[TelSet]\r\n[" + name + "=1\r\nB=1\r\n");
  const IniSectionLines lines = IniKeyLines(path, "TelSet");
  EXPECT_TRUE(lines.found);
  EXPECT_EQ(lines.keys.count("b"), 1u);
  EXPECT_EQ(IniProfile(path).ReadString("TelSet", "B", ""), "1");
}

TEST_F(IniKeyLinesTest, ASectionNameEndsAtItsFirstBracket) {
  EXPECT_EQ(IniKeyLines(Write("[TelSet] ; kept by hand\r\nB=1\r\n"), "TelSet").keys.count("b"), 1u);
  EXPECT_EQ(IniKeyLines(Write("[TelSet]]\r\nB=1\r\n"), "TelSet").keys.count("b"), 1u);
  EXPECT_FALSE(IniKeyLines(Write("[Tel]Set]\r\nB=1\r\n"), "TelSet").found);
}

TEST_F(IniKeyLinesTest, FilesThatCannotBeReadHaveNoSection) {
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {(dir_ / "missing.ini").string(), dir_.string(), fifo, std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(IniKeyLines(path, "TelSet").found);
  }
  EXPECT_FALSE(IniKeyLines(Write("[Other]\r\nA=1\r\n"), "TelSet").found);
}

TEST(IniKeyNameTest, FoldsAsciiLettersOnly) { EXPECT_EQ(IniKeyName("PTT Hold张A"), "ptt hold张a"); }

}  // namespace
}  // namespace trainradio
