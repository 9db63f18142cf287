/*
 * Checks the ini_detail index over raw file bytes. NameHash must agree with NamesEqual, which
 * folds ASCII letters but leaves the byte after a GBK lead as it is. IniIndex finds the first
 * section of a name and, inside it, the first line of a key. It does so whether asked one key at a
 * time through FindKey or in groups through FindKeys. It also reports the first stray line and the
 * first key above every header, as 1-based line numbers with 0 for none. IniSnapshot::ReadStrings
 * is checked against ReadString.
 */
#include "core/ini_index.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/ini_profile.h"

namespace trainradio::ini_detail {
namespace {

// Names that NamesEqual takes for one another, around the eight-byte steps
// of the hash and with two-byte characters among the letters.
TEST(NameHashTest, AgreesWithNamesEqual) {
  // Lengths 8, 9, 16 and 17 fall on both sides of the eight-byte steps. In the last pairs a letter
  // after a lead byte is a trail byte and keeps its case on both sides, while x and y fold.
  const std::pair<std::string, std::string> same[] = {
      {"a", "A"},
      {"Com1", "cOM1"},
      {"ABCDEFGH", "abcdefgh"},
      {"ABCDEFGHI", "abcdefghi"},
      {"SerialNumberFile", "serialnumberfile"},
      {"SerialNumberFileZ", "SERIALNUMBERFILEz"},
      {"\xB7\xA2" "Ab\xC9\xE4", "\xB7\xA2" "aB\xC9\xE4"},
      {"x\x81" "Ay", "X\x81" "AY"},
      {"", ""},
  };
  for (const auto& [a, b] : same) {
    SCOPED_TRACE(a);
    ASSERT_TRUE(NamesEqual(a, b));
    EXPECT_EQ(NameHash(a), NameHash(b));
  }
}

// One section with what its keys can look like, then a second section of
// the same name that does not count.
std::string BigSection() {
  // 3000 padding keys put the tested keys deep in a large section. A key in [Other] and a second
  // [big] lie outside the section a lookup may see.
  std::string text = "[Other]\r\nK=other\r\n[Big]\r\n";
  for (int i = 0; i < 3000; ++i) text += "Pad" + std::to_string(10000 + i) + "=" + std::to_string(i) + "\r\n";
  text +=
      "Dup=first\r\n"
      "dUP=second\r\n"
      "  Spaced Key  =  v  \r\n"
      ";Comment=no\r\n"
      "[NotHeader=yes\r\n"
      "\x81" "A=upper trail\r\n"
      "\x81" "a=lower trail\r\n"
      "Mixed\xB7\xA2" "Case=gbk\r\n"
      "noequals\r\n"
      "\r\n"
      "[big]\r\n"
      "Late=second section\r\n";
  return text;
}

struct Lookup {
  std::string key;
  std::optional<std::string> value;  // the raw bytes behind '='; nullopt: no such key
};

// The expected answers follow the rules: the first of Dup and dUP wins, and a line starting with
// ';' is a comment. "[NotHeader" is a key because its line has no ']'. Keys that differ only in a
// trail byte stay apart, and Late lies in the second [big], which does not count.
const std::vector<Lookup>& Lookups() {
  // Built once on first use, so every call returns the same vector.
  static const std::vector<Lookup> lookups = {
      {"dup", "first"},
      {"DUP", "first"},
      {"Spaced Key", "  v  "},
      {"Comment", std::nullopt},
      {"[NotHeader", "yes"},
      {"\x81" "A", "upper trail"},
      {"\x81" "a", "lower trail"},
      {"MIXED\xB7\xA2" "case", "gbk"},
      {"Late", std::nullopt},
      {"K", std::nullopt},
      {"pad10000", "0"},
      {"PAD12999", "2999"},
      {"noequals", std::nullopt},
      {"absent", std::nullopt},
  };
  return lookups;
}

// A KeyLine holds offsets into the content; the value is the slice from valueBegin up to end, so
// the blanks around it stay.
std::optional<std::string> ValueOf(std::string_view content, const std::optional<KeyLine>& line) {
  if (!line) return std::nullopt;
  return std::string(content.substr(line->valueBegin, line->end - line->valueBegin));
}

// The index answers alike whether it looks keys up one at a time in its
// table, a few in one pass over a section it has not indexed, or many.
TEST(IniIndexTest, EveryWayOfLookingUpFindsTheFirstLineOfAName) {
  const std::string content = BigSection();

  // Find and FindSection both take the name in any case, as "BIG" and "big" show.
  IniIndex byTable(content);
  Section* section = byTable.Find("BIG");
  ASSERT_NE(section, nullptr);
  for (const Lookup& l : Lookups()) {
    SCOPED_TRACE("table: " + l.key);
    EXPECT_EQ(ValueOf(content, byTable.FindKey(*section, l.key)), l.value);
  }

  // Groups of one, three and all keys. Each group size gets a new index, so its first FindKeys
  // call meets a section that has not been indexed yet.
  for (const std::size_t group : {std::size_t{1}, std::size_t{3}, Lookups().size()}) {
    IniIndex index(content);
    Section* big = index.FindSection("big");
    ASSERT_NE(big, nullptr);
    for (std::size_t from = 0; from < Lookups().size(); from += group) {
      std::vector<std::string_view> keys;
      // The last group is shorter when the keys do not divide evenly: 14 keys in threes give 3, 3,
      // 3, 3 and 2.
      for (std::size_t i = from; i < std::min(from + group, Lookups().size()); ++i) keys.push_back(Lookups()[i].key);
      const std::vector<std::optional<KeyLine>> found = index.FindKeys(*big, keys);
      // FindKeys answers each key in the order asked, one entry per key, with nullopt for those
      // not found.
      ASSERT_EQ(found.size(), keys.size());
      for (std::size_t i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE("groups of " + std::to_string(group) + ": " + std::string(keys[i]));
        EXPECT_EQ(ValueOf(content, found[i]), Lookups()[from + i].value);
      }
    }
  }
}

// A header's name runs from '[' to the first ']', trimmed of blanks, and what follows is ignored.
// So "[Tel]Set]" names Tel, and a line with no ']' is no header.
TEST(IniIndexTest, ASectionNameEndsAtItsFirstBracket) {
  struct Case {
    const char* name;
    std::string header;
    bool found;  // does [TelSet] hold K=1
  };
  const Case cases[] = {
      {"plain", "[TelSet]", true},
      {"comment behind", "[TelSet] ; kept by hand", true},
      {"doubled bracket", "[TelSet]]", true},
      {"text behind", "[TelSet]x]", true},
      {"blanks inside", "[ TelSet ]", true},
      {"another name first", "[Tel]Set]", false},
      {"no bracket", "[TelSet", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string content = c.header + "\r\nK=1\r\n";
    IniIndex index(content);
    Section* section = index.Find("TelSet");
    EXPECT_EQ(section != nullptr && ValueOf(content, index.FindKey(*section, "K")) == "1", c.found);
  }
}

// Key lines of two bytes ("=" and its end) are the shortest there are.
TEST(IniIndexTest, ASectionOfTheShortestKeyLinesIsIndexedWhole) {
  // Each "=" line has an empty key and no value. A thousand of them precede "Last", which is
  // written without a line end, under both kinds of line end.
  for (const char* end : {"\n", "\r\n"}) {
    std::string content = "[s]\n";
    for (int i = 0; i < 1000; ++i) content += std::string("=") + end;
    content += "Last=7";
    IniIndex index(content);
    Section* section = index.Find("s");
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(ValueOf(content, index.FindKey(*section, "last")), "7");
  }
}

// StrayLine gives the 1-based number of the first line that is no header, key, comment (';' or
// '#') or blank line, and 0 when there is none. A '[' line with '=' but no ']' counts as a key.
// Blanks and CRs alone count as blank, but a CR before '[' spoils the header.
TEST(IniIndexTest, StrayLineIsTheFirstLineThatIsNoneOfTheKnownKinds) {
  struct Case {
    const char* name;
    std::string content;
    std::size_t stray;
  };
  const Case cases[] = {
      {"empty file", "", 0},
      {"sections, keys, comments and blanks", "; c\r\n# c\r\n[s]\r\nk=v\r\n \t\r\n\r\n[t] x\nk2 = \n", 0},
      {"a word", "[s]\r\nk=v\r\nword\r\nalso\r\n", 3},
      {"last line without its end", "[s]\nk=v\nword", 3},
      {"header without ']'", "[s\n", 1},
      {"'[' with '=' but no ']'", "[s=1\n", 0},
      {"blanks and CRs only", " \r \r\n", 0},
      {"CR before a header", "\r[s]\n", 1},
      {"only the first one counts", "k=v\nfirst\nsecond\n", 2},
      {"'=' inside a two-byte character cannot be", "\xB7\xA2\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IniIndex(c.content).StrayLine(), c.stray);
  }
}

// A key above every section is found by no read: it is named instead.
TEST(IniIndexTest, KeyBeforeSectionIsTheFirstKeyAboveEveryHeader) {
  struct Case {
    const char* name;
    std::string content;
    std::size_t line;
  };
  const Case cases[] = {
      {"keys under a section", "; c\r\n[s]\r\nk=v\r\n", 0},
      {"a key first", "Directory=/srv/backups\r\n[Backup]\r\nKeep=3\r\n", 1},
      {"after comments, blanks and a word", "# c\r\n\r\n; d=e\r\nword\r\n k = v\r\n[s]\r\n", 5},
      {"a header without ']' is no section", "[s\nk=v\n", 2},
      {"only the first one counts", "a=1\nb=2\n[s]\n", 1},
      {"no section at all", "k=v\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IniIndex(c.content).KeyBeforeSection(), c.line);
  }
}

// Both calls cut to a buffer of 6. "a=b" cannot be a key, and both give the default for it.
TEST(IniSnapshotTest, ReadStringsGivesWhatReadStringGivesForEachKey) {
  const IniSnapshot snapshot = IniSnapshot::OfContent("big.ini", BigSection());
  std::vector<std::string> keys;
  for (const Lookup& l : Lookups()) keys.push_back(l.key);
  keys.push_back("a=b");  // cannot be a key: the default comes back
  // Four keys and then all of them, so ReadStrings is asked both for a few names and for many.
  for (const std::size_t count : {std::size_t{4}, keys.size()}) {
    const std::vector<std::string> asked(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(count));
    const std::vector<std::string> values = snapshot.ReadStrings("Big", asked, "(none)", 6);
    ASSERT_EQ(values.size(), asked.size());
    for (std::size_t i = 0; i < asked.size(); ++i) {
      SCOPED_TRACE(std::to_string(count) + " keys: " + asked[i]);
      EXPECT_EQ(values[i], snapshot.ReadString("Big", asked[i], "(none)", 6));
    }
  }
  // A missing section gives the default for every key asked.
  EXPECT_EQ(snapshot.ReadStrings("Absent", {"K"}, "d"), std::vector<std::string>{"d"});
}

}  // namespace
}  // namespace trainradio::ini_detail
