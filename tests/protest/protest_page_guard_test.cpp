// Where the backup before a write and the read-back after it leave the radio:
// every switch they send goes to a point the radio's band names or back to the
// one the page last chose, and a write without a point lands where it would
// have landed without them.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "exchange/write_guards.h"
#include "protest/protest_backup.h"
#include "protest_test_support.h"

namespace trainradio::protest {
namespace {

using testing::ProTestPageTest;
using testing::ResponderRadio;

// Which click, if any, runs and is answered before the write; kNothing clicks nothing, so the
// write starts with no earlier switch or read.
enum class Before { kNothing, kTestSwitch, kLowSwitch, kReadBasic };

// One row of the table: backup and verify are copied into state.backupBeforeWrite and
// state.verifyAfterWrite just before the write, and wire is compared with WireOf over the write's
// traffic.
struct GuardCase {
  const char* name;
  Before before;
  bool backup;
  bool verify;
  // What goes out after the write button: request codes in hex, a switch
  // with its selector ("10F1").
  const char* wire;
  bool asked;            // whether to write without a backup
  // The button given to any box containing "是否不备份"; rows that leave it at kIdCancel cancel that
  // question, and rows where it is never asked never use it.
  int answer = ui::kIdCancel;
};

// gtest prints the parameter with this overload in failure messages, so a failing row shows its
// name and options instead of raw bytes.
void PrintTo(const GuardCase& c, std::ostream* os) {
  *os << c.name << " (backup " << c.backup << ", verify " << c.verify << ", answer " << c.answer << ")";
}

// Byte 3 of each write is its request code; for a band switch byte 6 is the selector, written
// after "10". For example, a 0x91 request gives "91" and a switch with selector 0xF1 gives "10F1",
// joined by single spaces.
std::string WireOf(const std::vector<Bytes>& writes, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < writes.size(); ++i) {
    // Four hex digits plus the terminator fit in eight bytes.
    char code[8];
    const Bytes& w = writes[i];
    if (w[3] == code::kSwitchBand) {
      std::snprintf(code, sizeof code, "10%02X", w[6]);
    } else {
      std::snprintf(code, sizeof code, "%02X", w[3]);
    }
    // No separator goes before the first code, so the text has no leading space and an empty range
    // gives "".
    out += (out.empty() ? "" : " ") + std::string(code);
  }
  return out;
}

class ProtestGuardTest : public ProTestPageTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(ProtestGuardTest, SwitchesOnlyToKnownPointsAndBack) {
  const GuardCase& c = GetParam();
  ProTestPage& p = Start();
  ResponderRadio radio;
  state.backupDirectory = PathOf("backups");
  Bytes testSwitch;
  // The first write after the test switch click is its frame, kept to compare with any switch to
  // selector 0xF0 sent during the write.
  if (c.before == Before::kTestSwitch) {
    ASSERT_TRUE(p.Click(kIdTestSwitchButton));
    testSwitch = link.writes.front();
  } else if (c.before == Before::kLowSwitch) {
    ASSERT_TRUE(p.Click(kIdLowSwitchButton));
  } else if (c.before == Before::kReadBasic) {
    ASSERT_TRUE(p.Click(kIdReadBasicButton));
  }
  // The setup's exchanges are all answered, so the page is idle when the write begins.
  AnswerAll(radio);
  // The options are set after the setup, so only the write and its guards see them.
  state.backupBeforeWrite = c.backup;
  state.verifyAfterWrite = c.verify;
  host.AnswerMessageBoxesContaining("是否不备份", c.answer);
  // The write's traffic starts at this index; WireOf and the 0xF0 check look only from here on.
  const std::size_t from = link.writes.size();

  ASSERT_TRUE(p.Type(kIdPowerControlEdit, "200"));
  ASSERT_TRUE(p.Click(kIdWriteBasicButton));
  // One call lets the whole chain run: backup, write and read-back.
  AnswerAll(radio);

