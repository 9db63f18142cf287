// The container's parameter file and the edits it would replace: the question
// before an open, what the caption is told, where the dialogs open.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "exchange/page_files.h"
#include "terminal/terminal_test_support.h"

namespace trainradio {
namespace {

using testing::ContainerFixture;

class TerminalFileEditsTest : public ::testing::Test, public ContainerFixture {
 protected:
  TerminalFileEditsTest() {
    state.ShowPageFile = [this](ui::WindowHandle page, const std::string& path) {
      shownFiles.push_back({page, path});
    };
    // A file of the start values: PTT limit 60, owner name empty.
    file = (dir / "Train.ini").string();
    Save(file);
    host.ClearMessageBoxes();
    shownFiles.clear();
  }

  // Presses "打开文件"; `chosen` answers the file dialog if one comes up.
  void PressOpen(const std::string& chosen) {
    // The fixture's own save already left one file dialog in the list, so a new dialog is detected
    // by the count growing rather than by the list being non-empty.
    const std::size_t dialogsBefore = host.fileDialogs().size();
    // The answer is queued before the click; if the user declines the replace question, no dialog
    // appears and fileDialogShown ends up false.
    host.AnswerFileDialog(chosen);
    dialog.Click(kIdOpenFileButton);
    // Pump runs whatever the click posted, so the dialogs and message boxes are complete before
    // they are counted.
    host.Pump();
    fileDialogShown = host.fileDialogs().size() > dialogsBefore;
  }
  // This scans every box since the last ClearMessageBoxes. The replace question may sit before the
  // confirmation box, so checking only the last box would miss it.
  bool Asked() const {
    for (const auto& box : host.messageBoxes()) {
      if (box.text == kReplaceEditsQuestion) return true;
    }
    return false;
  }

