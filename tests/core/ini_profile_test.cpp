/*
 * Tests IniProfile, which reads and writes GBK ini files the way the Windows profile functions do,
 * and IniSnapshot, which answers from bytes read once. Reads find names in any case and take the
 * first section and first key of a name. They trim blanks and paired quotes, cut to a buffer size
 * without splitting a character, and return UTF-8. Writes change only the key's line, or add one
 * at the end of its section, and keep the file's line ends. They refuse bad names before touching
 * anything, and put the new file in place by rename with the old mode kept. Failures come back as
 * ProfileError values with the path in the message.
 */
#include "core/ini_profile.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include "core/file_replace.h"
#include "support/temp_dir.h"
#include "support/unprivileged.h"

namespace trainradio {
namespace {

namespace fs = std::filesystem;

// A file as the Windows profile functions leave it: GBK, CRLF, no blanks
// around '=', Chinese keys, a comment line and a section nobody here knows.
const std::string kWindowsFile =
    "[TelSet]\r\n"
    "ChannelGroup=1\r\n"
    "PTT Hold=60\r\n"
    "\xB7\xA2\xC9\xE4\xC6\xB5\xC2\xCA" "01=4505250\r\n"        // 发射频率01
    "\xBD\xD3\xCA\xD5\xC6\xB5\xC2\xCA" "01=4505375\r\n"        // 接收频率01
    ";x\r\n"
    "UserName=\xD5\xC5\xC8\xFD\r\n"                            // 张三
    "\r\n"
    "[Vendor]\r\n"
    "Opaque=\xB0\x5D\xB0\x5B\r\n"                              // 癩癧
    "[ProTest]\r\n"
    "\xB9\xA6\xC2\xCA\xBF\xD8\xD6\xC6" "A1=-3\r\n";            // 功率控制A1

// Fixture giving each test its own temporary folder, with helpers to write and read raw bytes and
// to list what the folder holds.
class IniProfileTest : public ::testing::Test {
 protected:
  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  // Binary mode and truncation, so the bytes land exactly as given with no line-end translation.
  static void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  // Reads the whole file as bytes; a file that cannot be opened gives an empty string.
  static std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Names in a folder, to see that no temporary file was left behind.
  static std::set<std::string> Entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  ::trainradio::testing::TempDir temp_{"ini_profile_test"};
  // Initialised from temp_, so it must stay declared after temp_, since members initialise in
  // declaration order.
  const fs::path dir_ = temp_.path();
};

TEST_F(IniProfileTest, WindowsFileReadsBackExactly) {
  const std::string path = PathOf("Train.ini");
  WriteBytes(path, kWindowsFile);
  // Sections and keys are asked in UTF-8, while the file holds GBK bytes.
  const IniProfile ini(path);
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"TelSet", "ChannelGroup", "1"},       {"TelSet", "PTT Hold", "60"},
      {"TelSet", "发射频率01", "4505250"},   {"TelSet", "接收频率01", "4505375"},
      {"TelSet", "UserName", "张三"},        {"Vendor", "Opaque", "癩癧"},
      {"ProTest", "功率控制A1", "-3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    ProfileResult result;
    // Each read must also report an ok result, not just happen to give the right text.
    EXPECT_EQ(ini.ReadString(c.section, c.key, "none", 255, &result), c.value);
    EXPECT_TRUE(result.ok()) << result.message;
  }
  EXPECT_EQ(ini.ReadInt("ProTest", "功率控制A1", 7), -3);
  // A line starting with ';' is a comment, so even its exact text is no key.
  EXPECT_EQ(ini.ReadString("TelSet", ";x", "none"), "none");
}

TEST_F(IniProfileTest, WritingOneKeyChangesOnlyItsLine) {
  const std::string path = PathOf("Train.ini");
  WriteBytes(path, kWindowsFile);
  IniProfile ini(path);
  // The section is named in lower case and still matches [TelSet]; only that key's value is
  // replaced.
  ASSERT_TRUE(ini.WriteString("telset", "发射频率01", "4400000").ok());

  std::string expected = kWindowsFile;
  const std::string oldLine = "\xB7\xA2\xC9\xE4\xC6\xB5\xC2\xCA" "01=4505250\r\n";
  const std::string newLine = "\xB7\xA2\xC9\xE4\xC6\xB5\xC2\xCA" "01=4400000\r\n";
  // The expected bytes are the original with one line swapped; everything else stays byte for
  // byte, CRLFs and GBK included.
  expected.replace(expected.find(oldLine), oldLine.size(), newLine);
  EXPECT_EQ(ReadBytes(path), expected);
  EXPECT_EQ(ini.ReadString("TelSet", "发射频率01", ""), "4400000");
  // Only Train.ini remains, so the write left no temporary file beside it.
  EXPECT_EQ(Entries(dir_), (std::set<std::string>{"Train.ini"}));
}

TEST_F(IniProfileTest, ReadCases) {
  struct Case {
    const char* name;
    std::string file;
    std::string section;
    std::string key;
    std::size_t bufferSize;
    std::string expected;  // "<default>" when the default comes back
  };
  // Buffer sizes act like a C buffer that keeps room for a terminator, so 255 keeps 254 bytes.
  // With 5, the GBK value a D6 D0 CE C4 may keep 4 bytes, but taking CE alone would split a
  // character. So 3 bytes remain and "a中" comes back; with 3 only "a" is left. Blanks around a
  // value are trimmed before a matching pair of quotes is removed, and a lone quote stays.
  const Case cases[] = {
      {"case of section and key", "[TELSET]\r\nchannelgroup=5\r\n", "TelSet", "ChannelGroup", 255,
       "5"},
      {"blanks around names and value", "  [ S ]  \r\n  k  =  v w  \r\n", "S", "k", 255, "v w"},
      {"double quotes", "[S]\r\nk=\" a \"\r\n", "S", "k", 255, " a "},
      {"single quotes", "[S]\r\nk='a'\r\n", "S", "k", 255, "a"},
      {"unbalanced quote kept", "[S]\r\nk=\"a\r\n", "S", "k", 255, "\"a"},
      {"empty value", "[S]\r\nk=\r\n", "S", "k", 255, ""},
      {"value holding '='", "[S]\r\nk=a=b\r\n", "S", "k", 255, "a=b"},
      {"missing key", "[S]\r\nother=1\r\n", "S", "k", 255, "<default>"},
      {"missing section", "[T]\r\nk=1\r\n", "S", "k", 255, "<default>"},
      {"key of the next section", "[S]\r\n[T]\r\nk=1\r\n", "S", "k", 255, "<default>"},
      {"key before any section", "k=1\r\n[S]\r\n", "S", "k", 255, "<default>"},
      {"line without '='", "[S]\r\nk\r\n", "S", "k", 255, "<default>"},
      {"line without '=' then key", "[S]\r\nk\r\nk=2\r\n", "S", "k", 255, "2"},
      {"comment is no key", "[S]\r\n;k=1\r\n", "S", "k", 255, "<default>"},
      {"first key wins", "[S]\r\nk=1\r\nK=2\r\n", "S", "k", 255, "1"},
      {"first section wins", "[S]\r\na=1\r\n[s]\r\nk=2\r\n", "S", "k", 255, "<default>"},
      {"first section's key", "[S]\r\nk=1\r\n[S]\r\nk=2\r\n", "S", "k", 255, "1"},
      {"section with comment behind", "[S] ;c\r\nk=1\r\n", "S", "k", 255, "1"},
      {"LF line ends", "[S]\nk=1\n", "S", "k", 255, "1"},
      {"no line end at all", "[S]\r\nk=1", "S", "k", 255, "1"},
      {"Chinese key bytewise", "[S]\r\n\xB7\xA2=1\r\n", "S", "发", 255, "1"},
      // 癆 is B0 41 and 癮 B0 61: folding the trail byte would confuse them.
      {"trail byte never folded", "[S]\r\n\xB0\x41=1\r\n\xB0\x61=2\r\n", "S", "癮", 255, "2"},
      // 癩 is B0 5D: its trail byte looks like ']'.
      {"trail ']' in section", "[A\xB0\x5D" "B]\r\nk=1\r\n", "A癩B", "k", 255, "1"},
      {"trail ']' behind the section", "[S] ;\xB0\x5D\r\nk=1\r\n", "S", "k", 255, "1"},
      // 癧 is B0 5B: a line starting with it is no section.
      {"key starting with trail '['", "[S]\r\n\xB0\x5B]=1\r\n", "S", "癧]", 255, "1"},
      {"255 keeps 254", "[S]\r\nk=" + std::string(300, 'x') + "\r\n", "S", "k", 255,
       std::string(254, 'x')},
      {"cut never splits a character", "[S]\r\nk=a\xD6\xD0\xCE\xC4\r\n", "S", "k", 5, "a中"},
      {"cut before a character", "[S]\r\nk=a\xD6\xD0\r\n", "S", "k", 3, "a"},
      {"buffer of one", "[S]\r\nk=abc\r\n", "S", "k", 1, ""},
      {"buffer of zero", "[S]\r\nk=abc\r\n", "S", "k", 0, ""},
      {"bytes that are not GBK", "[S]\r\nk=a\xFF" "b\r\n", "S", "k", 255, "a\xEF\xBF\xBD" "b"},
      {"other line not GBK", "[S]\r\nj=\xFF\xFE\xFE\r\nk=1\r\n", "S", "k", 255, "1"},
  };
  const std::string path = PathOf("read.ini");
  // One profile serves every case while the file is rewritten in between, so each read goes back
  // to the file and not to anything kept from an earlier call.
  const IniProfile ini(path);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(path, c.file);
    ProfileResult result;
    EXPECT_EQ(ini.ReadString(c.section, c.key, "<default>", c.bufferSize, &result), c.expected);
    EXPECT_TRUE(result.ok()) << result.message;
  }
}

