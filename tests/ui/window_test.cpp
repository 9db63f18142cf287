/*
 * Drives Window through the headless host the way a user and program code would: typing, clicks,
 * spins, list edits, timers, posted messages, modal runs, resizing, Enter handling and context
 * menus. It also covers integer and text data exchange and the message-box answer rules.
 * TestWindow builds its controls from a template and counts what its handlers see. The WindowTest
 * fixture creates it without a parent before each test, and OnInitDialog then gives the spin the
 * range 0..9 at position 5. ResizableWindow covers anchored layout, Enter routing and a log's
 * context menu.
 */
#include "ui/window.h"

#include <gtest/gtest.h>

#include <thread>

#include "ui/data_exchange.h"
#include "ui/headless_host.h"

namespace trainradio::ui {
namespace {

constexpr int kEdit = 100;
constexpr int kNumberEdit = 101;
constexpr int kSpin = 102;
constexpr int kRadioA = 110;
constexpr int kRadioB = 111;
constexpr int kRadioC = 112;
constexpr int kCheck = 113;
constexpr int kCombo = 120;
constexpr int kList = 121;
constexpr int kButton = 130;
constexpr int kDisabledButton = 131;
constexpr int kTrack = 140;

DialogTemplate TestTemplate() {
  DialogTemplate t;
  t.id = 900;
  t.caption = "测试";
  t.width = 200;
  t.height = 100;
  // kEdit's last value, 4, is the byte limit that typing keeps to. The spin's buddy field names
  // kNumberEdit, so its position is written there as text. kGroup on kCheck starts a new group,
  // which is why clicking radio C leaves the check box alone.
  t.controls = {
      {kEdit, ControlKind::kEdit, "", {}, style::kNone, {}, 0, 4},
      {kNumberEdit, ControlKind::kEdit, "5", {}, style::kNumber},
      {kSpin, ControlKind::kSpin, "", {}, style::kWrap | style::kSetBuddyInt, {}, kNumberEdit},
      {kRadioA, ControlKind::kRadioButton, "A", {}, style::kGroup | style::kAutoCheck},
      {kRadioB, ControlKind::kRadioButton, "B", {}, style::kAutoCheck},
      {kRadioC, ControlKind::kRadioButton, "C", {}, style::kAutoCheck},
      {kCheck, ControlKind::kCheckBox, "开", {}, style::kGroup | style::kAutoCheck},
      {kCombo, ControlKind::kComboBox, "", {}, style::kNone, {"9600", "19200"}},
      {kList, ControlKind::kListBox, "", {}, style::kNone, {"a", "b"}},
      {kButton, ControlKind::kButton, "按钮"},
      {kDisabledButton, ControlKind::kButton, "禁用", {}, style::kDisabled},
      {kTrack, ControlKind::kTrackBar, "", {}, style::kNoTicks},
  };
  return t;
}

class TestWindow : public Window {
 public:
  explicit TestWindow(Host& host) : Window(host, TestTemplate()) {
    // Both buttons count into clicks; the disabled one's handler must never run, as
    // DisabledOrHiddenControlsIgnoreClicks checks.
    OnCommand(kButton, [this] { ++clicks; });
    OnCommand(kDisabledButton, [this] { ++clicks; });
    OnNotify(kEdit, Notify::kEditChange, [this](NotifyArgs&) { ++editChanges; });
    // Records the step of each press and, when cancelSpin is set, cancels it before the position
    // changes.
    OnNotify(kSpin, Notify::kSpinDelta, [this](NotifyArgs& a) {
      lastDelta = a.delta;
      a.cancel = cancelSpin;
    });
    OnTimer(1, [this] { ++timerFires; });
    OnMessage(kWmUser + 5, [this](const Message& m) {
      received.push_back(static_cast<int>(m.wParam));
      return 0;
    });
  }
  // Runs at creation; the position 5 that CancelledSpinKeepsPosition expects comes from here.
  void OnInitDialog() override {
    SetRange(kSpin, 0, 9);
    SetPos(kSpin, 5);
    ++inits;
  }
  int clicks = 0;
  int editChanges = 0;
  int lastDelta = 0;
  bool cancelSpin = false;
  int timerFires = 0;
  int inits = 0;
  std::vector<int> received;
  std::vector<int> userInput;

