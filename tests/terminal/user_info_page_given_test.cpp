// The user page's writes ask before they send a part nobody gave: the
// identity, a channel's dispatch parameters, the keys.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "terminal/ungiven_test_support.h"
#include "terminal/user_info_test_support.h"

namespace trainradio {
namespace {

using testing::Concat;
using testing::FakeLink;
using testing::GbkBytes;

// Answer for the 0x23 request in the read chain; the identity cases only need the page to accept
// it.
const Bytes kCommonAnswer = {0x00, 0x01, 0x3C, 0x00, 0x4F, 0x22, 0x44, 0xCC, 0x03, 0x00, 0x22, 0x00};

// Payload for the 0x53 answer, where index i holds frame byte i + 4. Bytes 7 and 8 carry 0x03 and
// 0x04, which the page shows as identity code 3*256+4 = 772. The GBK name starts at frame byte 9.
Bytes IdentityAnswer() {
  Bytes identity(87, 0x00);  // bytes 4..90
  identity[7 - 4] = 0x03;
  identity[8 - 4] = 0x04;
  const Bytes name = GbkBytes("张三");
  std::copy(name.begin(), name.end(), identity.begin() + (9 - 4));
  return identity;
}

// 0x73 payload with dispatch 10, staff 7 and radio type code 0 (handheld). The last byte holds
// channel − 1, the same form the read request uses for its channel.
Bytes DispatchAnswer(int channel) { return {0x00, 0x01, 0x0A, 0x07, 0x00, static_cast<std::uint8_t>(channel - 1)}; }

// 1000, 500 and 6000 ms; every key enabled.
Bytes KeysAnswer() {
  // The three times are two-byte big-endian values, for example 0x03E8 = 1000. Each of the 21 key
  // bytes has only bit 7 set, which the keys decoding turns into a checked key box and an
  // unchecked test box.
  Bytes payload = {0x00, 0x01, 0x03, 0xE8, 0x01, 0xF4, 0x17, 0x70};
  payload.insert(payload.end(), 21, 0x80);
  return payload;
}

// Adds helpers that bring each part of the page to a given or ungiven state before a write button
// is pressed.
class UserUngivenTest : public ::testing::Test, public testing::UngivenFixture {
 public:
  // The identity read; `complete` false times it out before the identity's answer.
  void ReadIdentity(bool complete = true) {
    // Each Respond answers the request the page has outstanding, and that answer makes the page
    // send the next one. The version, common and identity answers must therefore come in this
    // order. Advancing 2000 ms reaches the page's timeout while the identity request waits.
    user().Click(kIdUserReadButton);
    Respond(0x9A, {0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 'V', 0x00});
    Respond(0x23, kCommonAnswer);
    if (complete) {
      Respond(0x53, IdentityAnswer());
    } else {
      host.Advance(2000);
    }
  }
  void ReadDispatch(int channel, bool complete = true) {
    // The channel is typed before the press, so the request and whatever its answer gives belong
    // to that channel.
    user().Type(kIdChannelEdit, std::to_string(channel));
    user().Click(kIdReadDispatchButton);
    if (complete) {
      Respond(0x73, DispatchAnswer(channel));
    } else {
      host.Advance(2000);
    }
  }
  void ReadKeys(bool complete = true) {
    user().Click(kIdReadKeysButton);
    if (complete) {
      Respond(0x77, KeysAnswer());
    } else {
      host.Advance(2000);
    }
  }
  void LoadFile() {
    // Saving and then opening the same file marks as given whatever parts the file holds. The keys
    // are not among them, as FileHoldsNoKeys shows.
    Save(dir / "Train.ini");
    Open(dir / "Train.ini");
  }
  // Presses a write button with the question answered `answer`.
  void Write(int button, int answer) {
    // Earlier boxes and frames are cleared so the checks see only this press. The answer rule
    // matches only boxes containing kUngivenHeading and is removed afterwards, so it cannot answer
    // a later box.
    host.ClearMessageBoxes();
    link.writes.clear();
    host.AnswerMessageBoxesContaining(kUngivenHeading, answer);
    user().Click(button);
    host.ClearMessageBoxRules();
  }
};

struct UserAskCase {
  const char* name;
  int button;
  // Brings the case's own fixture to its state before the write button is pressed.
  std::function<void(UserUngivenTest&)> before;
  const char* asked;  // the part's label; "" when nothing is asked
  bool refused = false;  // a value check refuses the write before anything is asked
};

void PrintTo(const UserAskCase& c, std::ostream* os) {
  *os << c.name << " (button " << c.button << "): " << (c.refused ? "refused" : "asks for [" + std::string(c.asked) + "]");
}

class UserAskTest : public UserUngivenTest, public ::testing::WithParamInterface<UserAskCase> {};

TEST_P(UserAskTest, AWriteAsksOnlyForAPartNobodyGave) {
  const UserAskCase& c = GetParam();
  c.before(*this);
  // Answering 取消 lets a test tell a question from a write: any question leaves link.writes empty.
  Write(c.button, ui::kIdCancel);
  const std::vector<std::string> expected =
      std::string(c.asked).empty() ? std::vector<std::string>{} : std::vector<std::string>{c.asked};
  EXPECT_EQ(AskedLabels(), expected) << Question();
  // 取消 sends nothing; a part that was given goes out without a question.
  EXPECT_EQ(link.writes.empty(), !expected.empty() || c.refused);
  // A refused case shows a box that is not the question, such as the field-problems box, and sends
  // nothing.
  EXPECT_EQ(!BoxTexts().empty() && Question().empty(), c.refused) << ::testing::PrintToString(BoxTexts());
}

// Leaves the page at its start values, where no part has been given.
const auto kNothing = [](UserUngivenTest&) {};

// The identity counts as given after a complete read chain, a file load, a typed owner name, or a
// backup opened with a 0x53 answer. A later timed-out read or a reopened port takes that back.
INSTANTIATE_TEST_SUITE_P(
    Identity, UserAskTest,
    ::testing::Values(
        UserAskCase{"NeverRead", kIdUserWriteButton, kNothing, "身份信息"},
        UserAskCase{"Read", kIdUserWriteButton, [](UserUngivenTest& f) { f.ReadIdentity(); }, ""},
        // The read emptied the identity code: the write is refused until it is formed again.
        UserAskCase{"ReadTimedOutBeforeTheIdentity", kIdUserWriteButton,
                    [](UserUngivenTest& f) { f.ReadIdentity(false); }, "", true},
        UserAskCase{"ReadThenAReadTimedOutThenTheCodeFormedAgain", kIdUserWriteButton,
                    [](UserUngivenTest& f) {
                      f.ReadIdentity();
                      f.ReadIdentity(false);
                      // SetText forms the code again but, unlike Type in OwnerNameTyped, does not
                      // make the identity given. The question therefore returns instead of the
                      // refusal.
                      f.user().SetText(kIdStaffNumberEdit, "1");
                    },
                    "身份信息"},
        UserAskCase{"ReadThenThePortOpenedAgain", kIdUserWriteButton,
                    [](UserUngivenTest& f) {
                      f.ReadIdentity();
                      // Reopening the port drops what was read before.
                      f.ReopenPort();
                    },
                    "身份信息"},
        UserAskCase{"FileLoaded", kIdUserWriteButton, [](UserUngivenTest& f) { f.LoadFile(); }, ""},
        UserAskCase{"OwnerNameTyped", kIdUserWriteButton,
                    [](UserUngivenTest& f) { f.user().Type(kIdOwnerNameEdit, "李四"); }, ""},
        // The identity code follows the dispatch numbers; the owner texts are still nobody's.
        UserAskCase{"DispatchNumberTyped", kIdUserWriteButton,
                    [](UserUngivenTest& f) { f.user().Type(kIdDispatchNumberEdit, "3"); }, "身份信息"},
        UserAskCase{"BackupOpened", kIdUserWriteButton,
                    [](UserUngivenTest& f) { f.OpenBackupOf({FakeLink::Response(0x53, IdentityAnswer())}); }, ""}),
    [](const ::testing::TestParamInfo<UserAskCase>& p) { return std::string(p.param.name); });

// A dispatch read covers only its own channel. A file load counts for any channel, and a spun
// staff number or a clicked radio type also makes the parameters given.
INSTANTIATE_TEST_SUITE_P(
    Dispatch, UserAskTest,
    ::testing::Values(
        UserAskCase{"NeverRead", kIdWriteDispatchButton, kNothing, "信道1 列调参数"},
        UserAskCase{"Read", kIdWriteDispatchButton, [](UserUngivenTest& f) { f.ReadDispatch(1); }, ""},
        UserAskCase{"ReadTimedOut", kIdWriteDispatchButton, [](UserUngivenTest& f) { f.ReadDispatch(1, false); },
                    "信道1 列调参数"},
        UserAskCase{"ReadForAnotherChannel", kIdWriteDispatchButton,
                    [](UserUngivenTest& f) {
                      f.ReadDispatch(1);
                      // The spin moves to channel 2, which nobody read, so the question names
                      // channel 2.
                      f.user().PressSpin(kIdChannelSpin, 1);
                    },
                    "信道2 列调参数"},
        UserAskCase{"FileLoadedCountsForAnyChannel", kIdWriteDispatchButton,
                    [](UserUngivenTest& f) {
                      f.LoadFile();
                      // Channel 7 was never read, yet the loaded file covers it.
                      f.user().Type(kIdChannelEdit, "7");
                    },
                    ""},
        UserAskCase{"StaffNumberSpun", kIdWriteDispatchButton,
                    [](UserUngivenTest& f) { f.user().PressSpin(kIdStaffNumberSpin, 1); }, ""},
        UserAskCase{"RadioTypeClicked", kIdWriteDispatchButton,
                    [](UserUngivenTest& f) { f.user().Click(kIdLocomotiveRadio); }, ""},
        UserAskCase{"BackupOpenedForItsChannel", kIdWriteDispatchButton,
                    [](UserUngivenTest& f) { f.OpenBackupOf({FakeLink::Response(0x73, DispatchAnswer(5))}); }, ""}),
    [](const ::testing::TestParamInfo<UserAskCase>& p) { return std::string(p.param.name); });

// The keys are given by a read, a clicked key box, a typed time or a backup with a 0x77 answer. A
// file load does not give them.
INSTANTIATE_TEST_SUITE_P(
    Keys, UserAskTest,
    ::testing::Values(
        UserAskCase{"NeverRead", kIdWriteKeysButton, kNothing, "按键设置"},
        UserAskCase{"Read", kIdWriteKeysButton, [](UserUngivenTest& f) { f.ReadKeys(); }, ""},
        // The read emptied the times: nothing goes out until they are filled in again.
        UserAskCase{"ReadTimedOut", kIdWriteKeysButton,
                    [](UserUngivenTest& f) {
                      f.ReadKeys();
                      // The second read empties the times before it times out, as
                      // ReadKeysClearsTheKeySettingsFirst shows, so the range check refuses the
                      // write before anything is asked.
                      f.ReadKeys(false);
                    },
                    "", true},
        UserAskCase{"ReadThenThePortOpenedAgain", kIdWriteKeysButton,
                    [](UserUngivenTest& f) {
                      f.ReadKeys();
                      // As with the identity, reopening the port drops the keys read before.
                      f.ReopenPort();
                    },
                    "按键设置"},
        UserAskCase{"FileHoldsNoKeys", kIdWriteKeysButton, [](UserUngivenTest& f) { f.LoadFile(); }, "按键设置"},
        UserAskCase{"KeyBoxClicked", kIdWriteKeysButton, [](UserUngivenTest& f) { f.user().Click(KeyBoxId(15)); },
                    ""},
        UserAskCase{"TimeTyped", kIdWriteKeysButton,
                    [](UserUngivenTest& f) { f.user().Type(kIdLongPressEdit, "1200"); }, ""},
        UserAskCase{"BackupOpened", kIdWriteKeysButton,
                    [](UserUngivenTest& f) { f.OpenBackupOf({FakeLink::Response(0x77, KeysAnswer())}); }, ""}),
    [](const ::testing::TestParamInfo<UserAskCase>& p) { return std::string(p.param.name); });

// The question lists the values as they would go out. Its default button is the second, so the box
// resolves to 取消: nothing is sent, and the write button stays enabled because no chain started.
// Answering 确定 sends the key write frame, whose byte 3 is 0x74 as in the page tests' request
// table.
TEST_F(UserUngivenTest, KeyWriteOnANeverReadPageAsksAndEnterSendsNothing) {
  user().Click(kIdWriteKeysButton);
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  const ui::ShownMessageBox box = host.messageBoxes()[0];
  EXPECT_EQ(box.text,
            "以下内容未从电台或文件取得，将按页面当前值写入电台：\n"
            "按键设置: 按键全部不勾选（所有按键停用），测机全部不勾选，时限 1000/500/6000 毫秒。\n"
            "是否继续?");
  EXPECT_EQ(box.flags, ui::mb::kOkCancel | ui::mb::kIconQuestion | ui::mb::kDefaultButton2);
  EXPECT_EQ(box.answer, ui::kIdCancel);
  EXPECT_TRUE(link.writes.empty());
  EXPECT_TRUE(user().IsEnabled(kIdWriteKeysButton));

  // Chosen with 确定, the keys go out as the page shows them.
  Write(kIdWriteKeysButton, ui::kIdOk);
  ASSERT_EQ(link.writes.size(), 1u);
  EXPECT_EQ(link.writes[0][3], 0x74);
}

// The identity code in the question is formed from dispatch 1 and the typed staff number 3:
// 1*256+3 = 259.
TEST_F(UserUngivenTest, TheQuestionNamesTheIdentityAndTheDispatchParametersAsTheyWouldGoOut) {
  user().Type(kIdStaffNumberEdit, "3");
  Write(kIdUserWriteButton, ui::kIdCancel);
  EXPECT_EQ(Question(),
            "以下内容未从电台或文件取得，将按页面当前值写入电台：\n"
            "身份信息: 身份码 259，机主姓名 空，机主身份信息 空，鉴权使能。\n"
            "是否继续?");
  // Edited while channel 1 was shown: channel 100 is another channel's part.
  user().Click(kIdSectionChiefRadio);
  user().Type(kIdChannelEdit, "100");
  Write(kIdWriteDispatchButton, ui::kIdCancel);
  EXPECT_EQ(Question(),
            "以下内容未从电台或文件取得，将按页面当前值写入电台：\n"
            "信道100 列调参数: 调号 1，编号 3，区长台。\n"
            "是否继续?");
}

}  // namespace
}  // namespace trainradio