TEST_F(IniProfileTest, ReadIntCases) {
  struct Case {
    std::string value;  // nullopt-like: "<none>" leaves the key out
    int expected;
  };
  // Leading blanks are skipped, an optional sign is read, and digits stop at the first other byte.
  // Values beyond int clamp to INT_MAX or INT_MIN. An empty value gives the default like a missing
  // key, while text without digits gives 0.
  const Case cases[] = {
      {"12", 12},       {"-7x", -7},       {"+5", 5},         {"abc", 0},
      {"<none>", 99},   {"", 99},          {"  42", 42},      {"- 3", 0},
      {"99999999999", INT_MAX},            {"-99999999999", INT_MIN},
      {"2147483647", INT_MAX},             {"-2147483648", INT_MIN},
  };
  const std::string path = PathOf("int.ini");
  const IniProfile ini(path);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    WriteBytes(path, c.value == "<none>" ? "[S]\r\n" : "[S]\r\nk=" + c.value + "\r\n");
    EXPECT_EQ(ini.ReadInt("S", "k", 99), c.expected);
  }
}

TEST_F(IniProfileTest, WriteCases) {
  struct Case {
    const char* name;
    std::optional<std::string> before;  // nullopt: no file
    std::string section;
    std::string key;
    std::string value;
    std::string after;
  };
  // A new key goes after the last key line of its section, ahead of any blank line that follows,
  // and a missing section is added at the end. A last line without an end gets one before the new
  // line. An existing line keeps its key spelling and the text up to '=', as "KEY =new" shows. CR,
  // LF and NUL are dropped from the value, and characters GBK lacks become '?'.
  const Case cases[] = {
      {"new file", std::nullopt, "TelSet", "发射频率01", "4505250",
       "[TelSet]\r\n\xB7\xA2\xC9\xE4\xC6\xB5\xC2\xCA" "01=4505250\r\n"},
      {"empty file", "", "S", "k", "v", "[S]\r\nk=v\r\n"},
      {"new section at the end", "[A]\r\nx=1\r\n", "B", "k", "v", "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
      {"new key at the end of its section", "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n", "a", "k", "v",
       "[A]\r\nx=1\r\nk=v\r\n\r\n[B]\r\ny=2\r\n"},
      {"new key in an empty section", "[A]\r\n[B]\r\n", "A", "k", "v", "[A]\r\nk=v\r\n[B]\r\n"},
      {"existing key keeps its spelling", "[a]\r\nKEY = old \r\n", "A", "key", "new",
       "[a]\r\nKEY =new\r\n"},
      {"first of duplicated keys", "[A]\r\nk=1\r\nk=2\r\n", "A", "k", "3", "[A]\r\nk=3\r\nk=2\r\n"},
      {"first of duplicated sections", "[A]\r\nx=1\r\n[A]\r\nk=2\r\n", "A", "k", "3",
       "[A]\r\nx=1\r\nk=3\r\n[A]\r\nk=2\r\n"},
      {"last line without line end", "[A]\r\nx=1", "A", "k", "v", "[A]\r\nx=1\r\nk=v\r\n"},
      {"new section after line without end", "[A]\r\nx=1", "B", "k", "v",
       "[A]\r\nx=1\r\n[B]\r\nk=v\r\n"},
      {"LF file stays LF", "[A]\nx=1\n", "A", "k", "v", "[A]\nx=1\nk=v\n"},
      {"comment and unknown lines kept", ";c\r\n[A]\r\nnoequals\r\nx=1\r\n", "A", "x", "2",
       ";c\r\n[A]\r\nnoequals\r\nx=2\r\n"},
      {"line of bad bytes kept", "[A]\r\nj=\xFF\xAA\xA1\x80\xFE\r\nx=1\r\n", "A", "x", "2",
       "[A]\r\nj=\xFF\xAA\xA1\x80\xFE\r\nx=2\r\n"},
      {"line ends cannot inject keys", "[A]\r\nx=1\r\n", "A", "x", "v\r\n[B]\r\ny=1\n\r",
       "[A]\r\nx=v[B]y=1\r\n"},
      {"NUL removed", "", "A", "x", std::string("a\0b", 3), "[A]\r\nx=ab\r\n"},
      {"character GBK lacks", "", "A", "x", "a😀", "[A]\r\nx=a?\r\n"},
      {"euro sign", "", "A", "x", "€", "[A]\r\nx=\x80\r\n"},
      {"value emptied", "[A]\r\nx=1\r\n", "A", "x", "", "[A]\r\nx=\r\n"},
  };
  const std::string path = PathOf("write.ini");
  IniProfile ini(path);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    // The file is removed first so each case starts from its own before bytes, or from no file.
    fs::remove(path, ec);
    if (c.before) WriteBytes(path, *c.before);
    const ProfileResult result = ini.WriteString(c.section, c.key, c.value);
    EXPECT_TRUE(result.ok()) << result.message;
    EXPECT_EQ(ReadBytes(path), c.after);
    // After each write only write.ini is left: no temporary file stays behind.
    EXPECT_EQ(Entries(dir_), (std::set<std::string>{"write.ini"}));
  }
}

