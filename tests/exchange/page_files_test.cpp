/*
 * Tests the file helpers a page uses. FileDialogFolder picks the remembered folder if it still
 * exists, else the documents folder if it exists, else nothing. ChooseFile opens the host's file
 * dialog there and records the chosen file's folder only when a file is chosen. MayReplaceEdits
 * asks a Yes/No question only when there are edits. FileNameOf returns the last part of a path.
 * The fixture works in a fresh temporary directory with 文档 and radios subfolders and removes it
 * afterwards. The ProgramState callbacks serve the remembered folder and record each folder passed
 * to RememberFileFolder.
 */
#include "exchange/page_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "support/fake_link.h"
#include "support/test_session.h"
#include "ui/headless_host.h"

namespace trainradio {
namespace {

namespace fs = std::filesystem;

// A child dialog template for the window that owns the dialogs.
ui::DialogTemplate Page() {
  ui::DialogTemplate t;
  t.id = 9120;
  t.width = 100;
  t.height = 50;
  t.kind = ui::DialogKind::kChild;
  return t;
}

class PageFilesTest : public ::testing::Test {
 protected:
  // These members are initialised in declaration order, so link is built before session and
  // session before state.
  PageFilesTest() : session(host, link), state(host, session) {
    std::string pattern = (fs::temp_directory_path() / "page_files_XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it gets the string's writable buffer.
    dir = ::mkdtemp(pattern.data());
    fs::create_directories(dir / "文档");
    fs::create_directories(dir / "radios");
    state.LastFileFolder = [this] { return remembered; };
    state.RememberFileFolder = [this](const std::string& folder) { rememberedCalls.push_back(folder); };
    window.Create(nullptr);
  }
  ~PageFilesTest() override {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(dir, ec);
  }

  ui::HeadlessHost host;
  testing::FakeLink link;
  testing::TestSession session;
  ProgramState state;
  ui::Window window{host, Page()};
  fs::path dir;
  std::string remembered;
  std::vector<std::string> rememberedCalls;
};

struct FolderCase {
  const char* name;
  const char* remembered;  // relative to the test folder; nullptr: none
  const char* documents;   // likewise
  const char* expected;    // likewise; "" : none
};

// Lets gtest print a case by its name and inputs in failure messages.
void PrintTo(const FolderCase& c, std::ostream* os) {
  *os << c.name << " (remembered " << (c.remembered ? c.remembered : "-") << ", documents "
      << (c.documents ? c.documents : "-") << ")";
}

class FileDialogFolderTest : public PageFilesTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(FileDialogFolderTest, OpensWhereTheUserLastWasElseInTheDocuments) {
  const FolderCase& c = GetParam();
  // An empty string stands for no remembered folder.
  remembered = c.remembered ? (dir / c.remembered).string() : "";
  if (c.documents) host.SetDocumentsFolder((dir / c.documents).string());
  // The first character decides, so an expected value of "" means that no folder is chosen.
  const std::string expected = *c.expected ? (dir / c.expected).string() : "";
  EXPECT_EQ(FileDialogFolder(state), expected);

  // A nullopt answer acts as a cancel, so ChooseFile returns nullopt.
  host.AnswerFileDialog(std::nullopt);
  EXPECT_EQ(ChooseFile(state, window, {}), std::nullopt);
  ASSERT_EQ(host.fileDialogs().size(), 1u);
  EXPECT_EQ(host.fileDialogs()[0].folder, expected);
  EXPECT_TRUE(rememberedCalls.empty());  // a cancel remembers nothing
}

// The folders "removed" and "missing" are never created, which makes those cases fall back or find
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileDialogFolderTest,
    ::testing::Values(FolderCase{"Remembered", "radios", "文档", "radios"},
                      FolderCase{"RememberedFolderGone", "removed", "文档", "文档"},
                      FolderCase{"NothingRemembered", nullptr, "文档", "文档"},
                      FolderCase{"NoDocumentsFolder", nullptr, "missing", ""},
                      FolderCase{"NoFolderKnown", nullptr, nullptr, ""}),
    [](const ::testing::TestParamInfo<FolderCase>& p) { return std::string(p.param.name); });

TEST_F(PageFilesTest, TheChosenFilesFolderIsRememberedForTheNextDialog) {
  const std::string chosen = (dir / "radios" / "站台.ini").string();
  host.AnswerFileDialog(chosen);
  ui::FileDialogRequest request;
  request.save = true;
  request.proposedName = "Train";
  EXPECT_EQ(ChooseFile(state, window, request), chosen);
  EXPECT_EQ(rememberedCalls, std::vector<std::string>{(dir / "radios").string()});
  ASSERT_EQ(host.fileDialogs().size(), 1u);
  EXPECT_TRUE(host.fileDialogs()[0].request.save);
  EXPECT_EQ(host.fileDialogs()[0].request.proposedName, "Train");
}

TEST_F(PageFilesTest, TheQuestionComesOnlyWithEditsAndYesAloneLetsTheFileIn) {
  EXPECT_TRUE(MayReplaceEdits(window, false));
  EXPECT_TRUE(host.messageBoxes().empty());

  // Each queued answer is used by the next message box; No refuses the replacement and Yes allows
  // it.
  host.AnswerMessageBox(ui::kIdNo);
  EXPECT_FALSE(MayReplaceEdits(window, true));
  host.AnswerMessageBox(ui::kIdYes);
  EXPECT_TRUE(MayReplaceEdits(window, true));
  ASSERT_EQ(host.messageBoxes().size(), 2u);
  EXPECT_EQ(host.messageBoxes()[0].caption, "提示");
  EXPECT_EQ(host.messageBoxes()[0].text, kReplaceEditsQuestion);
  // The flags are masked so that only the button set is compared.
  EXPECT_EQ(host.messageBoxes()[0].flags & ui::mb::kButtonMask, ui::mb::kYesNo);
}

TEST(FileNameOfTest, LastPartOfThePath) {
  EXPECT_EQ(FileNameOf("/home/tech/文档/站台.ini"), "站台.ini");
  EXPECT_EQ(FileNameOf("Train.ini"), "Train.ini");
  // An empty path gives an empty name.
  EXPECT_EQ(FileNameOf(""), "");
}

}  // namespace
}  // namespace trainradio
