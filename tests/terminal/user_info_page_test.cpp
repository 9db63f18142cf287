/*
 * Tests the user information page on its own through UserPageFixture. It covers the dialog
 * template, the frame each of the six buttons sends, the read and write chains, and the decoding
 * of answers into fields. It also covers the checks that refuse a press before any frame, spin
 * wrapping, the identity code formed from the dispatch and staff numbers, the radio type's control
 * over the key settings, and the 2000 ms timeout. A press sends one request and marks the page
 * busy. Each Respond answers the outstanding request, after which the page either sends the next
 * request of its chain or finishes. The fixture records link writes, message boxes, log and
 * status, and the tests compare against those.
 */
#include "terminal/user_info_page.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "terminal/user_info_test_support.h"
#include "ui/field_problems.h"

namespace trainradio {
namespace {

using testing::Concat;
using testing::GbkBytes;

// The four radio-type buttons; the tests expect exactly one of them checked after each change.
constexpr std::array<int, 4> kRadios = {kIdHandheldRadio, kIdLocomotiveRadio, kIdSectionChiefRadio,
                                        kIdConventionalRadio};

// Every control that the radio type enables and disables together.
std::vector<int> KeySettingsControls() {
  // The key settings: both key buttons, the three time edits and, for every key, its key box and
  // its test box.
  std::vector<int> ids = {kIdReadKeysButton, kIdWriteKeysButton, kIdLongPressEdit, kIdCombinationEdit,
                          kIdTestIntervalEdit};
  for (std::size_t k = 0; k < user_info::kKeyCount; ++k) {
    ids.push_back(KeyBoxId(k));
    ids.push_back(TestBoxId(k));
  }
  return ids;
}

// Which controls of the key settings are enabled: all (1), none (0) or mixed (-1).
int KeySettingsEnabled(const UserInfoPage& page) {
  int enabled = 0;
  const auto ids = KeySettingsControls();
  for (const int id : ids) enabled += page.IsEnabled(id) ? 1 : 0;
  // Comparing with the list's size keeps the result right if kKeyCount changes.
  if (enabled == static_cast<int>(ids.size())) return 1;
  return enabled == 0 ? 0 : -1;
}

int CheckedRadios(const UserInfoPage& page) {
  int n = 0;
  for (const int id : kRadios) n += page.IsChecked(id) ? 1 : 0;
  return n;
}

class UserInfoPageTest : public ::testing::Test, public testing::UserPageFixture {};

// At start the identity code is 257, 1*256+1 from dispatch 1 and staff 1, and the handheld type
// turns the key settings on. The authentication box is checked but hidden, and a click on it is
// not handled.
TEST_F(UserInfoPageTest, StartValues) {
  EXPECT_EQ(page.GetText(kIdChannelEdit), "1");
  EXPECT_EQ(page.GetText(kIdDispatchNumberEdit), "1");
  EXPECT_EQ(page.GetText(kIdStaffNumberEdit), "1");
  EXPECT_EQ(page.GetText(kIdIdentityCodeEdit), "257");
  EXPECT_EQ(page.GetText(kIdOwnerNameEdit), "");
  EXPECT_EQ(page.GetText(kIdOwnerInfoEdit), "");
  EXPECT_TRUE(page.IsChecked(kIdHandheldRadio));
  EXPECT_EQ(CheckedRadios(page), 1);
  EXPECT_EQ(KeySettingsEnabled(page), 1);
  EXPECT_EQ(page.GetText(kIdLongPressEdit), "1000");
  EXPECT_EQ(page.GetText(kIdCombinationEdit), "500");
  EXPECT_EQ(page.GetText(kIdTestIntervalEdit), "6000");
  for (std::size_t k = 0; k < user_info::kKeyCount; ++k) {
    EXPECT_FALSE(page.IsChecked(KeyBoxId(k)));
    EXPECT_FALSE(page.IsChecked(TestBoxId(k)));
  }
  EXPECT_TRUE(page.IsChecked(kIdAuthenticationCheck));
  EXPECT_FALSE(page.IsControlVisible(kIdAuthenticationCheck));
  EXPECT_FALSE(page.Click(kIdAuthenticationCheck));  // the user cannot change it
  EXPECT_TRUE(link.writes.empty());
}

TEST_F(UserInfoPageTest, TemplateHasEveryKeyRowWithItsNameAndTwoBoxes) {
  // The 21 key names in row order; index k is key k for KeyBoxId, TestBoxId and the key bytes of
  // the frames.
  const char* names[] = {"红",   "长红",   "绿",     "绿-绿",  "长绿",  "绿-红",    "绿-黄",
                         "黄",   "黄-黄",  "黄-黄-黄", "长黄",   "黄-红", "黄-绿",    "黄-黄-红",
                         "黄-黄-绿", "短PTT", "PTT-红", "PTT-黄", "PTT-绿", "K1键", "K2键"};
  for (std::size_t k = 0; k < user_info::kKeyCount; ++k) {
    SCOPED_TRACE(k);
    const auto& label = page.control(kIdKeyNameLabels[k]).tpl;
    EXPECT_EQ(label.text, names[k]);
    const auto& keyBox = page.control(KeyBoxId(k)).tpl;
    const auto& testBox = page.control(TestBoxId(k)).tpl;
    EXPECT_EQ(keyBox.kind, ui::ControlKind::kCheckBox);
    // A row: the name and both boxes on one line, in this order.
    EXPECT_EQ(keyBox.rect.y, label.rect.y);
    EXPECT_EQ(testBox.rect.y, label.rect.y);
    EXPECT_LE(label.rect.right(), keyBox.rect.x);
    EXPECT_LE(keyBox.rect.right(), testBox.rect.x);
  }
  // Keys 0-7, 8-14 and 15-20 form three columns aligned at the top.
  EXPECT_EQ(page.control(kIdKeyNameLabels[0]).tpl.rect.y, page.control(kIdKeyNameLabels[8]).tpl.rect.y);
  EXPECT_EQ(page.control(kIdKeyNameLabels[0]).tpl.rect.y, page.control(kIdKeyNameLabels[15]).tpl.rect.y);
  // The + 1 makes each later column start more than one unit to the right of the earlier one.
  EXPECT_LT(page.control(kIdKeyNameLabels[7]).tpl.rect.x + 1, page.control(kIdKeyNameLabels[8]).tpl.rect.x);
  EXPECT_LT(page.control(kIdKeyNameLabels[14]).tpl.rect.x + 1, page.control(kIdKeyNameLabels[15]).tpl.rect.x);
}

// A person looks at the rendered page: nothing may stick out, overlap or clip.
TEST(UserInfoPageTemplateTest, ControlsFitTheirTextsAndDoNotOverlap) {
  // Dialog units: 8 per Chinese character, 4 per other character.
  auto textWidth = [](const std::string& text) {
    int width = 0;
    // Walks the UTF-8 text by its lead bytes. A three- or four-byte character counts 8 units and
    // any shorter one counts 4, so "PTT-红" needs 4*4 + 8 = 24.
    for (std::size_t i = 0; i < text.size();) {
      const auto c = static_cast<unsigned char>(text[i]);
      const std::size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      width += len >= 3 ? 8 : 4;
      i += len;
    }
    return width;
  };
  auto overlap = [](const ui::Rect& a, const ui::Rect& b) {
    // Half-open rectangles: controls that only share an edge do not overlap.
    return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
  };
  auto inside = [](const ui::Rect& in, const ui::Rect& out) {
    return in.x >= out.x && in.y >= out.y && in.right() <= out.right() && in.bottom() <= out.bottom();
  };
  // The template comes from a free function, so this test needs no page fixture.
  const ui::DialogTemplate t = UserInfoPageTemplate();
  EXPECT_EQ(t.id, 185);
  EXPECT_EQ(t.kind, ui::DialogKind::kChild);
  std::set<int> ids;
  for (std::size_t i = 0; i < t.controls.size(); ++i) {
    const auto& a = t.controls[i];
    SCOPED_TRACE(std::to_string(a.id) + " " + a.text);
    // Every control must lie inside the dialog's own width and height.
    EXPECT_TRUE(inside(a.rect, {0, 0, t.width, t.height}));
    // Static labels share kIdStatic, so only the other ids must be unique.
    if (a.id != ui::kIdStatic) {
      EXPECT_TRUE(ids.insert(a.id).second) << "duplicate id";
    }
    int needed = textWidth(a.text);
    // Beyond the text, check boxes and radio buttons get 12 extra units, and buttons and group
    // boxes get 8.
    if (a.kind == ui::ControlKind::kCheckBox || a.kind == ui::ControlKind::kRadioButton) needed += 12;
    if (a.kind == ui::ControlKind::kButton || a.kind == ui::ControlKind::kGroupBox) needed += 8;
    EXPECT_LE(needed, a.rect.width) << "text clipped";
    for (std::size_t j = i + 1; j < t.controls.size(); ++j) {
      const auto& b = t.controls[j];
      if (!overlap(a.rect, b.rect)) continue;
      // The only overlap allowed is a group box that wholly holds the other control.
      const bool group = a.kind == ui::ControlKind::kGroupBox || b.kind == ui::ControlKind::kGroupBox;
      EXPECT_TRUE(group && (inside(a.rect, b.rect) || inside(b.rect, a.rect))) << "overlaps " << b.id;
    }
  }
  // 1007, 1056, 1171, 1214, 2 buttons; 3 edits, 3 spins, 4 radios, 2 buttons;
  // 3 edits, 2 buttons, 42 boxes.
  EXPECT_EQ(ids.size(), 6u + 12u + 47u + 4u /*group 1632, 3 time labels*/ + 9u /*heads*/ + 21u /*names*/);
}

// --- requests ----------------------------------------------------------------

struct RequestCase {
  const char* name;
  // May be empty; the loop then presses the button on the start values.
  std::function<void(UserInfoPage&)> setup;
  int button;
  Bytes expected;
};

// Each case runs on a fresh fixture whose active terminal page is first set to basic, so the test
// proves the press switches it to the user page. The channel byte carries channel − 1: 16 gives
// 0x0F and 128 gives 0x7F. The radio type byte runs 0 to 3 for handheld, locomotive, section chief
// and conventional. With every box checked, each key byte is 0xC0: key box 0x80 plus test box
// 0x40.
TEST_F(UserInfoPageTest, ButtonsSendTheirRequestFrames) {
  const std::vector<RequestCase> cases = {
      {"read data", {}, kIdUserReadButton, {0x96, 0x05, 0x80, 0x99, 0x00, 0x01, 0x8B}},
      {"write data", {}, kIdUserWriteButton, {0x96, 0x03, 0x80, 0x22, 0x37}},
      {"read keys", {}, kIdReadKeysButton, {0x96, 0x05, 0x80, 0x76, 0x00, 0x01, 0x64}},
      {"read dispatch channel 1", {}, kIdReadDispatchButton, {0x96, 0x06, 0x80, 0x72, 0x00, 0x01, 0x00, 0x63}},
      {"read dispatch channel 16", [](UserInfoPage& p) { p.Type(kIdChannelEdit, "16"); }, kIdReadDispatchButton,
       {0x96, 0x06, 0x80, 0x72, 0x00, 0x01, 0x0F, 0x6C}},
      {"write dispatch 1/1 handheld channel 1", {}, kIdWriteDispatchButton,
       {0x96, 0x09, 0x80, 0x70, 0x00, 0x01, 0x01, 0x01, 0x00, 0x00, 0x6E}},
      {"write dispatch 255/15 section chief channel 128",
       [](UserInfoPage& p) {
         p.Type(kIdDispatchNumberEdit, "255");
         p.Type(kIdStaffNumberEdit, "15");
         p.Click(kIdSectionChiefRadio);
         p.Type(kIdChannelEdit, "128");
       },
       kIdWriteDispatchButton, {0x96, 0x09, 0x80, 0x70, 0x00, 0x01, 0xFF, 0x0F, 0x02, 0x7F, 0xE3}},
      {"write dispatch locomotive", [](UserInfoPage& p) { p.Click(kIdLocomotiveRadio); }, kIdWriteDispatchButton,
       {0x96, 0x09, 0x80, 0x70, 0x00, 0x01, 0x01, 0x01, 0x01, 0x00, 0x6F}},
      {"write dispatch conventional channel 32",
       [](UserInfoPage& p) {
         p.Click(kIdConventionalRadio);
         p.Type(kIdChannelEdit, "32");
       },
       kIdWriteDispatchButton, {0x96, 0x09, 0x80, 0x70, 0x00, 0x01, 0x01, 0x01, 0x03, 0x1F, 0x72}},
      {"write keys, no box", {}, kIdWriteKeysButton,
       Concat({{0x96, 0x20, 0x80, 0x74, 0x00, 0x01, 0x03, 0xE8, 0x01, 0xF4, 0x17, 0x70}, Bytes(21, 0x00), {0x3A}})},
      {"write keys, all boxes",
       [](UserInfoPage& p) {
         for (std::size_t k = 0; k < user_info::kKeyCount; ++k) {
           p.Click(KeyBoxId(k));
           p.Click(TestBoxId(k));
         }
       },
       kIdWriteKeysButton,
       Concat({{0x96, 0x20, 0x80, 0x74, 0x00, 0x01, 0x03, 0xE8, 0x01, 0xF4, 0x17, 0x70}, Bytes(21, 0xC0), {0xFA}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::UserPageFixture f;
    if (c.setup) c.setup(f.page);
    f.state.ActiveTerminalPage = TerminalPage::kBasic;
    ASSERT_TRUE(f.page.Click(c.button));
    ASSERT_EQ(f.link.writes.size(), 1u);
    EXPECT_EQ(f.link.writes[0], c.expected);
    EXPECT_EQ(f.state.ActiveTerminalPage, TerminalPage::kUser);
    // A sent request leaves the page busy until its chain ends or times out.
    EXPECT_TRUE(f.page.busy());
    EXPECT_TRUE(f.BoxTexts().empty());
  }
}

TEST_F(UserInfoPageTest, KeyBytesFollowTheirOwnBoxes) {
  // Key 20's machine-test box and key 0's key box only: 0x80 at byte 12, 0x40 at byte 32.
  page.Click(KeyBoxId(0));
  page.Click(TestBoxId(20));
  page.Click(kIdWriteKeysButton);
  ASSERT_EQ(link.writes.size(), 1u);
  const Bytes& w = link.writes[0];
  // The key write frame is 34 bytes, with key k's byte at 12 + k.
  ASSERT_EQ(w.size(), 34u);
  EXPECT_EQ(w[12], 0x80);
  EXPECT_EQ(w[32], 0x40);
  for (std::size_t i = 13; i < 32; ++i) EXPECT_EQ(w[i], 0x00) << i;
}

// --- read chain ----------------------------------------------------------------

TEST_F(UserInfoPageTest, ReadChainShowsVersionFlagAndIdentity) {
  // Stale values are set first, so the test sees the press itself empty the name and the code and
  // check the authentication box before any answer arrives.
  page.SetText(kIdOwnerNameEdit, "旧名");
  page.SetCheck(kIdAuthenticationCheck, false);
  page.Click(kIdUserReadButton);
  EXPECT_EQ(page.GetText(kIdIdentityCodeEdit), "");
  EXPECT_EQ(page.GetText(kIdOwnerNameEdit), "");
  EXPECT_TRUE(page.IsChecked(kIdAuthenticationCheck));

  // 0x9A: text from byte 10, (length byte - 8) bytes, which take in the check
  // byte unless the text ends in a zero as the radio sends it.
  Respond(0x9A, Concat({{0x00, 0x01, 0x00, 0x00, 0x00, 0x00}, GbkBytes("V1.2版"), {0x00}}));
  // The version text goes to the status field and stops at the zero byte.
  EXPECT_EQ(status[kStatusVersion], "V1.2版");
  EXPECT_TRUE(Logged(0x9A, "\r\n读取版本信息成功!"));
  // The version answer makes the page send the common-parameter read, the same frame the write
  // button sends.
  ASSERT_EQ(link.writes.size(), 2u);
  EXPECT_EQ(link.writes[1], (Bytes{0x96, 0x03, 0x80, 0x22, 0x37}));

  // 0x23 with bit 7 clear unchecks the flag.
  Respond(0x23, {0x00, 0x01, 0x3C, 0x00, 0x4F, 0x22, 0x44, 0xCC, 0x03, 0x00, 0x22, 0x00});
  EXPECT_FALSE(page.IsChecked(kIdAuthenticationCheck));
  EXPECT_TRUE(Logged(0x23, "\r\n公共参数读取成功!"));
  ASSERT_EQ(link.writes.size(), 3u);
  EXPECT_EQ(link.writes[2], (Bytes{0x96, 0x03, 0x80, 0x52, 0x47}));
  // The stored answer uses frame numbering: payload index 4, the 0x4F flags byte, sits at 8.
  EXPECT_EQ(page.storedCommonResponse()[8], 0x4F);

  Bytes identity(87, 0x00);  // bytes 4..90
  identity[7 - 4] = 0x03;    // identity code 0x000304, as in the write request
  identity[8 - 4] = 0x04;
  const Bytes name = GbkBytes("张三");
  const Bytes info = GbkBytes("北京局 司机");
  std::copy(name.begin(), name.end(), identity.begin() + (9 - 4));
  // The owner info starts at frame byte 28, right after the name's 19 bytes from byte 9. With its
  // 63-byte limit it ends at byte 90.
  std::copy(info.begin(), info.end(), identity.begin() + (28 - 4));
  Respond(0x53, identity);
  EXPECT_EQ(page.GetText(kIdOwnerNameEdit), "张三");
  EXPECT_EQ(page.GetText(kIdOwnerInfoEdit), "北京局 司机");
  EXPECT_EQ(page.GetText(kIdIdentityCodeEdit), "772");
  EXPECT_EQ(page.GetText(kIdDispatchNumberEdit), "1");  // the dispatch parameters stay
  EXPECT_TRUE(Logged(0x53, "\r\n身份信息读取成功!"));
  // Only the end of the chain says so in the status bar.
  EXPECT_FALSE(StatusShown("读取版本信息成功"));
  EXPECT_EQ(status[kStatusOperation], "身份信息读取成功");
  EXPECT_EQ(link.writes.size(), 3u);
  // Three frames in all: the chain ends at the identity answer and the page is free again.
  EXPECT_FALSE(page.busy());
}

TEST_F(UserInfoPageTest, ReadChainCommonResponseWithBitSevenChecksTheFlag) {
  page.Click(kIdUserReadButton);
  Respond(0x9A);
  // Unchecking between the answers proves that the flag comes from this 0x23 answer, whose 0xCF
  // has bit 7 set, and not from the press.
  page.SetCheck(kIdAuthenticationCheck, false);
  Respond(0x23, {0x00, 0x01, 0x3C, 0x00, 0xCF, 0x22, 0x44, 0xCC, 0x03, 0x00, 0x22, 0x00});
  EXPECT_TRUE(page.IsChecked(kIdAuthenticationCheck));
}

// --- write chain ---------------------------------------------------------------

const Bytes kCommonResponse = {0x00, 0x01, 0x3C, 0x00, 0x4F, 0x22, 0x44, 0xCC, 0x03, 0x00, 0x22, 0x00};

// The write chain first reads the common parameters and sends them back as 0x20 without showing
// the read. Bit 7 of the flags byte is taken from the page, so 0x4F becomes 0xCF. The 0x21 answer
// then sends the 0x50 identity frame, carrying the 24-bit code 257 in bytes 6 to 8 as 0x00 0x01
// 0x01 and zeros where the empty owner texts go.
TEST_F(UserInfoPageTest, WriteChainWritesCommonParametersThenIdentity) {
  page.Click(kIdUserWriteButton);

  Respond(0x23, kCommonResponse);
  EXPECT_TRUE(page.IsChecked(kIdAuthenticationCheck));  // not shown in the write chain
  EXPECT_FALSE(StatusShown("公共参数读取成功"));
  ASSERT_EQ(link.writes.size(), 2u);
  EXPECT_EQ(link.writes[1], (Bytes{0x96, 0x0F, 0x80, 0x20, 0x00, 0x01, 0x3C, 0x00, 0xCF, 0x22, 0x44, 0xCC, 0x03,
                                   0x00, 0x22, 0x00, 0x40}));

  Respond(0x21);
  EXPECT_TRUE(Logged(0x21, "\r\n公共参数设置成功!"));
  ASSERT_EQ(link.writes.size(), 3u);
  EXPECT_EQ(link.writes[2], Concat({{0x96, 0x5A, 0x80, 0x50, 0x00, 0x00, 0x00, 0x01, 0x01}, Bytes(82, 0x00), {0x1C}}));

  Respond(0x51);
  EXPECT_EQ(status[kStatusOperation], "身份信息设置成功");
  EXPECT_TRUE(Logged(0x51, "\r\n身份信息设置成功!"));
  EXPECT_EQ(link.writes.size(), 3u);
  EXPECT_FALSE(page.busy());
}

// Only bit 7 of the flags byte follows the authentication box; the other bits are kept from the
// answer. The frame's final byte changes along with it.
TEST_F(UserInfoPageTest, CommonWriteTakesOnlyTheAuthenticationBitFromThePage) {
  struct Case {
    bool checked;
    std::uint8_t responseFlags;
    std::uint8_t sentFlags;
    std::uint8_t check;
  };
  const Case cases[] = {
      {true, 0x4F, 0xCF, 0x40},
      {false, 0x4F, 0x4F, 0xC0},
      {false, 0xCF, 0x4F, 0xC0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.responseFlags);
    testing::UserPageFixture f;
    f.page.SetCheck(kIdAuthenticationCheck, c.checked);
    f.page.Click(kIdUserWriteButton);
    Bytes response = kCommonResponse;
    // Frame byte 8 is payload index 4.
    response[8 - 4] = c.responseFlags;
    f.Respond(0x23, response);
    ASSERT_EQ(f.link.writes.size(), 2u);
    EXPECT_EQ(f.link.writes[1], (Bytes{0x96, 0x0F, 0x80, 0x20, 0x00, 0x01, 0x3C, 0x00, c.sentFlags, 0x22, 0x44, 0xCC,
                                       0x03, 0x00, 0x22, 0x00, c.check}));
  }
}

// ASCII owner name bytes go out as they are from byte 9, and the rest of the field is zero. The
// frame is 92 bytes and ends at byte 91.
TEST_F(UserInfoPageTest, IdentityWriteCarriesOwnerTexts) {
  page.Type(kIdOwnerNameEdit, "abc");
  page.Click(kIdUserWriteButton);
  Respond(0x23, kCommonResponse);
  Respond(0x21);
  ASSERT_EQ(link.writes.size(), 3u);
  const Bytes& w = link.writes[2];
  ASSERT_EQ(w.size(), 92u);
  EXPECT_EQ(Bytes(w.begin() + 9, w.begin() + 12), (Bytes{0x61, 0x62, 0x63}));
  EXPECT_EQ(w[12], 0x00);
  EXPECT_EQ(w[91], 0x7C);
}

struct IdentityCheckCase {
  const char* name;
  std::string dispatchNumber;  // forms the identity code with staff number 1
  std::string ownerName;
  std::string ownerInfo;
  std::vector<std::string> problems;  // nothing: the chain runs
};

void PrintTo(const IdentityCheckCase& c, std::ostream* os) {
  *os << c.name << ": dispatch " << c.dispatchNumber << ", name \"" << c.ownerName << "\", info \"" << c.ownerInfo
      << "\"";
}

class UserIdentityCheckTest : public ::testing::TestWithParam<IdentityCheckCase>,
                              public testing::UserPageFixture {};

// SetText fills the fields program-side, as a file load does, so texts past the typing limits
// reach the checks. Every problem goes into one box in the order identity code, name, info, and
// nothing is sent.
TEST_P(UserIdentityCheckTest, AllIsCheckedBeforeTheFirstRequest) {
  const IdentityCheckCase& c = GetParam();
  // Program-side, as a file load does: the typing limits do not apply.
  page.SetText(kIdDispatchNumberEdit, c.dispatchNumber);
  page.SetText(kIdOwnerNameEdit, c.ownerName);
  page.SetText(kIdOwnerInfoEdit, c.ownerInfo);
  page.Click(kIdUserWriteButton);
  if (c.problems.empty()) {
    ASSERT_TRUE(Boxes().empty()) << BoxTexts()[0];
    Respond(0x23, kCommonResponse);
    Respond(0x21);
    ASSERT_EQ(link.writes.size(), 3u);
    const Bytes& w = link.writes[2];
    // GbkLength gives the byte count, so the name and the info are compared byte for byte at 9 and
    // 28.
    EXPECT_EQ(Bytes(w.begin() + 9, w.begin() + 9 + static_cast<long>(GbkLength(c.ownerName))),
              GbkBytes(c.ownerName));
    EXPECT_EQ(Bytes(w.begin() + 28, w.begin() + 28 + static_cast<long>(GbkLength(c.ownerInfo))),
              GbkBytes(c.ownerInfo));
    return;
  }
  EXPECT_TRUE(link.writes.empty());
  EXPECT_FALSE(page.busy());
  ASSERT_EQ(Boxes().size(), 1u);
  std::string expected = ui::kFieldProblemsHeading;
  for (const std::string& problem : c.problems) expected += "\n" + problem;
  EXPECT_EQ(Boxes()[0].text, expected);
  EXPECT_EQ(Boxes()[0].caption, "提示");
}

// Limits: name up to 19 GBK bytes, info up to 63, identity code 0 to 16777215. With staff 1,
// dispatch 65535 gives 65535*256+1 = 16776961, which is accepted; 65536 gives 16777217, which is
// refused. The emoji has no GBK form.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserIdentityCheckTest,
    ::testing::Values(
        IdentityCheckCase{"NineChinesePlusALetterIs19Bytes", "1", "一二三四五六七八九a", "", {}},
        IdentityCheckCase{"NineteenLetters", "1", std::string(19, 'n'), "", {}},
        IdentityCheckCase{"TenChineseAre20Bytes", "1", "一二三四五六七八九十", "",
                          {"机主姓名：共 20 字节，应不超过 19 字节（一个汉字占 2 字节）"}},
        IdentityCheckCase{"Info63Bytes", "1", "", std::string(61, 'i') + "中", {}},
        IdentityCheckCase{"CharacterGbkLacks", "1", "李😀", "",
                          {"机主姓名：含有 GBK 无法表示的字符“😀”，电台收到的会是“?”"}},
        IdentityCheckCase{"Info64Bytes", "1", "", std::string(62, 'i') + "中",
                          {"机主身份信息：共 64 字节，应不超过 63 字节（一个汉字占 2 字节）"}},
        IdentityCheckCase{"LargestIdentityCode", "65535", "", "", {}},
        IdentityCheckCase{"IdentityCodeBeyond24Bits", "65536", "", "",
                          {"身份码：16777217 超出范围，应为 0~16777215"}},
        IdentityCheckCase{"EverythingAtOnce", "65536", std::string(20, 'n'), std::string(64, 'i'),
                          {"身份码：16777217 超出范围，应为 0~16777215",
                           "机主姓名：共 20 字节，应不超过 19 字节（一个汉字占 2 字节）",
                           "机主身份信息：共 64 字节，应不超过 63 字节（一个汉字占 2 字节）"}}),
    [](const ::testing::TestParamInfo<IdentityCheckCase>& p) { return std::string(p.param.name); });

// A failed read leaves the code empty, and the write reports it as not filled in (未填写) instead of
// sending 0. The one frame recorded is the read request.
TEST_F(UserInfoPageTest, AnIdentityCodeLeftEmptyByAFailedReadIsNotSentAsZero) {
  page.Click(kIdUserReadButton);  // empties the identity-code field
  host.Advance(2000);             // and never gets an answer
  host.ClearMessageBoxes();
  page.Click(kIdUserWriteButton);
  EXPECT_EQ(link.writes.size(), 1u);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].text.find("身份码：未填写"), std::string::npos);
}

// Typing stops where the next character would pass 19 GBK bytes. The tenth Chinese character would
// make 20 and is dropped; nine Chinese characters plus "a" make exactly 19, so "b" is dropped. The
// info field stops at 63.
TEST_F(UserInfoPageTest, OwnerNameTypingStopsAtNineteenGbkBytes) {
  page.Type(kIdOwnerNameEdit, "一二三四五六七八九十");
  EXPECT_EQ(page.GetText(kIdOwnerNameEdit), "一二三四五六七八九");
  page.Type(kIdOwnerNameEdit, "一二三四五六七八九ab");
  EXPECT_EQ(page.GetText(kIdOwnerNameEdit), "一二三四五六七八九a");
  page.Type(kIdOwnerInfoEdit, std::string(70, 'x'));
  EXPECT_EQ(page.GetText(kIdOwnerInfoEdit), std::string(63, 'x'));
}

// --- decodings -----------------------------------------------------------------

TEST_F(UserInfoPageTest, DispatchResponseSelectsTheRadioType) {
  struct Case {
    std::uint8_t code;
    int radio;
    bool keysEnabled;
  };
  // Payload index 4 picks the radio: 0 to 3 as in the write frames, and any other code, such as
  // 0x05 or 0xFF, falls back to handheld. Dispatch 2 and staff 3 give code 515, and the last byte
  // leaves the channel edit alone.
  const Case cases[] = {
      {0x00, kIdHandheldRadio, true},      {0x01, kIdLocomotiveRadio, false},
      {0x02, kIdSectionChiefRadio, false}, {0x03, kIdConventionalRadio, false},
      {0x05, kIdHandheldRadio, true},      {0xFF, kIdHandheldRadio, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    testing::UserPageFixture f;
    f.page.Type(kIdChannelEdit, "5");
    ASSERT_TRUE(f.page.Click(kIdReadDispatchButton));
    f.Respond(0x73, {0x00, 0x01, 0x02, 0x03, c.code, 0x04});
    EXPECT_TRUE(f.page.IsChecked(c.radio));
    EXPECT_EQ(CheckedRadios(f.page), 1);
    EXPECT_EQ(KeySettingsEnabled(f.page), c.keysEnabled ? 1 : 0);
    EXPECT_EQ(f.page.GetText(kIdDispatchNumberEdit), "2");
    EXPECT_EQ(f.page.GetText(kIdStaffNumberEdit), "3");
    EXPECT_EQ(f.page.GetText(kIdIdentityCodeEdit), "515");
    EXPECT_EQ(f.page.GetText(kIdChannelEdit), "5");  // byte 9 is not shown
    EXPECT_EQ(f.status[kStatusOperation], "列调参数读取成功");
    EXPECT_TRUE(f.Logged(0x73, "\r\n列调参数读取成功!"));
  }
}

// Pressing read dispatch resets the type to handheld and both numbers to 1 before any answer, so
// the code reads 257. The handheld type enables the key edits, but the key buttons stay off while
// the page is busy. Channel 5 goes out as 0x04 at byte 6.
TEST_F(UserInfoPageTest, ReadDispatchResetsTheFieldsBeforeTheResponse) {
  page.Click(kIdConventionalRadio);
  page.Type(kIdChannelEdit, "5");
  page.Type(kIdDispatchNumberEdit, "9");
  page.Type(kIdStaffNumberEdit, "9");
  page.Click(kIdReadDispatchButton);
  EXPECT_TRUE(page.IsChecked(kIdHandheldRadio));
  EXPECT_EQ(CheckedRadios(page), 1);
  EXPECT_EQ(page.GetText(kIdDispatchNumberEdit), "1");
  EXPECT_EQ(page.GetText(kIdStaffNumberEdit), "1");
  EXPECT_EQ(page.GetText(kIdIdentityCodeEdit), "257");
  EXPECT_TRUE(page.IsEnabled(kIdLongPressEdit));    // the handheld key settings,
  EXPECT_FALSE(page.IsEnabled(kIdReadKeysButton));  // but no button while the chain runs
  EXPECT_EQ(page.GetText(kIdChannelEdit), "5");
  ASSERT_EQ(link.writes.size(), 1u);
  EXPECT_EQ(link.writes[0][6], 0x04);

  Respond(0x73, {0x00, 0x01, 0x0A, 0x07, 0x03, 0x04});
  EXPECT_TRUE(page.IsChecked(kIdConventionalRadio));
  EXPECT_EQ(page.GetText(kIdDispatchNumberEdit), "10");
  EXPECT_EQ(page.GetText(kIdIdentityCodeEdit), std::to_string(10 * 256 + 7));
}

TEST_F(UserInfoPageTest, KeysResponseSetsTimesAndBoxesPerBit) {
  // Key 0: 0x40, key 1: 0x3F, key 2: 0xFF, key 3: 0x80, others 0x00.
  Bytes payload = {0x00, 0x01, 0x0B, 0xB8, 0x02, 0x58, 0x27, 0x10};
  Bytes keyBytes(21, 0x00);
  keyBytes[0] = 0x40;
  keyBytes[1] = 0x3F;
  keyBytes[2] = 0xFF;
  keyBytes[3] = 0x80;
  payload.insert(payload.end(), keyBytes.begin(), keyBytes.end());
  ASSERT_TRUE(page.Click(kIdReadKeysButton));
  Respond(0x77, payload);
  EXPECT_EQ(page.GetText(kIdLongPressEdit), "3000");
  EXPECT_EQ(page.GetText(kIdCombinationEdit), "600");
  EXPECT_EQ(page.GetText(kIdTestIntervalEdit), "10000");
  // Bit 7 checks the key box and bit 6 the test box. 0x3F sets neither, so the lower bits play no
  // part.
  EXPECT_FALSE(page.IsChecked(KeyBoxId(0)));
  EXPECT_TRUE(page.IsChecked(TestBoxId(0)));
  EXPECT_FALSE(page.IsChecked(KeyBoxId(1)));
  EXPECT_FALSE(page.IsChecked(TestBoxId(1)));
  EXPECT_TRUE(page.IsChecked(KeyBoxId(2)));
  EXPECT_TRUE(page.IsChecked(TestBoxId(2)));
  EXPECT_TRUE(page.IsChecked(KeyBoxId(3)));
  EXPECT_FALSE(page.IsChecked(TestBoxId(3)));
  for (std::size_t k = 4; k < user_info::kKeyCount; ++k) {
    EXPECT_FALSE(page.IsChecked(KeyBoxId(k))) << k;
    EXPECT_FALSE(page.IsChecked(TestBoxId(k))) << k;
  }
  EXPECT_EQ(status[kStatusOperation], "按键设置读取成功");
  EXPECT_TRUE(Logged(0x77, "\r\n按键设置读取成功!"));
}

// The press empties the times and clears every box before the answer, so a read that times out
// leaves them empty.
TEST_F(UserInfoPageTest, ReadKeysClearsTheKeySettingsFirst) {
  page.Click(KeyBoxId(4));
  page.Click(TestBoxId(9));
  page.Click(kIdReadKeysButton);
  EXPECT_EQ(page.GetText(kIdLongPressEdit), "");
  EXPECT_EQ(page.GetText(kIdCombinationEdit), "");
  EXPECT_EQ(page.GetText(kIdTestIntervalEdit), "");
  EXPECT_FALSE(page.IsChecked(KeyBoxId(4)));
  EXPECT_FALSE(page.IsChecked(TestBoxId(9)));
}

// Answers the page is not waiting for are logged with kUnexpectedMark and change nothing. The
// fields stay, no request follows, and the page stays busy.
TEST_F(UserInfoPageTest, UnknownResponseChangesNothingAndTheTimerRunsOn) {
  page.Click(kIdReadDispatchButton);
  Respond(0x17, {0x00, 0x01, 0x05, 0x05, 0x02, 0x00});
  Respond(0x21 + 0x40);
  EXPECT_EQ(page.GetText(kIdDispatchNumberEdit), "1");
  EXPECT_TRUE(page.busy());
  EXPECT_EQ(link.writes.size(), 1u);
  EXPECT_EQ(log.back().text, kUnexpectedMark);
}

// Every answer but the last makes the page send the next request, so the frame count equals the
// answer count. The payload {0x00, 0x01} is enough for these answers.
TEST_F(UserInfoPageTest, WriteResponsesReportSuccess) {
  struct Case {
    int button;
    std::vector<std::uint8_t> answers;
    const char* status;
  };
  const Case cases[] = {{kIdWriteDispatchButton, {0x71}, "列调参数设置成功"},
                        {kIdWriteKeysButton, {0x75}, "按键设置成功"},
                        {kIdUserWriteButton, {0x23, 0x21, 0x51}, "身份信息设置成功"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    testing::UserPageFixture f;
    f.page.Click(c.button);
    for (const std::uint8_t code : c.answers) f.Respond(code, {0x00, 0x01});
    EXPECT_EQ(f.status[kStatusOperation], c.status);
    EXPECT_TRUE(f.Logged(c.answers.back(), std::string("\r\n") + c.status + "!"));
    EXPECT_FALSE(f.page.busy());
    EXPECT_EQ(f.link.writes.size(), c.answers.size());
  }
}

// --- range checks --------------------------------------------------------------

struct RangeCase {
  const char* name;
  std::function<void(UserInfoPage&)> setup;
  int button;
  std::vector<std::string> problems;  // nothing: accepted
};

void PrintTo(const RangeCase& c, std::ostream* os) {
  *os << c.name << ", button " << c.button;
  for (const auto& p : c.problems) *os << " / " << p;
}

class UserRangeCheckTest : public ::testing::TestWithParam<RangeCase>, public testing::UserPageFixture {};

// Every problem goes into one information box and nothing is sent, while the page still moves to
// the user page.
TEST_P(UserRangeCheckTest, EveryBadFieldIsNamedInOneBox) {
  const RangeCase& c = GetParam();
  c.setup(page);
  state.ActiveTerminalPage = TerminalPage::kBasic;
  ASSERT_TRUE(page.Click(c.button));
  EXPECT_EQ(state.ActiveTerminalPage, TerminalPage::kUser);  // set before any check
  if (c.problems.empty()) {
    EXPECT_EQ(link.writes.size(), 1u);
    EXPECT_TRUE(Boxes().empty());
    return;
  }
  EXPECT_TRUE(link.writes.empty());
  EXPECT_FALSE(page.busy());
  ASSERT_EQ(Boxes().size(), 1u);
  const auto box = Boxes()[0];
  std::string expected = ui::kFieldProblemsHeading;
  for (const std::string& problem : c.problems) expected += "\n" + problem;
  EXPECT_EQ(box.text, expected);
  EXPECT_EQ(box.caption, "提示");
  EXPECT_EQ(box.flags & ui::mb::kIconMask, ui::mb::kIconInformation);
}

// Clicks the radio before typing the channel, so the channel's range follows that type.
std::function<void(UserInfoPage&)> Type(int radio, const char* channel) {
  return [radio, channel](UserInfoPage& p) {
    p.Click(radio);
    p.Type(kIdChannelEdit, channel);
  };
}
// SetText bypasses the typing limits, so out-of-range values reach the check.
std::function<void(UserInfoPage&)> Set(int id, const char* text) {
  return [id, text](UserInfoPage& p) { p.SetText(id, text); };
}
std::function<void(UserInfoPage&)> SetTwo(int id1, const char* text1, int id2, const char* text2) {
  return [=](UserInfoPage& p) {
    p.SetText(id1, text1);
    p.SetText(id2, text2);
  };
}

// Channel ranges by type: handheld and locomotive 1 to 16, conventional 1 to 32, section chief 1
// to 128. The other ranges are dispatch 1 to 255, staff 1 to 15, long press 800 to 3000,
// combination 300 to 600 and test interval 2000 to 10000, every bound inclusive. An empty field is
// reported as not filled in, and a huge channel is shown as typed.
INSTANTIATE_TEST_SUITE_P(
    Cases, UserRangeCheckTest,
    ::testing::Values(
        RangeCase{"Channel20HandheldRead", Type(kIdHandheldRadio, "20"), kIdReadDispatchButton,
                  {"信道：20 超出范围，应为 1~16"}},
        RangeCase{"Channel20HandheldWrite", Type(kIdHandheldRadio, "20"), kIdWriteDispatchButton,
                  {"信道：20 超出范围，应为 1~16"}},
        RangeCase{"Channel20Locomotive", Type(kIdLocomotiveRadio, "20"), kIdWriteDispatchButton,
                  {"信道：20 超出范围，应为 1~16"}},
        RangeCase{"Channel20Conventional", Type(kIdConventionalRadio, "20"), kIdReadDispatchButton, {}},
        RangeCase{"Channel33Conventional", Type(kIdConventionalRadio, "33"), kIdReadDispatchButton,
                  {"信道：33 超出范围，应为 1~32"}},
        RangeCase{"Channel128SectionChief", Type(kIdSectionChiefRadio, "128"), kIdWriteDispatchButton, {}},
        RangeCase{"Channel129SectionChief", Type(kIdSectionChiefRadio, "129"), kIdWriteDispatchButton,
                  {"信道：129 超出范围，应为 1~128"}},
        RangeCase{"Channel0", Type(kIdHandheldRadio, "0"), kIdReadDispatchButton, {"信道：0 超出范围，应为 1~16"}},
        RangeCase{"ChannelEmpty", Type(kIdHandheldRadio, ""), kIdReadDispatchButton, {"信道：未填写，应为 1~16"}},
        RangeCase{"ChannelHuge", Type(kIdSectionChiefRadio, "99999999999999"), kIdReadDispatchButton,
                  {"信道：99999999999999 超出范围，应为 1~128"}},
        RangeCase{"Dispatch0", Set(kIdDispatchNumberEdit, "0"), kIdWriteDispatchButton,
                  {"调号：0 超出范围，应为 1~255"}},
        RangeCase{"DispatchEmpty", Set(kIdDispatchNumberEdit, ""), kIdWriteDispatchButton,
                  {"调号：未填写，应为 1~255"}},
        RangeCase{"Dispatch256", Set(kIdDispatchNumberEdit, "256"), kIdWriteDispatchButton,
                  {"调号：256 超出范围，应为 1~255"}},
        RangeCase{"Staff16", Set(kIdStaffNumberEdit, "16"), kIdWriteDispatchButton, {"编号：16 超出范围，应为 1~15"}},
        RangeCase{"Staff0", Set(kIdStaffNumberEdit, "0"), kIdWriteDispatchButton, {"编号：0 超出范围，应为 1~15"}},
        RangeCase{"ChannelAndDispatchTogether", SetTwo(kIdChannelEdit, "17", kIdDispatchNumberEdit, "0"),
                  kIdWriteDispatchButton, {"信道：17 超出范围，应为 1~16", "调号：0 超出范围，应为 1~255"}},
        RangeCase{"LongPress799", Set(kIdLongPressEdit, "799"), kIdWriteKeysButton,
                  {"长按键时限：799 超出范围，应为 800~3000"}},
        RangeCase{"LongPress800", Set(kIdLongPressEdit, "800"), kIdWriteKeysButton, {}},
        RangeCase{"LongPress3000", Set(kIdLongPressEdit, "3000"), kIdWriteKeysButton, {}},
        RangeCase{"LongPress3001", Set(kIdLongPressEdit, "3001"), kIdWriteKeysButton,
                  {"长按键时限：3001 超出范围，应为 800~3000"}},
        RangeCase{"LongPressEmpty", Set(kIdLongPressEdit, ""), kIdWriteKeysButton,
                  {"长按键时限：未填写，应为 800~3000"}},
        RangeCase{"Combination299", Set(kIdCombinationEdit, "299"), kIdWriteKeysButton,
                  {"组合键时限：299 超出范围，应为 300~600"}},
        RangeCase{"Combination300", Set(kIdCombinationEdit, "300"), kIdWriteKeysButton, {}},
        RangeCase{"Combination600", Set(kIdCombinationEdit, "600"), kIdWriteKeysButton, {}},
        RangeCase{"Combination601", Set(kIdCombinationEdit, "601"), kIdWriteKeysButton,
                  {"组合键时限：601 超出范围，应为 300~600"}},
        RangeCase{"Interval1999", Set(kIdTestIntervalEdit, "1999"), kIdWriteKeysButton,
                  {"测机间隔：1999 超出范围，应为 2000~10000"}},
        RangeCase{"Interval2000", Set(kIdTestIntervalEdit, "2000"), kIdWriteKeysButton, {}},
        RangeCase{"Interval10000", Set(kIdTestIntervalEdit, "10000"), kIdWriteKeysButton, {}},
        RangeCase{"Interval10001", Set(kIdTestIntervalEdit, "10001"), kIdWriteKeysButton,
                  {"测机间隔：10001 超出范围，应为 2000~10000"}},
        RangeCase{"LongPressAndIntervalTogether", SetTwo(kIdLongPressEdit, "1", kIdTestIntervalEdit, "1"),
                  kIdWriteKeysButton,
                  {"长按键时限：1 超出范围，应为 800~3000", "测机间隔：1 超出范围，应为 2000~10000"}}),
    [](const ::testing::TestParamInfo<RangeCase>& p) { return std::string(p.param.name); });

// Changing the type leaves the channel as it is. The next press checks it against the new type's
// range, 1 to 16 for handheld.
TEST_F(UserInfoPageTest, RadioTypeChangeKeepsTheChannelAndAppliesAtTheNextCheck) {
  page.Click(kIdSectionChiefRadio);
  page.Type(kIdChannelEdit, "100");
  page.Click(kIdHandheldRadio);
  EXPECT_EQ(page.GetText(kIdChannelEdit), "100");
  page.Click(kIdReadDispatchButton);
  EXPECT_TRUE(link.writes.empty());
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].text.find("信道：100 超出范围，应为 1~16"), std::string::npos);
}

// --- spins -----------------------------------------------------------------

struct SpinCase {
  const char* name;
  int radio;
  int spin;
  int edit;
  const char* start;
  int delta;
  const char* expected;
};

// Spins wrap from the top of the current type's range to 1 and from 1 to the top. A value past the
// range, or an empty field, steps up to 1, and an empty field steps down to the top. Spins send
// nothing and do not set the active page.
TEST_F(UserInfoPageTest, SpinsStepAndWrap) {
  const std::vector<SpinCase> cases = {
      {"section chief up at 128", kIdSectionChiefRadio, kIdChannelSpin, kIdChannelEdit, "128", 1, "1"},
      {"section chief down at 1", kIdSectionChiefRadio, kIdChannelSpin, kIdChannelEdit, "1", -1, "128"},
      {"section chief up at 16", kIdSectionChiefRadio, kIdChannelSpin, kIdChannelEdit, "16", 1, "17"},
      {"conventional up at 32", kIdConventionalRadio, kIdChannelSpin, kIdChannelEdit, "32", 1, "1"},
      {"conventional down at 1", kIdConventionalRadio, kIdChannelSpin, kIdChannelEdit, "1", -1, "32"},
      {"locomotive up at 16", kIdLocomotiveRadio, kIdChannelSpin, kIdChannelEdit, "16", 1, "1"},
      {"locomotive down at 1", kIdLocomotiveRadio, kIdChannelSpin, kIdChannelEdit, "1", -1, "16"},
      {"handheld up at 16", kIdHandheldRadio, kIdChannelSpin, kIdChannelEdit, "16", 1, "1"},
      {"handheld down at 1", kIdHandheldRadio, kIdChannelSpin, kIdChannelEdit, "1", -1, "16"},
      {"handheld up at 100", kIdHandheldRadio, kIdChannelSpin, kIdChannelEdit, "100", 1, "1"},
      {"handheld up from empty", kIdHandheldRadio, kIdChannelSpin, kIdChannelEdit, "", 1, "1"},
      {"handheld down from empty", kIdHandheldRadio, kIdChannelSpin, kIdChannelEdit, "", -1, "16"},
      {"dispatch up at 255", kIdHandheldRadio, kIdDispatchNumberSpin, kIdDispatchNumberEdit, "255", 1, "1"},
      {"dispatch down at 1", kIdHandheldRadio, kIdDispatchNumberSpin, kIdDispatchNumberEdit, "1", -1, "255"},
      {"dispatch up at 7", kIdHandheldRadio, kIdDispatchNumberSpin, kIdDispatchNumberEdit, "7", 1, "8"},
      {"staff up at 15", kIdHandheldRadio, kIdStaffNumberSpin, kIdStaffNumberEdit, "15", 1, "1"},
      {"staff down at 1", kIdHandheldRadio, kIdStaffNumberSpin, kIdStaffNumberEdit, "1", -1, "15"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::UserPageFixture f;
    f.page.Click(c.radio);
    f.page.SetText(c.edit, c.start);
    ASSERT_TRUE(f.page.PressSpin(c.spin, c.delta));
    EXPECT_EQ(f.page.GetText(c.edit), c.expected);
    EXPECT_TRUE(f.link.writes.empty());
    EXPECT_EQ(f.state.ActiveTerminalPage, TerminalPage::kBasic);
  }
}

// The code is the dispatch number shifted left 8 with the staff number ORed in, an empty field
// counting as 0, so dispatch 2 with an empty staff number gives 512. Dispatch 255 spun up wraps to
// 1, giving 257; spun back down it gives 65281.
TEST_F(UserInfoPageTest, IdentityCodeFollowsDispatchAndStaffNumber) {
  page.SetText(kIdDispatchNumberEdit, "255");
  page.PressSpin(kIdDispatchNumberSpin, 1);
  EXPECT_EQ(page.GetText(kIdIdentityCodeEdit), "257");
  page.PressSpin(kIdDispatchNumberSpin, -1);
  EXPECT_EQ(page.GetText(kIdIdentityCodeEdit), std::to_string(255 * 256 + 1));
  page.Type(kIdDispatchNumberEdit, "2");
  page.Type(kIdStaffNumberEdit, "3");
  EXPECT_EQ(page.GetText(kIdIdentityCodeEdit), "515");
  page.PressSpin(kIdStaffNumberSpin, 1);
  EXPECT_EQ(page.GetText(kIdIdentityCodeEdit), "516");
  page.Type(kIdStaffNumberEdit, "");
  EXPECT_EQ(page.GetText(kIdIdentityCodeEdit), "512");
  page.Type(kIdDispatchNumberEdit, "");
  EXPECT_EQ(page.GetText(kIdIdentityCodeEdit), "0");
  // No range checks when forming the code, and no overflow for long input.
  page.SetText(kIdDispatchNumberEdit, "99999999999999999999");
  page.SetText(kIdStaffNumberEdit, "300");
  EXPECT_EQ(page.GetText(kIdIdentityCodeEdit), std::to_string((4294967295ULL << 8) | 300));
}

// --- radio buttons ---------------------------------------------------------

TEST_F(UserInfoPageTest, RadioButtonsEnableKeySettingsOnlyForHandheld) {
  // Set to basic so the end of the test can show that radio clicks leave it there.
  state.ActiveTerminalPage = TerminalPage::kBasic;
  // Each click turns the key settings fully on for handheld and fully off for the other types;
  // clicking conventional twice keeps them off.
  const std::pair<int, int> clicks[] = {
      {kIdLocomotiveRadio, 0}, {kIdHandheldRadio, 1}, {kIdSectionChiefRadio, 0},
      {kIdHandheldRadio, 1},   {kIdConventionalRadio, 0}, {kIdConventionalRadio, 0},
  };
  for (const auto& [radio, enabled] : clicks) {
    SCOPED_TRACE(radio);
    page.Click(radio);
    EXPECT_TRUE(page.IsChecked(radio));
    EXPECT_EQ(CheckedRadios(page), 1);
    EXPECT_EQ(KeySettingsEnabled(page), enabled);
  }
  // Labels and the group box stay as they were.
  EXPECT_TRUE(page.IsEnabled(kIdKeyGroup));
  EXPECT_TRUE(page.IsEnabled(kIdKeyNameLabels[0]));
  // With the key settings off, a click on the write-keys button is not handled and sends nothing.
  EXPECT_FALSE(page.Click(kIdWriteKeysButton));
  EXPECT_EQ(state.ActiveTerminalPage, TerminalPage::kBasic);  // radio buttons do not set it
  EXPECT_TRUE(link.writes.empty());
}

// --- time-out and the rest -----------------------------------------------------

constexpr int kSixButtons[] = {kIdUserReadButton,     kIdUserWriteButton, kIdReadDispatchButton,
                               kIdWriteDispatchButton, kIdReadKeysButton,  kIdWriteKeysButton};

// The report comes at 2000 ms, not at 1999, as a single box owned by the user page's template.
// Further time adds no second box.
TEST_F(UserInfoPageTest, NoResponseGivesTheTimeoutReportAfter2000Ms) {
  for (const int button : kSixButtons) {
    SCOPED_TRACE(button);
    testing::UserPageFixture f;
    f.page.Click(button);
    ASSERT_EQ(f.link.writes.size(), 1u);
    f.host.Advance(1999);
    EXPECT_TRUE(f.Boxes().empty());
    f.host.Advance(1);
    EXPECT_EQ(f.status[kStatusOperation], "操作失败");
    ASSERT_EQ(f.Boxes().size(), 1u);
    EXPECT_EQ(f.Boxes()[0].text, "操作失败！请检查设备连接是否正常？");
    EXPECT_EQ(f.Boxes()[0].caption, "提示");
    EXPECT_EQ(f.Boxes()[0].ownerTemplateId, kUserInfoPageId);
    f.host.Advance(10000);
    EXPECT_EQ(f.Boxes().size(), 1u);
  }
}

// An unopened port is refused before the page resets anything. No log line is written, the typed
// name, the key box and dispatch 9 stay, one kPortNotOpenText box appears, and no timer runs to
// add a timeout box.
TEST_F(UserInfoPageTest, ClosedPortRefusesEveryButtonBeforeAnythingChanges) {
  for (const int button : kSixButtons) {
    SCOPED_TRACE(button);
    testing::UserPageFixture f;
    f.page.Type(kIdOwnerNameEdit, "张三");
    f.page.Click(KeyBoxId(3));
    f.page.Type(kIdDispatchNumberEdit, "9");
    f.link.Close();
    f.page.Click(button);
    EXPECT_TRUE(f.log.empty());
    EXPECT_EQ(f.BoxTexts(), (std::vector<std::string>{kPortNotOpenText}));
    EXPECT_EQ(f.page.GetText(kIdOwnerNameEdit), "张三");
    EXPECT_TRUE(f.page.IsChecked(KeyBoxId(3)));
    EXPECT_EQ(f.page.GetText(kIdDispatchNumberEdit), "9");
    EXPECT_FALSE(f.page.busy());
    f.host.Advance(5000);
    EXPECT_EQ(f.Boxes().size(), 1u);
  }
}

// While a chain runs, all six sending buttons are off. Radio clicks still switch the key edits,
// but the key buttons stay off until the chain ends. They then follow the type checked at that
// moment, which is off for locomotive.
TEST_F(UserInfoPageTest, SendingButtonsAreLockedWhileAChainRunsAndTheRadioTypeStillRules) {
  page.Click(kIdLocomotiveRadio);  // key settings off
  page.Click(kIdUserWriteButton);
  for (const int button : kSixButtons) EXPECT_FALSE(page.IsEnabled(button)) << button;
  page.Click(kIdHandheldRadio);  // a click during the chain changes the key settings only
  EXPECT_TRUE(page.IsEnabled(kIdLongPressEdit));
  EXPECT_FALSE(page.IsEnabled(kIdReadKeysButton));
  page.Click(kIdLocomotiveRadio);
  Respond(0x23, kCommonResponse);
  Respond(0x21);
  Respond(0x51);
  for (const int button : {kIdUserReadButton, kIdUserWriteButton, kIdReadDispatchButton, kIdWriteDispatchButton}) {
    EXPECT_TRUE(page.IsEnabled(button)) << button;
  }
  EXPECT_FALSE(page.IsEnabled(kIdReadKeysButton));
  EXPECT_FALSE(page.IsEnabled(kIdWriteKeysButton));

  // A 0x73 of a handheld radio unlocks the key buttons along with the rest.
  page.Click(kIdReadDispatchButton);
  // Type code 0 in the answer checks handheld, so the key buttons come on when the chain ends.
  Respond(0x73, {0x00, 0x01, 0x01, 0x01, 0x00, 0x00});
  EXPECT_TRUE(page.IsEnabled(kIdReadKeysButton));
  EXPECT_TRUE(page.IsEnabled(kIdWriteKeysButton));
}

// After the timeout, a 0x73 answer is logged with kLateMark and not applied. The reset values from
// the press stay, and the status still shows the failure.
TEST_F(UserInfoPageTest, ALateDispatchAnswerIsMarkedAndChangesNothing) {
  page.Click(kIdConventionalRadio);
  page.Type(kIdChannelEdit, "5");
  page.Click(kIdReadDispatchButton);
  host.Advance(2000);
  Respond(0x73, {0x00, 0x01, 0x09, 0x09, 0x03, 0x04});
  EXPECT_EQ(log.back().text, kLateMark);
  EXPECT_EQ(page.GetText(kIdDispatchNumberEdit), "1");
  EXPECT_TRUE(page.IsChecked(kIdHandheldRadio));
  EXPECT_EQ(status[kStatusOperation], "操作失败");
}

// Neither key closes the page.
TEST_F(UserInfoPageTest, EnterAndEscapeDoNotCloseThePage) {
  page.PressEnter();
  page.PressEscape();
  EXPECT_TRUE(page.IsVisible());
}

}  // namespace
}  // namespace trainradio