// CR and LF are dropped from the stored value, so its "[B]" stays inside the line of x and no
// section B exists for a read.
TEST_F(IniProfileTest, InjectedSectionIsNotReadable) {
  IniProfile ini(PathOf("inject.ini"));
  ASSERT_TRUE(ini.WriteString("A", "x", "1\r\n[B]\r\ny=2").ok());
  ASSERT_TRUE(ini.WriteString("A", "z", "3").ok());
  EXPECT_EQ(ini.ReadString("B", "y", "<default>"), "<default>");
  EXPECT_EQ(ini.ReadString("A", "x", ""), "1[B]y=2");
  EXPECT_EQ(ini.ReadString("A", "z", ""), "3");
}

TEST_F(IniProfileTest, DeleteKey) {
  const std::string path = PathOf("del.ini");
  IniProfile ini(path);
  // Deleting from a missing file counts as success and creates nothing.
  EXPECT_TRUE(ini.DeleteKey("A", "k").ok());
  EXPECT_FALSE(fs::exists(path)) << "deleting from a missing file created it";

  WriteBytes(path, "[A]\r\nk=1\r\nj=2\r\n[B]\r\nk=3\r\n");
  // Names match in any case, and only the first section's k goes; [B]'s k stays.
  EXPECT_TRUE(ini.DeleteKey("a", "K").ok());
  EXPECT_EQ(ReadBytes(path), "[A]\r\nj=2\r\n[B]\r\nk=3\r\n");
  // A key that is not there leaves the file untouched and still counts as success.
  EXPECT_TRUE(ini.DeleteKey("A", "missing").ok());
  EXPECT_EQ(ReadBytes(path), "[A]\r\nj=2\r\n[B]\r\nk=3\r\n");
}