  EXPECT_EQ(WireOf(link.writes, from), c.wire);
  bool asked = false;
  // The no-point question must default to its second button, and no box may report a failed backup
  // or carry the verify caption.
  for (const auto& box : host.messageBoxes()) {
    if (box.text == kNoPointWriteQuestion) {
      asked = true;
      EXPECT_EQ(box.flags & ui::mb::kDefaultButton2, ui::mb::kDefaultButton2) << "取消 is the default";
    }
    EXPECT_EQ(box.text.find("备份失败"), std::string::npos) << box.text;
    EXPECT_NE(box.caption, kProtestVerifyCaption) << box.text;
  }
  EXPECT_EQ(asked, c.asked);
  // A switch to the test channel carries the test frequencies the page sent.
  for (std::size_t i = from; i < link.writes.size(); ++i) {
    const Bytes& w = link.writes[i];
    // When no test switch was clicked, testSwitch is empty, so any 0xF0 switch fails this check;
    // those rows thus also prove that no such switch is sent.
    if (w[3] == code::kSwitchBand && w[6] == 0xF0) {
      EXPECT_EQ(w, testSwitch);
    }
  }
}

// In the no-point rows the wire has no "10" switch at all, and cancelling the question sends
// nothing. The low-point row switches to F1 for the read-back and ends with "10F1", back at the
// point the page chose.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProtestGuardTest,
    ::testing::Values(
        GuardCase{"NoPointNoSwitchBackupAskedCancelled", Before::kNothing, true, true, "", true},
        GuardCase{"NoPointNoSwitchWrittenWithoutBackup", Before::kNothing, true, true, "91 9D 93", true, ui::kIdOk},
        GuardCase{"AfterReadBasicWrittenWithoutBackup", Before::kReadBasic, true, false, "91", true, ui::kIdOk},
        GuardCase{"NoPointReadBackWithoutSwitch", Before::kNothing, false, true, "91 9D 93", false},
        GuardCase{"NoPointUnguarded", Before::kNothing, false, false, "91", false},
        GuardCase{"TestChannelBackAfterBackupNoSwitchInReadBack", Before::kTestSwitch, true, true,
                  "99 9D 10F1 93 10F2 93 10F3 93 10F1 93 10F2 93 10F3 93 10F0 91 9D 93", false},
        GuardCase{"LowPointReadAtItsPointAndBack", Before::kLowSwitch, true, true,
                  "99 9D 10F1 93 10F2 93 10F3 93 10F1 93 10F2 93 10F3 93 10F1 91 9D 10F1 93 10F1", false}),
    [](const ::testing::TestParamInfo<GuardCase>& param) { return std::string(param.param.name); });

// One write, with its options and the status it should leave; rows where the radio keeps its set
// expect kVerifyDifferentStatus.
struct StatusCase {
  const char* name;
  bool backup;
  bool verify;
  bool radioKeepsItsSet;
  std::string status;  // before ", 已备份: <file>" when backed up
};

void PrintTo(const StatusCase& c, std::ostream* os) {
  *os << c.name << " (backup " << c.backup << ", verify " << c.verify << ") -> " << c.status;
}

class ProtestWriteStatusTest : public ProTestPageTest, public ::testing::WithParamInterface<StatusCase> {};

// After the read-back switched back to the page's point, the status still
// names the write, not the switch.
TEST_P(ProtestWriteStatusTest, TheStatusNamesTheWholeWrite) {
  const StatusCase& c = GetParam();
  ProTestPage& p = Start();
  ResponderRadio radio;
  // When true, the responder keeps its own set, so the read-back differs from what was written.
  radio.keepsItsSets = c.radioKeepsItsSet;
  state.backupDirectory = PathOf("backups");
  // The low switch runs first so that the read-back has a point to switch back to before the
  // status is set.
  ASSERT_TRUE(p.Click(kIdLowSwitchButton));
  AnswerAll(radio);
  state.backupBeforeWrite = c.backup;
  state.verifyAfterWrite = c.verify;
  ASSERT_TRUE(p.Type(kIdPowerControlEdit, "200"));
  ASSERT_TRUE(p.Click(kIdWriteBasicButton));
  AnswerAll(radio);

  std::string expected = c.status;
  if (c.backup) {
    std::vector<std::string> names;
    // The backup file's name is taken from the directory; exactly one file must exist, and its
    // name follows kBackedUpStatus.
    for (const auto& entry : std::filesystem::directory_iterator(PathOf("backups"))) {
      names.push_back(entry.path().filename().string());
    }
    ASSERT_EQ(names.size(), 1u);
    expected += kBackedUpStatus + names[0];
  }
  EXPECT_EQ(status[kStatusOperation], expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProtestWriteStatusTest,
    ::testing::Values(StatusCase{"Unguarded", false, false, false, "基本参数设置成功"},
                      StatusCase{"Verified", false, true, false, "基本参数设置成功"},
                      StatusCase{"VerifyFoundADifference", false, true, true, kVerifyDifferentStatus},
                      StatusCase{"BackedUpAndVerified", true, true, false, "基本参数设置成功"},
                      StatusCase{"BackedUpVerifyFoundADifference", true, true, true, kVerifyDifferentStatus}),
    [](const ::testing::TestParamInfo<StatusCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace trainradio::protest
