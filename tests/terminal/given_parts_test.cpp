/*
 * Tests the record of which terminal parts count as given, and the text of the prompt that lists
 * ungiven parts before a write. The parameterised cases feed a sequence of Give calls, optionally
 * followed by PortOpened, then ask about group or channel 2. In these cases a later Give of a part
 * replaces the earlier one. PortOpened drops only parts that came from a radio read; file, backup
 * and edited sources survive it. The value helpers that summarise channels, number runs and short
 * texts are checked with fixed inputs and exact expected strings.
 */
#include "terminal/given_parts.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace trainradio {
namespace {

// What happens to a part, and whether it then counts as given for group or channel 2.
struct GivenCase {
  const char* name;
  // Each pair is a source and the group or channel it was given for; nullopt means the part is
  // given for every index, as the ForAnyGroup case shows.
  std::vector<std::pair<PartSource, std::optional<int>>> given;  // in order
  bool portOpenedAfter;
  bool givenFor2;
};

void PrintTo(const GivenCase& c, std::ostream* os) {
  *os << c.name << (c.portOpenedAfter ? ", then the port opened" : "");
}

class GivenPartsTest : public ::testing::TestWithParam<GivenCase> {};

TEST_P(GivenPartsTest, GivenByWhatAndForWhichIndex) {
  const GivenCase& c = GetParam();
  GivenParts parts;
  // Sources are applied in list order, so ReadThenAnotherGroupRead ends with only group 3 recorded
  // and asking for group 2 gives false.
  for (const auto& [source, index] : c.given) parts.Give(TerminalPart::kFrequencies, source, index);
  // PortOpened must come after every Give; ReadAfterAnEditForgotten shows that the radio read,
  // being last, decides the outcome.
  if (c.portOpenedAfter) parts.PortOpened();
  EXPECT_EQ(parts.IsGiven(TerminalPart::kFrequencies, 2), c.givenFor2);
  // Another part is not touched by what happened to this one.
  EXPECT_FALSE(parts.IsGiven(TerminalPart::kFunctions, 2));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GivenPartsTest,
    ::testing::Values(GivenCase{"Nothing", {}, false, false},
                      GivenCase{"ReadOfThatGroup", {{PartSource::kRadio, 2}}, false, true},
                      GivenCase{"ReadOfAnotherGroup", {{PartSource::kRadio, 1}}, false, false},
                      GivenCase{"ReadThenAnotherGroupRead", {{PartSource::kRadio, 2}, {PartSource::kRadio, 3}}, false,
                                false},
                      GivenCase{"ForAnyGroup", {{PartSource::kFile, std::nullopt}}, false, true},
                      GivenCase{"ReadForgottenWhenThePortOpens", {{PartSource::kRadio, 2}}, true, false},
                      GivenCase{"FileKeptWhenThePortOpens", {{PartSource::kFile, 2}}, true, true},
                      GivenCase{"BackupKeptWhenThePortOpens", {{PartSource::kBackup, 2}}, true, true},
                      GivenCase{"EditKeptWhenThePortOpens", {{PartSource::kEdited, 2}}, true, true},
                      GivenCase{"EditAfterAReadKept", {{PartSource::kRadio, 2}, {PartSource::kEdited, 2}}, true, true},
                      GivenCase{"ReadAfterAnEditForgotten", {{PartSource::kEdited, 2}, {PartSource::kRadio, 2}}, true,
                                false}),
    [](const ::testing::TestParamInfo<GivenCase>& p) { return std::string(p.param.name); });

TEST(GivenPartsForgetTest, AReadThatStartsTakesThePartBack) {
  GivenParts parts;
  // Give without an index records the part with no group or channel attached, and IsGiven without
  // an index then finds it.
  parts.Give(TerminalPart::kKeys, PartSource::kEdited);
  parts.Give(TerminalPart::kIdentity, PartSource::kFile);
  // Forget clears only the named part; identity, given from a file, stays given.
  parts.Forget(TerminalPart::kKeys);
  EXPECT_FALSE(parts.IsGiven(TerminalPart::kKeys));
  EXPECT_TRUE(parts.IsGiven(TerminalPart::kIdentity));
}

TEST(UngivenQuestionTest, NamesEveryPartOnALineOfItsOwn) {
  EXPECT_EQ(UngivenQuestion({{"信道组1 频率", "全部为 0"}, {"人工功率", "0（发送 FF）"}}),
            "以下内容未从电台或文件取得，将按页面当前值写入电台：\n"
            "信道组1 频率: 全部为 0；\n"
            "人工功率: 0（发送 FF）。\n"
            "是否继续?");
}

TEST(UngivenValueTest, ChannelsAreSummedUpByWhatTheySend) {
  const std::vector<int> channels{17, 18, 19, 20};
  struct Case {
    std::vector<std::string> transmit;
    std::vector<std::string> receive;
    std::string value;
  };
  // With all channels the same, one summary phrase is used; mixed channels are grouped into runs
  // of equal state, such as 17-18 and 19-20.
  const Case cases[] = {
      {{"0", "0", "0", "0"}, {"0", "0", "0", "0"}, "全部为 0"},
      {{"", "", "", ""}, {"", "", "", ""}, "全部为空（不编程）"},
      {{"4505250", "4505250", "4505250", "4505250"}, {"0", "0", "0", "4400000"}, "全部有频率"},
      {{"4505250", "4505250", "0", ""}, {"4400000", "0", "0", ""}, "信道 17-18 有频率，19 为 0，20 为空（不编程）"},
      // One text set is a channel with a frequency, whatever the other says.
      {{"0", "", "0", "0"}, {"4400000", "4400000", "0", "0"}, "信道 17-18 有频率，19-20 为 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(FrequenciesValue(channels, c.transmit, c.receive), c.value);
  }
  EXPECT_EQ(CheckedValue(channels, {true, true, true, true}), "全部勾选");
  EXPECT_EQ(CheckedValue(channels, {false, false, false, false}), "全部不勾选");
  // Checked channels are written as number runs, here 17 and 19-20, and the rest are described
  // with a single phrase.
  EXPECT_EQ(CheckedValue(channels, {true, false, true, true}), "信道 17、19-20 勾选，其余不勾选");
}

TEST(UngivenValueTest, NumberRangesAndShortTexts) {
  EXPECT_EQ(NumberRanges({}), "");
  EXPECT_EQ(NumberRanges({5}), "5");
  // Consecutive numbers join with a hyphen, and runs are separated by the ideographic comma; an
  // empty list gives an empty string.
  EXPECT_EQ(NumberRanges({1, 2, 3, 4, 7, 9, 10}), "1-4、7、9-10");
  EXPECT_EQ(ShortForm(""), "空");
  EXPECT_EQ(ShortForm("张三"), "“张三”");
  // ShortForm keeps up to eight characters, counted as characters rather than bytes, so eight CJK
  // characters fit whole.
  EXPECT_EQ(ShortForm("一二三四五六七八"), "“一二三四五六七八”");
  // A ninth character is cut and replaced by an ellipsis inside the quotes; ASCII text follows the
  // same eight-character limit.
  EXPECT_EQ(ShortForm("一二三四五六七八九"), "“一二三四五六七八…”");
  EXPECT_EQ(ShortForm("abcdefghij"), "“abcdefgh…”");
}

}  // namespace
}  // namespace trainradio