TEST_F(IniProfileTest, WriteStringsEqualsOneWriteAfterTheOther) {
  const std::string start = "; kept\r\n[TelSet]\r\nB=old\r\n[Other]\r\nx=1\r\n";
  // A is written twice, so the second value wins, and "b" matches the existing B line in any case.
  const std::vector<IniProfile::KeyValue> values = {{"A", "1"}, {"b", "新"}, {"C", "3"}, {"A", "4"}};
  WriteBytes(PathOf("one.ini"), start);
  WriteBytes(PathOf("many.ini"), start);
  IniProfile one(PathOf("one.ini"));
  for (const auto& [key, value] : values) ASSERT_TRUE(one.WriteString("TelSet", key, value).ok());
  IniProfile many(PathOf("many.ini"));
  ASSERT_TRUE(many.WriteStrings("TelSet", values).ok());
  EXPECT_EQ(ReadBytes(PathOf("many.ini")), ReadBytes(PathOf("one.ini")));

  // On a new file the section comes first, then the keys in the order given.
  IniProfile fresh(PathOf("fresh.ini"));
  ASSERT_TRUE(fresh.WriteStrings("TelSet", {{"A", "1"}, {"B", "2"}}).ok());
  EXPECT_EQ(ReadBytes(PathOf("fresh.ini")), "[TelSet]\r\nA=1\r\nB=2\r\n");
}

TEST_F(IniProfileTest, WriteStringsWritesAllOrNothing) {
  const std::string path = PathOf("batch.ini");
  WriteBytes(path, "[A]\r\nk=1\r\n");
  IniProfile ini(path);
  // The bad key comes second, yet nothing is written: every name is checked before the file is
  // touched.
  EXPECT_EQ(ini.WriteStrings("A", {{"k", "2"}, {"bad=key", "3"}}).error, ProfileError::kBadName);
  EXPECT_EQ(ReadBytes(path), "[A]\r\nk=1\r\n");
}

TEST_F(IniProfileTest, BadNamesAreRefused) {
  const std::string path = PathOf("names.ini");
  WriteBytes(path, "[A]\r\nk=1\r\n");
  IniProfile ini(path);
  struct Case {
    std::string section;
    std::string key;
  };
  // Each case is refused. The key cases hold '=', a line end, a leading ';' or '[', nothing at
  // all, a character GBK lacks, or a NUL; the section cases hold a line end, only blanks, or ']'.
  const Case cases[] = {
      {"A", "a=b"}, {"A", "k\r\nj"}, {"A\n", "k"}, {"A", ";k"}, {"A", "[k"},
      {"A", ""},    {"  ", "k"},     {"A", "😀"},  {"A", std::string("k\0", 2)}, {"A]B", "k"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section + "/" + c.key);
    const ProfileResult result = ini.WriteString(c.section, c.key, "2");
    EXPECT_EQ(result.error, ProfileError::kBadName);
    // Every refusal names the file in its message.
    EXPECT_NE(result.message.find(path), std::string::npos);
    EXPECT_EQ(ReadBytes(path), "[A]\r\nk=1\r\n");
  }
}

