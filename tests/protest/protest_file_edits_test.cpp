// The parameter file and the band edits it would replace: the question before
// an open, and the file named for the caption.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "exchange/page_files.h"
#include "protest/protest_test_support.h"

namespace trainradio::protest::testing {
namespace {

class ProTestFileEditsTest : public ProTestPageTest {
 protected:
  // A page and a file of its start values.
  ProTestPage& StartWithFile() {
    state.ShowPageFile = [this](ui::WindowHandle page, const std::string& path) { shown.emplace_back(page, path); };
    ProTestPage& p = Start();
    file = PathOf("ProTest.ini");
    host.AnswerFileDialog(file);
    p.Click(kIdSaveFileButton);
    return p;
  }
  // Presses "打开文件" with `file` ready for the file dialog; true when it came up.
  bool PressOpen(ProTestPage& p) {
    const std::size_t before = host.fileDialogs().size();
    host.AnswerFileDialog(file);
    p.Click(kIdOpenFileButton);
    return host.fileDialogs().size() > before;
  }
  int Questions() const {
    int n = 0;
    for (const auto& box : host.messageBoxes()) n += box.text == kReplaceEditsQuestion ? 1 : 0;
    return n;
  }

  std::string file;
  std::vector<std::pair<ui::WindowHandle, std::string>> shown;
};

TEST_F(ProTestFileEditsTest, ABandEditIsAskedAboutYesReplacesItNoKeepsIt) {
  ProTestPage& p = StartWithFile();
  EXPECT_TRUE(PressOpen(p));
  EXPECT_EQ(Questions(), 0);

  p.Type(kIdMidReceiveEdit, "4300000");
  host.AnswerMessageBox(ui::kIdNo);
  EXPECT_FALSE(PressOpen(p));
  EXPECT_EQ(Questions(), 1);
  EXPECT_EQ(p.GetText(kIdMidReceiveEdit), "4300000");

  host.AnswerMessageBox(ui::kIdYes);
  EXPECT_TRUE(PressOpen(p));
  EXPECT_EQ(Questions(), 2);
  EXPECT_EQ(p.GetText(kIdMidReceiveEdit), "4200000");
  EXPECT_EQ(host.messageBoxes().back().caption, "提示");
}

TEST_F(ProTestFileEditsTest, EditsOutsideTheFileAreNotAskedAbout) {
  ProTestPage& p = StartWithFile();
  p.Type(kIdTestTransmitEdit, "4510000");  // the test channel is not in the file
  p.Type(kIdPowerControlEdit, "12");      // a parameter edit: the file fills the stored sets
  p.Type(kIdBatchEdit, "7");
  EXPECT_TRUE(PressOpen(p));
  EXPECT_EQ(Questions(), 0);
  EXPECT_EQ(p.GetText(kIdPowerControlEdit), "12");
}

TEST_F(ProTestFileEditsTest, ABandSavedOrWrittenIsNothingToAskAbout) {
  ProTestPage& p = StartWithFile();
  p.Type(kIdLowTransmitEdit, "4100000");
  host.AnswerFileDialog(PathOf("other.ini"));
  p.Click(kIdSaveFileButton);
  EXPECT_TRUE(PressOpen(p));
  EXPECT_EQ(Questions(), 0);

  // Written to the radio: in step with it. A write that gets no answer is not.
  p.Type(kIdLowTransmitEdit, "4150000");
  ASSERT_TRUE(p.Click(kIdWriteBandButton));
  TimeOut();
  host.AnswerMessageBox(ui::kIdNo);
  EXPECT_FALSE(PressOpen(p));
  EXPECT_EQ(Questions(), 1);

  ASSERT_TRUE(p.Click(kIdWriteBandButton));
  Deliver(code::kBandWritten, {});
  ASSERT_FALSE(p.busy());
  p.Type(kIdLowTransmitEdit, "4150000");  // the same text again is no change
  host.ClearMessageBoxes();
  EXPECT_TRUE(PressOpen(p));
  EXPECT_EQ(Questions(), 0);
}

TEST_F(ProTestFileEditsTest, TheFileSavedOrOpenedIsNamedForTheCaption) {
  ProTestPage& p = StartWithFile();
  host.AnswerFileDialog(std::nullopt);
  p.Click(kIdSaveFileButton);
  PressOpen(p);
  using Shown = std::pair<ui::WindowHandle, std::string>;
  EXPECT_EQ(shown, (std::vector<Shown>{{p.handle(), file}, {p.handle(), file}}));
}

}  // namespace
}  // namespace trainradio::protest::testing