  std::string file;
  // Only PressOpen sets this, so after a direct dialog.Click it still holds the value from the
  // previous PressOpen.
  bool fileDialogShown = false;
  // The ShowPageFile hook appends one entry for each file the container reports for its caption,
  // in call order.
  std::vector<std::pair<ui::WindowHandle, std::string>> shownFiles;
};

// Each case has an edit applied to the pages before the open, and whether that edit should make
// the container ask about replacing edits.
struct EditCase {
  const char* name;
  std::function<void(ContainerFixture&)> edit;
  bool asks;
};

// Gives gtest a readable name for the parameter in failure output.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name << (c.asks ? " (asks)" : " (no question)"); }

class TerminalOpenQuestionTest : public TerminalFileEditsTest, public ::testing::WithParamInterface<EditCase> {};

// Yes is queued for every case, so if the question comes it lets the open go on. The file dialog
// and the confirmation are therefore expected whether or not the question was asked.
TEST_P(TerminalOpenQuestionTest, AsksOnlyWhenTheFileWouldReplaceAnEdit) {
  GetParam().edit(*this);
  host.AnswerMessageBox(ui::kIdYes);
  PressOpen(file);
  EXPECT_EQ(Asked(), GetParam().asks);
  EXPECT_TRUE(fileDialogShown);
  EXPECT_EQ(host.MessageBoxTexts().back(), kFileOpenedText);
}

// The question depends on whether the pages differ from what the file holds. A field the file has
// no key for, such as the long-press time, never counts.
INSTANTIATE_TEST_SUITE_P(
    Cases, TerminalOpenQuestionTest,
    ::testing::Values(
        EditCase{"NothingChanged", [](ContainerFixture&) {}, false},
        EditCase{"BasicFieldTyped", [](ContainerFixture& f) { f.basic().Type(kIdPttLimit, "30"); }, true},
        EditCase{"BasicListChosen", [](ContainerFixture& f) { f.basic().SelectItem(kIdParity, 2); }, true},
        EditCase{"UserFieldTyped", [](ContainerFixture& f) { f.user().Type(kIdOwnerNameEdit, "张三"); }, true},
        EditCase{"UserRadioTypeChosen", [](ContainerFixture& f) { f.user().Click(kIdLocomotiveRadio); }, true},
        EditCase{"TypedBackToWhatTheFileHolds",
                 [](ContainerFixture& f) {
                   // Typing 30 and then 60 leaves the field at the file's own value of 60, so
                   // nothing would be replaced and no question is expected.
                   f.basic().Type(kIdPttLimit, "30");
                   f.basic().Type(kIdPttLimit, "60");
                 },
                 false},
        EditCase{"FieldTheFileDoesNotHold", [](ContainerFixture& f) { f.user().Type(kIdLongPressEdit, "2000"); },
                 false}),
    [](const ::testing::TestParamInfo<EditCase>& p) { return std::string(p.param.name); });

// No keeps both edits and opens nothing. Yes then loads the file's 60 and empty owner name.
TEST_F(TerminalFileEditsTest, YesReplacesTheEditsNoKeepsThemAndOpensNothing) {
  basic().Type(kIdPttLimit, "30");
  user().Type(kIdOwnerNameEdit, "张三");

  host.AnswerMessageBox(ui::kIdNo);
  dialog.Click(kIdOpenFileButton);
  host.Pump();
  EXPECT_TRUE(Asked());
  // The count stays at the single dialog from the fixture's save: answering No stops before any
  // open dialog.
  EXPECT_EQ(host.fileDialogs().size(), 1u);  // only the save of the fixture
  EXPECT_EQ(basic().GetText(kIdPttLimit), "30");
  EXPECT_EQ(user().GetText(kIdOwnerNameEdit), "张三");
  // The question is the only box, so No produces neither a confirmation nor a failure message.
  ASSERT_EQ(host.messageBoxes().size(), 1u);
  EXPECT_EQ(host.messageBoxes()[0].caption, "提示");
  EXPECT_TRUE(shownFiles.empty());

  host.ClearMessageBoxes();
  host.AnswerMessageBox(ui::kIdYes);
  PressOpen(file);
  EXPECT_TRUE(Asked());
  // 60 and "" are the start values the fixture wrote into the file.
  EXPECT_EQ(basic().GetText(kIdPttLimit), "60");
  EXPECT_EQ(user().GetText(kIdOwnerNameEdit), "");
  EXPECT_EQ(host.MessageBoxTexts().back(), kFileOpenedText);

  // What was just opened is nothing to ask about.
  host.ClearMessageBoxes();
  // The pages now equal the file just opened, so no question comes and no answer needs to be
  // queued.
  PressOpen(file);
  EXPECT_FALSE(Asked());
}

// A save makes the saved values the baseline: after saving 30, opening the file holding 60
// replaces nothing unsaved and asks nothing.
TEST_F(TerminalFileEditsTest, SavingOrAReadFromTheRadioLeavesNothingToAskAbout) {
  basic().Type(kIdPttLimit, "30");
  Save(dir / "saved.ini");
  PressOpen(file);
  EXPECT_FALSE(Asked());

  // A dispatch read brings the type and numbers in step with the radio.
  user().Click(kIdLocomotiveRadio);
  // Choosing the locomotive radio is an edit. The read's answer leaves the pages in step with the
  // radio, so afterwards nothing counts as unsaved.
  ASSERT_TRUE(user().Click(kIdReadDispatchButton));
  Respond(0x73, {0x00, 0x01, 0x02, 0x03, 0x01, 0x04});
  ASSERT_TRUE(user().IsChecked(kIdLocomotiveRadio));
  EXPECT_FALSE(user().HasUnsavedEdits());

  // A read that gets no answer leaves the fields it emptied apart from the radio.
  ASSERT_TRUE(user().Click(kIdReadDispatchButton));
  // 2000 ms passes without an answer, so this second read ends unanswered and its emptied fields
  // count as edits.
  host.Advance(2000);
  ASSERT_EQ(user().GetText(kIdDispatchNumberEdit), "1");
  EXPECT_TRUE(user().HasUnsavedEdits());
  host.ClearMessageBoxes();
  host.AnswerMessageBox(ui::kIdNo);
  PressOpen(file);
  EXPECT_TRUE(Asked());
  // No was queued, so the open stops at the question and no file dialog appears.
  EXPECT_FALSE(fileDialogShown);
}

TEST_F(TerminalFileEditsTest, TheCaptionIsToldOfEveryFileOpenedOrSavedButNotOfAFailure) {
  const std::string other = (dir / "站台.ini").string();
  Save(other);
  PressOpen(file);
  PressOpen((dir / "missing.ini").string());  // cannot be read: the caption keeps the last file
  // An empty answer cancels the save dialog.
  host.AnswerFileDialog(std::nullopt);
  dialog.Click(kIdSaveFileButton);
  using Shown = std::pair<ui::WindowHandle, std::string>;
  EXPECT_EQ(shownFiles, (std::vector<Shown>{{dialog.handle(), other}, {dialog.handle(), file}}));
}

TEST_F(TerminalFileEditsTest, BothDialogsOpenInTheFolderOfTheLastFile) {
  std::string remembered;
  // Both folder hooks are replaced with a local string, so the test can see which folder the save
  // remembers and which one the open starts in.
  state.LastFileFolder = [&] { return remembered; };
  state.RememberFileFolder = [&](const std::string& folder) { remembered = folder; };
  std::filesystem::create_directories(dir / "line2");
  Save(dir / "line2" / "Train.ini");
  EXPECT_EQ(remembered, (dir / "line2").string());
  // Only a bare name is answered; the open dialog starts in the remembered line2 folder, and the
  // answer is resolved inside it.
  PressOpen("Train.ini");
  EXPECT_EQ(host.fileDialogs().back().folder, (dir / "line2").string());
  EXPECT_EQ(host.fileDialogs().back().answer, (dir / "line2" / "Train.ini").string());
  EXPECT_EQ(host.MessageBoxTexts().back(), kFileOpenedText);
}

}  // namespace
}  // namespace trainradio