TEST_F(IniProfileTest, ReadKeysGivesWhatReadStringGivesAndTheLine) {
  const std::string path = PathOf("keys.ini");
  WriteBytes(path, "; head\r\n[Other]\r\nA=other\r\n[Main]\r\n\r\nA = \"quoted\" \r\nb=2\r\nB=second\r\n"
                   "[main]\r\nc=later section\r\n");
  const IniProfile ini(path);
  std::vector<IniProfile::KeyAtLine> got;
  bool found = false;
  // ReadKeys fills got with one entry per key, holding the value ReadString would give and the
  // 1-based line it came from.
  ASSERT_TRUE(ini.ReadKeys("MAIN", {"a", "B", "c"}, got, &found).ok());
  EXPECT_TRUE(found);
  ASSERT_EQ(got.size(), 3u);
  struct Expected {
    std::string value;
    int line;
  };
  const std::vector<Expected> expected = {{"quoted", 6}, {"2", 7}, {"", 0}};  // only the first [main] counts
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].value, expected[i].value);
    EXPECT_EQ(got[i].line, expected[i].line);
  }
  EXPECT_EQ(got[0].value, ini.ReadString("MAIN", "a", ""));
  // For a missing section found turns false and the entry's line is 0, although got still held
  // earlier results.
  ASSERT_TRUE(ini.ReadKeys("None", {"a"}, got, &found).ok());
  EXPECT_FALSE(found);
  EXPECT_EQ(got[0].line, 0);
  // Without the file ReadKeys fails with kNotFound instead of quietly giving empty values.
  EXPECT_EQ(IniProfile(PathOf("absent.ini")).ReadKeys("Main", {"a"}, got).error, ProfileError::kNotFound);
}

TEST_F(IniProfileTest, MissingFileGivesDefaults) {
  const IniProfile ini(PathOf("absent.ini"));
  ProfileResult result;
  EXPECT_EQ(ini.ReadString("A", "k", "dflt", 255, &result), "dflt");
  // The default comes back with kNotFound, and the message names the path.
  EXPECT_EQ(result.error, ProfileError::kNotFound);
  EXPECT_NE(result.message.find(ini.path()), std::string::npos);
  EXPECT_EQ(ini.ReadInt("A", "k", 17), 17);
}

TEST_F(IniProfileTest, VeryLongLines) {
  const std::string path = PathOf("long.ini");
  // Two lines of 10 MiB each: one with no '=' at all and one holding a value.
  const std::string junk(10 * 1024 * 1024, 'j');
  const std::string big(10 * 1024 * 1024, 'x');
  const std::string original = "[A]\r\nk1=1\r\n" + junk + "\r\nbig=" + big + "\r\nk2=2\r\n";
  WriteBytes(path, original);
  IniProfile ini(path);
  EXPECT_EQ(ini.ReadString("A", "k1", ""), "1");
  EXPECT_EQ(ini.ReadString("A", "k2", ""), "2");
  // The huge value is cut to the 254 bytes of the default buffer.
  EXPECT_EQ(ini.ReadString("A", "big", ""), std::string(254, 'x'));
  ASSERT_TRUE(ini.WriteString("A", "k3", "3").ok());
  // k2 is the last key of [A] and of the file, so k3 lands at the end and the rest stays byte for
  // byte.
  EXPECT_EQ(ReadBytes(path), original + "k3=3\r\n");
}

TEST_F(IniProfileTest, DirectoryInPlaceOfFile) {
  const std::string path = PathOf("folder.ini");
  fs::create_directory(path);
  IniProfile ini(path);
  ProfileResult result;
  EXPECT_EQ(ini.ReadString("A", "k", "dflt", 255, &result), "dflt");
  EXPECT_EQ(result.error, ProfileError::kNotAFile);
  EXPECT_NE(result.message.find(path), std::string::npos);

  result = ini.WriteString("A", "k", "v");
  EXPECT_EQ(result.error, ProfileError::kNotAFile);
  // The write message starts with its fixed label followed by the path.
  EXPECT_NE(result.message.find("无法写入文件 " + path), std::string::npos) << result.message;
  // The directory stays as it is and no temporary file is left next to it.
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_EQ(Entries(dir_), (std::set<std::string>{"folder.ini"}));
}

TEST_F(IniProfileTest, RegularFileInPlaceOfFolder) {
  WriteBytes(PathOf("plain"), "x");
  // The path runs through a regular file, so its parent is no folder, which also gives kNotAFile.
  IniProfile ini(PathOf("plain") + "/p.ini");
  ProfileResult result;
  EXPECT_EQ(ini.ReadString("A", "k", "dflt", 255, &result), "dflt");
  EXPECT_EQ(result.error, ProfileError::kNotAFile);
  result = ini.WriteString("A", "k", "v");
  EXPECT_EQ(result.error, ProfileError::kNotAFile);
  // The regular file standing in the path is left alone.
  EXPECT_EQ(ReadBytes(PathOf("plain")), "x");
}

TEST_F(IniProfileTest, MissingFolder) {
  IniProfile ini(PathOf("nowhere") + "/p.ini");
  const ProfileResult result = ini.WriteString("A", "k", "v");
  // kNotFound, and the write does not create the missing folder.
  EXPECT_EQ(result.error, ProfileError::kNotFound);
  EXPECT_FALSE(fs::exists(PathOf("nowhere")));
}

// Opening a FIFO for reading blocks until a writer appears, so the read must reject it as no file
// without waiting; the write is refused the same way.
TEST_F(IniProfileTest, FifoDoesNotHang) {
  const std::string path = PathOf("fifo.ini");
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  IniProfile ini(path);
  ProfileResult result;
  EXPECT_EQ(ini.ReadString("A", "k", "dflt", 255, &result), "dflt");
  EXPECT_EQ(result.error, ProfileError::kNotAFile);
  EXPECT_EQ(ini.WriteString("A", "k", "v").error, ProfileError::kNotAFile);
}

