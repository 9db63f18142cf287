// The headless host's file dialog: scripted answers, the folder it opened in.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ui/headless_host.h"

namespace trainradio::ui {
namespace {

TEST(HeadlessFileDialogTest, ReportsItsFolderAndTakesABareNameInIt) {
  HeadlessHost host;
  host.SetDocumentsFolder("/home/tech/文档");
  EXPECT_EQ(host.DocumentsFolder(), "/home/tech/文档");

  // The request opens in /srv/radios, with ini as the extension to add and Train as the suggested
  // name.
  FileDialogRequest request{false, "配置文件(*.ini)|*.ini||", "ini", "Train", false, "/srv/radios"};
  // Answers are queued and consumed one per FileDialog call; nullopt stands for a cancelled
  // dialog.
  host.AnswerFileDialog("Train");
  host.AnswerFileDialog("/tmp/other/ProTest.ini");
  host.AnswerFileDialog(std::nullopt);
  // A bare name is joined to the request's folder and gets the default extension.
  EXPECT_EQ(host.FileDialog(nullptr, request), "/srv/radios/Train.ini");
  EXPECT_EQ(host.FileDialog(nullptr, request), "/tmp/other/ProTest.ini");
  // With no folder to start in, a bare answer comes back without a directory.
  request.initialFolder.clear();
  EXPECT_EQ(host.FileDialog(nullptr, request), std::nullopt);
  host.AnswerFileDialog("Train.ini");
  EXPECT_EQ(host.FileDialog(nullptr, request), "Train.ini");  // the working directory's

  // Every call is recorded, the cancelled one included, together with the folder it opened in.
  ASSERT_EQ(host.fileDialogs().size(), 4u);
  EXPECT_EQ(host.fileDialogs()[0].folder, "/srv/radios");
  EXPECT_EQ(host.fileDialogs()[1].folder, "/srv/radios");
  EXPECT_EQ(host.fileDialogs()[2].folder, "");
  EXPECT_EQ(host.fileDialogs()[2].answer, std::nullopt);
}

}  // namespace
}  // namespace trainradio::ui