 protected:
  // Receives the id of each control whose value the user changed; program-side setters do not
  // reach it.
  void OnUserInput(int id) override { userInput.push_back(id); }
};

class WindowTest : public ::testing::Test {
 protected:
  HeadlessHost host;
  TestWindow window{host};
  void SetUp() override { window.Create(nullptr); }
};

TEST_F(WindowTest, ProgramTextChangeRaisesEditChangeLikeTyping) {
  window.SetText(kEdit, "ab");
  window.Type(kEdit, "cd");
  EXPECT_EQ(window.editChanges, 2);
}

TEST_F(WindowTest, TypingHonoursLimitAndDigitsOnly) {
  window.Type(kEdit, "abcdef");
  EXPECT_EQ(window.GetText(kEdit), "abcd");
  // The typed text replaces "abcd". The limit counts bytes, so 4 bytes hold two characters and the
  // x is dropped.
  window.Type(kEdit, "中文x");  // two GBK bytes per character
  EXPECT_EQ(window.GetText(kEdit), "中文");
  // kNumber keeps only the digits, so the minus sign is dropped as well as the letter.
  window.Type(kNumberEdit, "1a2-3");
  EXPECT_EQ(window.GetText(kNumberEdit), "123");
}

TEST_F(WindowTest, RadioClickChecksOnlyItsGroup) {
  window.SetCheck(kCheck, true);
  window.Click(kRadioB);
  // Returns the checked id among kRadioA..kRadioC.
  EXPECT_EQ(window.CheckedRadio(kRadioA, kRadioC), kRadioB);
  window.Click(kRadioC);
  EXPECT_FALSE(window.IsChecked(kRadioB));
  EXPECT_TRUE(window.IsChecked(kCheck));
  window.Click(kCheck);
  EXPECT_FALSE(window.IsChecked(kCheck));
}

TEST_F(WindowTest, DisabledOrHiddenControlsIgnoreClicks) {
  EXPECT_FALSE(window.Click(kDisabledButton));
  window.ShowControl(kButton, false);
  EXPECT_FALSE(window.Click(kButton));
  window.ShowControl(kButton, true);
  EXPECT_TRUE(window.Click(kButton));
  EXPECT_EQ(window.clicks, 1);
}

TEST_F(WindowTest, SpinWrapsAndWritesBuddy) {
  struct Case {
    int start;
    int delta;
    int expected;
  };
  // With range 0..9 and kWrap, 9 + 1 becomes 0 and 0 − 1 becomes 9; the handler sees the raw delta
  // either way.
  for (const Case c : {Case{5, 1, 6}, Case{9, 1, 0}, Case{0, -1, 9}}) {
    SCOPED_TRACE(c.start);
    window.SetPos(kSpin, c.start);
    window.PressSpin(kSpin, c.delta);
    EXPECT_EQ(window.GetPos(kSpin), c.expected);
    EXPECT_EQ(window.GetText(kNumberEdit), std::to_string(c.expected));
    EXPECT_EQ(window.lastDelta, c.delta);
  }
}

TEST_F(WindowTest, CancelledSpinKeepsPosition) {
  window.cancelSpin = true;
  window.PressSpin(kSpin, 1);
  // 5 is the position OnInitDialog set, and the cancelled step leaves it there.
  EXPECT_EQ(window.GetPos(kSpin), 5);
}

TEST_F(WindowTest, ComboTypingClearsSelectionAndSelectSetsText) {
  window.SelectItem(kCombo, 1);
  EXPECT_EQ(window.GetText(kCombo), "19200");
  window.Type(kCombo, "4800");
  // Typing into the combo drops the selection to -1, while its items stay findable by exact text.
  EXPECT_EQ(window.CurSel(kCombo), -1);
  EXPECT_EQ(window.FindItemExact(kCombo, "9600"), 0);
}

TEST_F(WindowTest, UserActionsOnValuesAreReportedAndProgramChangesAreNot) {
  window.SetText(kEdit, "ab");
  window.SetCheck(kCheck, true);
  window.SetCurSel(kCombo, 1);
  window.SetPos(kTrack, 3);
  window.Click(kButton);  // a command, not a value
  EXPECT_TRUE(window.userInput.empty());

  window.Type(kEdit, "cd");
  window.Type(kCombo, "4800");
  window.Click(kCheck);
  window.Click(kRadioB);
  window.SelectItem(kList, 1);
  window.PressSpin(kSpin, 1);
  window.cancelSpin = true;
  window.PressSpin(kSpin, 1);  // its handler may have changed values
  window.Slide(kTrack, 7);
  // Both spin presses count, the cancelled one included, and the ids appear in the order of the
  // actions.
  EXPECT_EQ(window.userInput, (std::vector<int>{kEdit, kCombo, kCheck, kRadioB, kList, kSpin, kSpin, kTrack}));
}

TEST(HeadlessMessageBoxTest, AnUnscriptedBoxIsAnsweredWithItsDefaultButton) {
  HeadlessHost host;
  struct Case {
    unsigned flags;
    int answer;
  };
  // kDefaultButton2 picks the second button; a lone OK box has no second button, so it still
  // answers kIdOk.
  for (const Case c : {Case{mb::kOk, kIdOk}, Case{mb::kOkCancel, kIdOk}, Case{mb::kYesNo, kIdYes},
                       Case{mb::kOkCancel | mb::kDefaultButton2, kIdCancel},
                       Case{mb::kYesNo | mb::kDefaultButton2, kIdNo}, Case{mb::kOk | mb::kDefaultButton2, kIdOk}}) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(host.MessageBox(nullptr, "是否继续?", "提问", c.flags), c.answer);
  }
  host.AnswerMessageBox(kIdOk);
  // A queued answer overrides the default button the flags would pick.
  EXPECT_EQ(host.MessageBox(nullptr, "是否继续?", "提问", mb::kOkCancel | mb::kDefaultButton2), kIdOk);
}

TEST(HeadlessMessageBoxTest, ABoxWithAGivenTextTakesItsAnswerAheadOfTheQueue) {
  HeadlessHost host;
  // The text-matched answer is kept for every later box containing that text, while the queued
  // kIdCancel is used once. The fourth box, with nothing queued, falls back to its default button,
  // OK.
  host.AnswerMessageBoxesContaining("未从电台", kIdOk);
  host.AnswerMessageBox(kIdCancel);
  const unsigned flags = mb::kOkCancel | mb::kDefaultButton2;
  EXPECT_EQ(host.MessageBox(nullptr, "以下内容未从电台或文件取得", "提问", flags), kIdOk);
  EXPECT_EQ(host.MessageBox(nullptr, "确认写录数据?", "提问", mb::kOkCancel), kIdCancel);
  EXPECT_EQ(host.MessageBox(nullptr, "以下内容未从电台或文件取得", "提问", flags), kIdOk);
  EXPECT_EQ(host.MessageBox(nullptr, "确认写录数据?", "提问", mb::kOkCancel), kIdOk);
}

TEST_F(WindowTest, ListEditing) {
  window.SetCurSel(kList, 1);
  // Deleting the item before the selection shifts it from 1 to 0; inserting at 0 then shifts it
  // back to 1.
  window.DeleteItem(kList, 0);
  EXPECT_EQ(window.CurSel(kList), 0);
  window.InsertItem(kList, 0, "z");
  EXPECT_EQ(window.CurSel(kList), 1);
  EXPECT_EQ(window.ItemText(kList, 0), "z");
  // An index past the end reads as empty text.
  EXPECT_EQ(window.ItemText(kList, 5), "");
}

TEST_F(WindowTest, TrackbarClampsToRange) {
  window.SetRange(kTrack, 0, 255);
  // A position outside the range is clamped, so 300 becomes 255.
  window.SetPos(kTrack, 300);
  EXPECT_EQ(window.GetPos(kTrack), 255);
}

TEST_F(WindowTest, TimersRepeatUntilKilledAndRestartWhenSetAgain) {
  window.SetTimer(1, 2000);
  host.Advance(1000);
  // Setting the same id again restarts its period, so the first firing moves from 2000 to 3000 ms.
  window.SetTimer(1, 2000);  // restarts
  host.Advance(1999);
  EXPECT_EQ(window.timerFires, 0);
  // 1000 + 1999 + 1 = 3000 ms after the first SetTimer, so it fires now, and next at 5000.
  host.Advance(1);
  EXPECT_EQ(window.timerFires, 1);
  host.Advance(2000);
  EXPECT_EQ(window.timerFires, 2);
  window.KillTimer(1);
  host.Advance(10000);
  EXPECT_EQ(window.timerFires, 2);
}

TEST_F(WindowTest, PostedMessagesArriveInOrderFromOtherThreads) {
  std::thread t([&] {
    for (int i = 0; i < 3; ++i) {
      Message m;
      m.id = kWmUser + 5;
      m.wParam = static_cast<std::uint64_t>(i);
      // Posted from another thread; nothing is handled until this thread pumps.
      host.Post(window.handle(), m);
    }
  });
  t.join();
  host.Pump();
  EXPECT_EQ(window.received, (std::vector<int>{0, 1, 2}));
}

TEST_F(WindowTest, SleepAdvancesVirtualClockWithoutFiringTimers) {
  window.SetTimer(1, 100);
  const auto before = host.TickCount();
  // Sleep moves the clock 500 ms without running timers. The overdue timer fires once at the next
  // Advance, not once per missed 100 ms period.
  host.Sleep(500);
  EXPECT_EQ(host.TickCount() - before, 500u);
  EXPECT_EQ(window.timerFires, 0);
  host.Advance(0);
  EXPECT_EQ(window.timerFires, 1);
}

TEST(ModalTest, ScriptDrivesDialogAndUnscriptedRunCancels) {
  HeadlessHost host;
  TestWindow dialog(host);
  // The script serves template 900 on the first modal run only. The second, unscripted run ends
  // with kIdCancel and is recorded.
  host.ScriptModal(900, [](Window& w) {
    w.Type(kEdit, "x");
    w.EndDialog(kIdOk);
  });
  EXPECT_EQ(dialog.RunModal(nullptr), kIdOk);
  EXPECT_EQ(dialog.inits, 1);
  EXPECT_EQ(dialog.RunModal(nullptr), kIdCancel);
  EXPECT_EQ(host.unscriptedModals(), (std::vector<int>{900}));
  EXPECT_EQ(dialog.GetText(kEdit), "") << "each modal run starts from the template";
}

TEST(ModalTest, EnterAndEscapeEndTheDialog) {
  HeadlessHost host;
  TestWindow dialog(host);
  host.ScriptModal(900, [](Window& w) { w.PressEscape(); });
  EXPECT_EQ(dialog.RunModal(nullptr), kIdCancel);
  host.ScriptModal(900, [](Window& w) { w.PressEnter(); });
  EXPECT_EQ(dialog.RunModal(nullptr), kIdOk);
}

// A control's text read as a whole number: whether it counts as one, and the
// value it gives.
struct IntTextCase {
  const char* text;
  bool ok;
  int value;
};

TEST(DataExchangeTest, CollectIntAcceptsOnlyWholeIntegers) {
  // On failure the value keeps its prior 7. 2147483648 is one past the int maximum and is refused.
  // -2147483647 - 1 spells the minimum because 2147483648 alone is not an int literal.
  const IntTextCase cases[] = {{"12", true, 12},          {" -3 ", true, -3},
                               {"+5", true, 5},           {"", false, 7},
                               {"1a", false, 7},          {"-", false, 7},
                               {"99999999999", false, 7}, {"2147483647", true, 2147483647},
                               {"2147483648", false, 7},  {"-2147483648", true, -2147483647 - 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    HeadlessHost host;
    TestWindow w(host);
    w.Create(nullptr);
    w.SetText(kEdit, c.text);
    int value = 7;
    // Each failure also shows exactly one message box with the integer prompt.
    EXPECT_EQ(ExchangeInt(w, kEdit, value, Exchange::kCollect), c.ok);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(host.messageBoxes().size(), c.ok ? 0u : 1u);
    if (!c.ok) {
      EXPECT_EQ(host.messageBoxes()[0].text, "请输入一个整数。");
    }
  }
}

// The window's own reading takes the leading number and clamps it, where the
// data exchange refuses anything but a whole integer.
TEST_F(WindowTest, GetIntReadsTheLeadingNumberAndClamps) {
  const IntTextCase cases[] = {{"42", true, 42},
                               {"  -17xyz", true, -17},
                               {"+8 9", true, 8},
                               {"", false, 0},
                               {"abc", false, 0},
                               {"-", false, 0},
                               {"99999999999999", true, 2147483647},
                               {"-99999999999999", true, -2147483647 - 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    window.SetText(kEdit, c.text);
    // ok starts as the opposite of the expected flag, so the check proves that GetInt wrote it.
    bool ok = !c.ok;
    EXPECT_EQ(window.GetInt(kEdit, &ok), c.value);
    EXPECT_EQ(ok, c.ok);
  }
}

TEST(DataExchangeTest, CollectTextCountsGbkBytes) {
  HeadlessHost host;
  TestWindow w(host);
  w.Create(nullptr);
  std::string value;
  w.SetText(kEdit, "12345678");
  // Eight bytes exceed the limit of 7, so collection fails and shows a box naming that limit.
  EXPECT_FALSE(ExchangeText(w, kEdit, value, 7, Exchange::kCollect));
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  EXPECT_EQ(host.messageBoxes()[0].text, "请输入不多于 7 个的字符。");
  w.SetText(kEdit, "中文中");  // 6 bytes
  EXPECT_TRUE(ExchangeText(w, kEdit, value, 7, Exchange::kCollect));
  EXPECT_EQ(value, "中文中");
}

// A resizable window: a log that grows, a row that stays at the bottom, a
// button at the bottom right, an entry field with Enter of its own.
constexpr int kLog = 200;
constexpr int kBottomButton = 201;
constexpr int kCornerButton = 202;
constexpr int kEntry = 203;
constexpr int kNotes = 204;
constexpr int kLine = 205;
constexpr int kRecordItem = 210;
constexpr int kSaveItem = 211;

DialogTemplate ResizableTemplate() {
  DialogTemplate t;
  t.id = 901;
  t.caption = "可调";
  t.width = 100;
  t.height = 80;
  t.resizable = true;
  ControlTemplate log{kLog, ControlKind::kEdit, "", {4, 4, 92, 40},
                      style::kMultiLine | style::kReadOnly | style::kGrowWidth | style::kGrowHeight};
  // The entry with id 0 is a separator, which ChooseMenu refuses.
  log.contextMenu = {{kRecordItem, "记录", true}, {0, ""}, {kSaveItem, "保存"}};
  t.controls = {
      log,
      {kBottomButton, ControlKind::kButton, "下", {4, 48, 40, 12}, style::kFollowBottom},
      {kCornerButton, ControlKind::kButton, "角", {56, 48, 40, 12}, style::kFollowBottom | style::kFollowRight},
      {kEntry, ControlKind::kEdit, "", {4, 62, 92, 14},
       style::kMultiLine | style::kReturnNotifies | style::kGrowWidth | style::kFollowBottom},
      {kNotes, ControlKind::kEdit, "", {}, style::kMultiLine},
      {kLine, ControlKind::kEdit, "", {}},
  };
  return t;
}

class ResizableWindow : public Window {
 public:
  explicit ResizableWindow(Host& host) : Window(host, ResizableTemplate()) {
    OnNotify(kEntry, Notify::kReturn, [this](NotifyArgs&) { ++returns; });
    OnCommand(kRecordItem, [this] { ++recordChosen; });
  }
  int returns = 0;
  int recordChosen = 0;
  int oks = 0;

 protected:
  void OnOK() override { ++oks; }
};

class ResizableWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { window.Create(nullptr); }
  HeadlessHost host;
  ResizableWindow window{host};
};

// Design 100×100 and client 150×170 give dx = 50 and dy = 70. Growing adds them to width or height
// (30 → 80, 40 → 110), and following adds them to x or y (10 → 60, 20 → 90). A control that
// follows an edge keeps its size. A client smaller than the design leaves the designed rect.
TEST(AnchoredRectTest, ControlsMoveAndGrowWithTheClientArea) {
  struct Case {
    const char* name;
    std::uint32_t style;
    Size client;
    Rect expected;
  };
  const Rect designed{10, 20, 30, 40};
  const Size design{100, 100};
  const std::vector<Case> cases = {
      {"fixed", style::kNone, {150, 170}, {10, 20, 30, 40}},
      {"grows wide", style::kGrowWidth, {150, 170}, {10, 20, 80, 40}},
      {"grows high", style::kGrowHeight, {150, 170}, {10, 20, 30, 110}},
      {"follows right", style::kFollowRight, {150, 170}, {60, 20, 30, 40}},
      {"follows bottom", style::kFollowBottom, {150, 170}, {10, 90, 30, 40}},
      {"follow wins over grow", style::kFollowRight | style::kGrowWidth, {150, 170}, {60, 20, 30, 40}},
      {"smaller than designed keeps the design", style::kGrowWidth | style::kFollowBottom, {60, 50}, designed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AnchoredRect(designed, c.style, design, c.client), c.expected);
  }
}

TEST_F(ResizableWindowTest, ControlRectsFollowTheWindowSize) {
  const Rect logBefore = window.ControlRect(kLog);
  const Rect bottomBefore = window.ControlRect(kBottomButton);
  const Rect cornerBefore = window.ControlRect(kCornerButton);
  const Rect entryBefore = window.ControlRect(kEntry);
  Rect frame = window.WindowRect();
  frame.width += 120;
  frame.height += 200;
  // The frame grows by 120×200 and the client area by the same, so each control moves or grows by
  // exactly those amounts as its style says.
  window.MoveWindow(frame);

  EXPECT_EQ(window.ControlRect(kLog), (Rect{logBefore.x, logBefore.y, logBefore.width + 120, logBefore.height + 200}));
  EXPECT_EQ(window.ControlRect(kBottomButton),
            (Rect{bottomBefore.x, bottomBefore.y + 200, bottomBefore.width, bottomBefore.height}));
  EXPECT_EQ(window.ControlRect(kCornerButton),
            (Rect{cornerBefore.x + 120, cornerBefore.y + 200, cornerBefore.width, cornerBefore.height}));
  EXPECT_EQ(window.ControlRect(kEntry),
            (Rect{entryBefore.x, entryBefore.y + 200, entryBefore.width + 120, entryBefore.height}));
}

TEST_F(ResizableWindowTest, EnterInAnEditGoesWhereItsStyleSays) {
  struct Case {
    const char* name;
    int id;
    bool shift;
    int returns;
    int oks;
    std::string text;
  };
  // kReturnNotifies sends plain Enter to the handler and leaves the text. Shift+Enter, or Enter in
  // a plain multi-line edit, appends CR LF. A single-line edit passes Enter to the window's OnOK.
  const std::vector<Case> cases = {
      {"entry: plain Enter notifies", kEntry, false, 1, 0, "ab"},
      {"entry: Shift+Enter breaks the line", kEntry, true, 0, 0, "ab\r\n"},
      {"notes: Enter breaks the line", kNotes, false, 0, 0, "ab\r\n"},
      {"line: Enter reaches the window", kLine, false, 0, 1, "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window.returns = 0;
    window.oks = 0;
    window.SetText(c.id, "ab");
    // PressReturn is true whenever the key was taken, whichever way it was handled.
    EXPECT_TRUE(window.PressReturn(c.id, c.shift));
    EXPECT_EQ(window.returns, c.returns);
    EXPECT_EQ(window.oks, c.oks);
    EXPECT_EQ(window.GetText(c.id), c.text);
  }

  window.Enable(kEntry, false);
  // A disabled edit takes no Enter, so PressReturn returns false and no notification is sent.
  EXPECT_FALSE(window.PressReturn(kEntry));
  EXPECT_EQ(window.returns, 0);
}

TEST_F(ResizableWindowTest, ContextMenuItemsAreChosenAndCheckedById) {
  EXPECT_TRUE(window.ChooseMenu(kRecordItem));
  EXPECT_EQ(window.recordChosen, 1);
  EXPECT_TRUE(window.ChooseMenu(kSaveItem));  // no handler: chosen all the same
  EXPECT_FALSE(window.ChooseMenu(0));         // the separator
  EXPECT_FALSE(window.ChooseMenu(999));

  EXPECT_FALSE(window.IsMenuChecked(kRecordItem));
  window.SetMenuCheck(kRecordItem, true);
  EXPECT_TRUE(window.IsMenuChecked(kRecordItem));
  // SetMenuCheck writes the checked flag into the control's own menu entry.
  EXPECT_TRUE(window.control(kLog).contextMenu[0].checked);

  window.ShowControl(kLog, false);
  // Hiding the control makes its menu unreachable, and the handler count stays at 1.
  EXPECT_FALSE(window.ChooseMenu(kRecordItem));
  EXPECT_EQ(window.recordChosen, 1);
}

}  // namespace
}  // namespace trainradio::ui
