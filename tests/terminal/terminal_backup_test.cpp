// What status part 2 says after a page's guarded write: the write's own
// outcome (its success text, or that the read-back found differences) and
// the backup it left, never the success line of a read-back step.

#include "terminal/terminal_backup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "exchange/write_guards.h"
#include "terminal/basic_info_layout.h"
#include "terminal/terminal_test_support.h"

namespace trainradio {
namespace {

using testing::CommonBlock;

// A radio that answers every read with what the last write of that part sent
// (the write's payload and the read's answer share their layout), or with a
// start value of its own before any write, or always when it ignores writes.
class EchoRadio {
 public:
  explicit EchoRadio(bool ignoresWrites) : ignoresWrites_(ignoresWrites) {}

  // The answer to a request; empty for a request it does not know.
  Bytes Answer(const Bytes& request) {
    const std::uint8_t code = request[frame::kOffsetCode];
    const Bytes payload(request.begin() + 4, request.end() - 1);
    if (const auto read = kReadOfWrite.find(code); read != kReadOfWrite.end()) {
      if (!ignoresWrites_) held_[read->second] = payload;
      return testing::FakeLink::Response(static_cast<std::uint8_t>(code + 1));
    }
    if (code == 0x99) return testing::FakeLink::Response(0x9A, {0, 0, 0, 0, 0, 0, 'V', '1', 0});
    const auto held = held_.find(code);
    if (held != held_.end()) return testing::FakeLink::Response(static_cast<std::uint8_t>(code + 1), held->second);
    const auto start = StartValues().find(code);
    if (start == StartValues().end()) return {};
    Bytes answer = start->second;
    // A group or channel read is answered for the group or channel asked.
    if (code == 0x16 || code == 0x1E) answer[1] = payload[1];
    if (code == 0x72) answer[5] = payload[2];
    return testing::FakeLink::Response(static_cast<std::uint8_t>(code + 1), answer);
  }

 private:
  static const std::map<std::uint8_t, Bytes>& StartValues() {
    static const std::map<std::uint8_t, Bytes> values = {
        {0x22, CommonBlock(30, 5, 0x4F, 0x11, 0x44, 0xCC, 0x03, 0x00, 0x22)},
        {0x16, Bytes(98, 0x11)},
        {0x1E, Bytes(50, 0x00)},
        {0x7A, {0x00, 0x00, 0x80}},
        {0x52, Bytes(87, 0x00)},
        {0x72, {0x00, 0x01, 0x09, 0x09, 0x01, 0x00}},
        {0x76, [] {
           Bytes keys = {0x00, 0x01, 0x03, 0xE8, 0x01, 0xF4, 0x17, 0x70};
           keys.insert(keys.end(), 21, 0x80);
           return keys;
         }()},
    };
    return values;
  }
  inline static const std::map<std::uint8_t, std::uint8_t> kReadOfWrite = {
      {0x20, 0x22}, {0x14, 0x16}, {0x1C, 0x1E}, {0x78, 0x7A}, {0x50, 0x52}, {0x70, 0x72}, {0x74, 0x76}};

  bool ignoresWrites_;
  std::map<std::uint8_t, Bytes> held_;
};

struct StatusCase {
  const char* name;
  bool basicPage;  // else the user page
  int button;
  bool backup;
  bool radioIgnoresWrites;
  std::string status;  // before ", 已备份: <file>" when backed up
};

void PrintTo(const StatusCase& c, std::ostream* os) {
  *os << c.name << ": button " << c.button << (c.backup ? ", backup" : "")
      << (c.radioIgnoresWrites ? ", radio keeps its values" : "") << " -> " << c.status;
}

class WriteStatusTest : public ::testing::TestWithParam<StatusCase>, public testing::ContainerFixture {
 protected:
  // Answers every request the pages send until none is left.
  void AnswerAll(EchoRadio& radio) {
    for (std::size_t answered = 0; answered < link.writes.size() && answered < 100; ++answered) {
      const Bytes answer = radio.Answer(link.writes[answered]);
      if (!answer.empty()) Respond(answer[frame::kOffsetCode], Bytes(answer.begin() + 4, answer.end() - 1));
    }
  }
};

TEST_P(WriteStatusTest, TheStatusNamesTheWholeWrite) {
  const StatusCase& c = GetParam();
  state.verifyAfterWrite = true;
  state.backupBeforeWrite = c.backup;
  state.backupDirectory = (dir / "backups").string();
  EchoRadio radio(c.radioIgnoresWrites);
  ui::Window& page = c.basicPage ? static_cast<ui::Window&>(basic()) : static_cast<ui::Window&>(user());
  ASSERT_TRUE(page.Click(c.button));
  AnswerAll(radio);

  std::string expected = c.status;
  if (c.backup) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "backups")) {
      names.push_back(entry.path().filename().string());
    }
    ASSERT_EQ(names.size(), 1u);
    expected += kBackedUpStatus + names[0];
  }
  EXPECT_EQ(status[kStatusOperation], expected);
  // No read-back step's success text and no success over a difference, not even for a moment.
  for (const auto& [part, text] : statusHistory) {
    if (part != kStatusOperation) continue;
    EXPECT_EQ(text.find("读取成功"), std::string::npos) << text;
    if (c.radioIgnoresWrites) {
      EXPECT_EQ(text.find("设置成功"), std::string::npos) << text;
    }
  }
  const std::vector<std::string> boxes = BoxTexts();
  const bool verifyBox = !boxes.empty() && host.messageBoxes().back().caption == kVerifyFailedCaption;
  EXPECT_EQ(verifyBox, c.radioIgnoresWrites);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteStatusTest,
    ::testing::Values(
        StatusCase{"BasicVerified", true, kIdWriteButton, false, false, "数据设置成功"},
        StatusCase{"BasicVerifyFoundDifferences", true, kIdWriteButton, false, true, kVerifyDifferentStatus},
        StatusCase{"BasicBackedUpAndVerified", true, kIdWriteButton, true, false, "数据设置成功"},
        StatusCase{"BasicBackedUpVerifyFoundDifferences", true, kIdWriteButton, true, true, kVerifyDifferentStatus},
        StatusCase{"KeysVerified", false, kIdWriteKeysButton, false, false, "按键设置成功"},
        StatusCase{"KeysVerifyFoundDifferences", false, kIdWriteKeysButton, false, true, kVerifyDifferentStatus},
        StatusCase{"IdentityBackedUpAndVerified", false, kIdUserWriteButton, true, false, "身份信息设置成功"},
        StatusCase{"DispatchBackedUpAndVerified", false, kIdWriteDispatchButton, true, false, "列调参数设置成功"}),
    [](const ::testing::TestParamInfo<StatusCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace trainradio