TEST_F(IniProfileTest, ReplaceIsAtomicAndKeepsMode) {
  const std::string path = PathOf("atomic.ini");
  WriteBytes(path, "[A]\r\nk=old\r\n");
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // A reader that opened the file before the write keeps seeing the old
  // file whole: the new one arrives by rename, never by rewriting in place.
  const int reader = open(path.c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  IniProfile ini(path);
  ASSERT_TRUE(ini.WriteString("A", "k", "new").ok());
  char buffer[64] = {};
  // pread from offset 0 on the descriptor opened before the write still sees the old bytes, which
  // holds only if the path now names a new file.
  const ssize_t n = pread(reader, buffer, sizeof(buffer), 0);
  close(reader);
  EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), "[A]\r\nk=old\r\n");
  EXPECT_EQ(ReadBytes(path), "[A]\r\nk=new\r\n");
  // The mode set before the write, owner read and write plus group read, carries over to the new
  // file.
  EXPECT_EQ(fs::status(path).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(Entries(dir_), (std::set<std::string>{"atomic.ini"}));
}

TEST_F(IniProfileTest, NewFileFollowsUmask) {
  // With umask 027 a new file comes out 0666 & ~027 = 0640.
  const mode_t old = umask(027);
  IniProfile ini(PathOf("new.ini"));
  const ProfileResult result = ini.WriteString("A", "k", "v");
  // The old umask comes back before any ASSERT can leave the test, so later tests run under it.
  umask(old);
  ASSERT_TRUE(result.ok()) << result.message;
  struct stat st {};
  ASSERT_EQ(stat(ini.path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(IniProfileTest, ExactWriteModeOverridesOldModeAndUmask) {
  struct Case {
    const char* name;
    std::optional<fs::perms> oldMode;  // nullopt: no file yet
    mode_t umaskValue;
  };
  // Exact mode 0644 must win in all three: over a strict umask on a new file, and over a narrower
  // or a wider old mode.
  const Case cases[] = {
      {"new file under a strict umask", std::nullopt, 077},
      {"private old file", fs::perms::owner_read | fs::perms::owner_write, 022},
      {"world-writable old file", fs::perms::all, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = PathOf("exact.ini");
    fs::remove(path);
    if (c.oldMode) {
      WriteBytes(path, "[A]\r\nk=old\r\n");
      fs::permissions(path, *c.oldMode);
    }
    const mode_t old = umask(c.umaskValue);
    IniProfile ini(path);
    ini.SetExactWriteMode(0644);
    const ProfileResult result = ini.WriteString("A", "k", "new");
    umask(old);
    ASSERT_TRUE(result.ok()) << result.message;
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    // The new file belongs to the effective user.
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(IniProfile(path).ReadString("A", "k", ""), "new");
  }
}

TEST_F(IniProfileTest, WriteThroughSymlinkKeepsLink) {
  const std::string target = PathOf("real.ini");
  const std::string link = PathOf("link.ini");
  WriteBytes(target, "[A]\r\nk=1\r\n");
  fs::create_symlink(target, link);
  IniProfile ini(link);
  // The write goes through the link to real.ini, and the link itself stays a link.
  ASSERT_TRUE(ini.WriteString("A", "k", "2").ok());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadBytes(target), "[A]\r\nk=2\r\n");
  EXPECT_EQ(Entries(dir_), (std::set<std::string>{"link.ini", "real.ini"}));
}

using ::trainradio::testing::RunUnprivileged;

// A read-only folder, a read-only file in a writable folder and an unreadable file; the checks run
// as an unprivileged user, for whom these permissions apply.
TEST_F(IniProfileTest, NoPermission) {
  const fs::path roDir = dir_ / "ro";
  const fs::path rwDir = dir_ / "rw";
  fs::create_directory(roDir);
  fs::create_directory(rwDir);
  const std::string inRoDir = (roDir / "p.ini").string();
  const std::string roFile = (rwDir / "readonly.ini").string();
  const std::string noRead = (rwDir / "secret.ini").string();
  const std::string content = "[A]\r\nk=1\r\n";
  WriteBytes(inRoDir, content);
  WriteBytes(roFile, content);
  WriteBytes(noRead, content);
  // The test folder must be searchable for the unprivileged user to reach the files at all.
  chmod(dir_.c_str(), 0755);
  chmod(roDir.c_str(), 0555);
  chmod(rwDir.c_str(), 0777);
  chmod(inRoDir.c_str(), 0666);  // only the folder forbids replacing it
  chmod(roFile.c_str(), 0444);
  chmod(noRead.c_str(), 0000);

  // RunUnprivileged runs the lambda as another user and returns its result. Each nonzero number
  // names the first check that failed, and 99 means no switch was possible, which skips the test.
  const int failed = RunUnprivileged([&]() -> int {
    IniProfile inRo(inRoDir);
    if (inRo.ReadString("A", "k", "") != "1") return 1;
    ProfileResult r = inRo.WriteString("A", "k", "2");
    if (r.error != ProfileError::kNoPermission) return 2;
    // The message is the write label, the path and a fixed reason text.
    if (r.message != "无法写入文件 " + inRoDir + ": 权限不足") return 3;
    if (ReadBytes(inRoDir) != content) return 4;
    IniProfile fresh((roDir / "new.ini").string());
    // A new file in the read-only folder is refused too.
    if (fresh.WriteString("A", "k", "1").error != ProfileError::kNoPermission) return 12;

    IniProfile ro(roFile);
    if (ro.ReadString("A", "k", "") != "1") return 5;
    // The folder would allow a rename, yet the file's own read-only mode refuses both the write
    // and the delete.
    if (ro.WriteString("A", "k", "2").error != ProfileError::kNoPermission) return 6;
    if (ro.DeleteKey("A", "k").error != ProfileError::kNoPermission) return 7;
    if (ReadBytes(roFile) != content) return 8;

    // A file that cannot be read must not be replaced by one holding only the
    // new key.
    IniProfile secret(noRead);
    ProfileResult readResult;
    if (secret.ReadString("A", "k", "d", 255, &readResult) != "d") return 9;
    if (readResult.error != ProfileError::kNoPermission) return 10;
    if (secret.WriteString("A", "j", "2").error != ProfileError::kNoPermission) return 11;
    return 0;
  });
  if (failed == 99) GTEST_SKIP() << "cannot switch to an unprivileged user here";
  EXPECT_EQ(failed, 0) << "first failing check: " << failed;
  // Read permission is restored so the content can be compared; it must be unchanged.
  chmod(noRead.c_str(), 0600);
  EXPECT_EQ(ReadBytes(noRead), content);
  // Neither folder holds a temporary file left behind.
  EXPECT_EQ(Entries(roDir), (std::set<std::string>{"p.ini"}));
  EXPECT_EQ(Entries(rwDir), (std::set<std::string>{"readonly.ini", "secret.ini"}));
}

// One read and one replace must give the bytes that one write after the other
// gives, whatever shape the file has.
TEST_F(IniProfileTest, BatchEqualsOneWriteAfterTheOtherOnEveryShape) {
  // A repeats, and c matches C in any case and then empties it.
  const std::vector<IniProfile::KeyValue> values = {
      {"A", "1"}, {"b", "新"}, {"C", "3"}, {"A", "4"}, {"c", ""}};
  struct Case {
    const char* name;
    std::optional<std::string> start;
  };
  // The shapes include a section last or missing, a last line with no end or a lone CR, and LF
  // lines. They also include blank and comment lines before the next section, a duplicate section,
  // and a key above every header.
  const Case cases[] = {
      {"no file", std::nullopt},
      {"empty file", ""},
      {"section last, no line end", "[X]\r\nx=1\r\n[TelSet]\r\nB=old"},
      {"lone CR at the end", "[TelSet]\r\nB=old\r"},
      {"key last, no line end, edited", "[TelSet]\r\nA=old"},
      {"section missing, no line end", "[X]\r\nx=1"},
      {"LF file", "[TelSet]\nB=old\n\n[X]\nx=1\n"},
      {"blank lines and comments close the section", "[TelSet]\r\nA=0\r\n;c\r\n\r\n\r\n[X]\r\n"},
      {"duplicate section", "[TelSet]\r\nq=1\r\n[X]\r\n[TelSet]\r\nA=dup\r\n"},
      {"key before any section", "A=top\r\n[TelSet]\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    fs::remove(PathOf("one.ini"), ec);
    fs::remove(PathOf("many.ini"), ec);
    if (c.start) {
      WriteBytes(PathOf("one.ini"), *c.start);
      WriteBytes(PathOf("many.ini"), *c.start);
    }
    IniProfile one(PathOf("one.ini"));
    for (const auto& [key, value] : values) ASSERT_TRUE(one.WriteString("TelSet", key, value).ok());
    IniProfile many(PathOf("many.ini"));
    ASSERT_TRUE(many.WriteStrings("TelSet", values).ok());
    EXPECT_EQ(ReadBytes(PathOf("many.ini")), ReadBytes(PathOf("one.ini")));
  }
}

TEST_F(IniProfileTest, SnapshotAnswersAsTheFileWasWhenTaken) {
  const std::string path = PathOf("snap.ini");
  WriteBytes(path, kWindowsFile);
  IniProfile ini(path);
  // Snapshot reads the file once, so the write after it changes the file but not the snapshot.
  const IniSnapshot snapshot = ini.Snapshot();
  ASSERT_TRUE(ini.WriteString("TelSet", "ChannelGroup", "9").ok());
  EXPECT_TRUE(snapshot.result().ok());
  EXPECT_EQ(snapshot.ReadString("TELSET", "channelgroup", ""), "1");
  EXPECT_EQ(snapshot.ReadInt("ProTest", "功率控制A1", 0), -3);
  EXPECT_EQ(snapshot.ReadString("Vendor", "Opaque", ""), "癩癧");
  // A new snapshot sees the write.
  EXPECT_EQ(ini.Snapshot().ReadString("TelSet", "ChannelGroup", ""), "9");

  struct Case {
    const char* name;
    std::string path;
    ProfileError error;
  };
  fs::create_directory(PathOf("dir.ini"));
  // A snapshot of a file that could not be read keeps the error and gives it, with the default,
  // for each read.
  const Case failures[] = {
      {"missing", PathOf("absent.ini"), ProfileError::kNotFound},
      {"directory", PathOf("dir.ini"), ProfileError::kNotAFile},
  };
  for (const auto& c : failures) {
    SCOPED_TRACE(c.name);
    const IniSnapshot failed = IniProfile(c.path).Snapshot();
    EXPECT_EQ(failed.result().error, c.error);
    ProfileResult result;
    EXPECT_EQ(failed.ReadString("A", "k", "dflt", 255, &result), "dflt");
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(failed.ReadString("A", "=", "dflt", 255, &result), "dflt");
    // A bad key name is reported as kBadName in place of the file's error.
    EXPECT_EQ(result.error, ProfileError::kBadName);
  }
}

// A save cut short where its new file is complete but not yet in place: the
// old file stays whole, and the next save removes what the cut one left.
TEST_F(IniProfileTest, SaveCutShortLeavesTheOldFileAndTheNextSaveNoStrayFile) {
  const std::string path = PathOf("cut.ini");
  const std::string old = "[A]\r\nk=old\r\n";
  // Where the save is stopped: before the replace, or once its new file has a name.
  enum class Stop { kBeforeNamed, kNamed };
  struct Case {
    const char* name;
    bool namedFileOnly;
    Stop at;
    bool kill;       // else the step fails with EIO
    bool strayLeft;  // a killed save leaves its file only once it has a name
  };
  // A killed save leaves its file only once that file has a name; a failing step removes its own
  // file. With namedFileOnly the new file is named from the start.
  const Case cases[] = {
      {"unnamed, killed before its name", false, Stop::kBeforeNamed, true, false},
      {"unnamed, killed once named", false, Stop::kNamed, true, true},
      {"unnamed, failing once named", false, Stop::kNamed, false, false},
      {"named, killed", true, Stop::kBeforeNamed, true, true},
      {"named, failing", true, Stop::kBeforeNamed, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(path, old);
    FileReplaceSeams seams;
    seams.namedFileOnly = c.namedFileOnly;
    // A reference to the hook this case stops at, so assigning stop sets that hook in seams.
    std::function<int()>& stop = c.at == Stop::kNamed ? seams.named : seams.beforeReplace;
    if (c.kill) {
      stop = [] {
        raise(SIGKILL);
        return 0;
      };
      // The kill happens in a forked child, so SIGKILL ends only that process, and the seams set
      // there never reach the parent.
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        SetFileReplaceSeamsForTest(seams);
        IniProfile(path).WriteString("A", "k", "new");
        // _exit ends the child without running test teardown; it is reached only if the kill did
        // not happen.
        _exit(0);
      }
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      // The child must have died from the signal.
      EXPECT_TRUE(WIFSIGNALED(status));
    } else {
      // Returning EIO makes that step fail as an I/O error.
      stop = [] { return EIO; };
      SetFileReplaceSeamsForTest(seams);
      const ProfileResult result = IniProfile(path).WriteString("A", "k", "new");
      // The seams are cleared at once so the next save in this case runs without them.
      SetFileReplaceSeamsForTest({});
      EXPECT_EQ(result.error, ProfileError::kIoError);
      EXPECT_NE(result.message.find(path), std::string::npos);
    }
    // In every case the old file stays whole.
    EXPECT_EQ(ReadBytes(path), old);
    const std::set<std::string> left = Entries(dir_);
    EXPECT_EQ(left.size(), c.strayLeft ? 2u : 1u);
    for (const std::string& name : left) {
      if (name != "cut.ini") {
        // A stray file bears the target's name behind a leading dot, followed by a fixed temporary
        // marker.
        EXPECT_EQ(name.rfind(".cut.ini.trainradio-tmp.", 0), 0u) << name;
      }
    }

    // The next save removes what the killed one left and writes the file whole.
    ASSERT_TRUE(IniProfile(path).WriteString("A", "k", "next").ok());
    // The next save writes the whole file and removes the stray, so only cut.ini is left.
    EXPECT_EQ(ReadBytes(path), "[A]\r\nk=next\r\n");
    EXPECT_EQ(Entries(dir_), (std::set<std::string>{"cut.ini"}));
  }
}

// With namedFileOnly the new file has a name from the start; the save must still keep the old mode
// and leave no extra file.
TEST_F(IniProfileTest, NamedNewFileKeepsModeAndReplacesAtomically) {
  const std::string path = PathOf("named.ini");
  WriteBytes(path, "[A]\r\nk=old\r\n");
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
  FileReplaceSeams seams;
  seams.namedFileOnly = true;
  SetFileReplaceSeamsForTest(seams);
  const ProfileResult result = IniProfile(path).WriteString("A", "k", "new");
  SetFileReplaceSeamsForTest({});
  ASSERT_TRUE(result.ok()) << result.message;
  EXPECT_EQ(ReadBytes(path), "[A]\r\nk=new\r\n");
  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Entries(dir_), (std::set<std::string>{"named.ini"}));
}

}  // namespace
}  // namespace trainradio
