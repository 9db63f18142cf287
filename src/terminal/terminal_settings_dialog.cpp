/*
 * Hosts the basic and user pages in a tab control and moves their values to and from parameter
 * files and terminal backups. Opening a file or a backup first goes through MayReplaceEdits when
 * either page has unsaved edits. Loaded files go through LoadTerminalFile, and backup frames are
 * fed to both pages through ShowAnswer. A successful save or open marks the pages' fields kept and
 * names the file in the caption. Receivers orders the two pages' chain runners so the active page
 * is offered each frame first.
 */
#include "terminal/terminal_settings_dialog.h"

#include <algorithm>
#include <string>

#include "backup/backup_file.h"
#include "core/ini_profile.h"
#include "exchange/page_files.h"
#include "terminal/terminal_file.h"
#include "terminal/terminal_backup.h"

namespace trainradio {

TerminalSettingsDialog::TerminalSettingsDialog(ProgramState& state)
    : ui::Window(state.host, TerminalSettingsDialogTemplate()),
      state_(state),
      tabCtrl_(*this, kIdPageTab),
      basicPage_(state),
      userPage_(state) {
  OnCommand(kIdOpenFileButton, [this] { ChooseFile(false); });
  OnCommand(kIdSaveFileButton, [this] { ChooseFile(true); });
  OnMessage(kWmOpenBackup, [this](const ui::Message&) -> std::int64_t {
    ChooseBackup();
    return 0;
  });
  // Replies 1 when either page has edits not yet saved, and 0 otherwise.
  OnMessage(kWmHasUnsavedEdits, [this](const ui::Message&) -> std::int64_t {
    return basicPage_.HasUnsavedEdits() || userPage_.HasUnsavedEdits() ? 1 : 0;
  });
}

std::vector<ChainRunner*> TerminalSettingsDialog::Receivers() {
  ChainRunner* basic = &basicPage_.exchange().runner();
  ChainRunner* user = &userPage_.exchange().runner();
  if (state_.ActiveTerminalPage == TerminalPage::kBasic) return {basic, user};
  return {user, basic};
}

void TerminalSettingsDialog::OnInitDialog() {
  basicPage_.Create(this);
  tabCtrl_.AddTab(basicPage_, kBasicTabCaption, -1);
  userPage_.Create(this);
  tabCtrl_.AddTab(userPage_, kUserTabCaption, -1);
  // Selecting the user tab and then the basic one leaves the basic page showing once both tabs
  // have been selected.
  tabCtrl_.SelectTab(1);
  tabCtrl_.SelectTab(0);
}

void TerminalSettingsDialog::ChooseFile(bool save) {
  // Only opening asks before replacing unsaved edits. Saving writes them out instead.
  if (!save && !MayReplaceEdits(*this, basicPage_.HasUnsavedEdits() || userPage_.HasUnsavedEdits())) return;
  const std::optional<std::string> path =
      trainradio::ChooseFile(state_, *this, ParameterFileRequest(save, kParameterFileProposedName));
  if (!path) return;
  if (save) {
    SaveFile(*path);
  } else {
    OpenFile(*path);
  }
}

void TerminalSettingsDialog::ChooseBackup() {
  if (!MayReplaceEdits(*this, basicPage_.HasUnsavedEdits() || userPage_.HasUnsavedEdits())) return;
  if (const std::optional<std::string> path = ChooseBackupFile(state_, *this, TerminalBackupKind().name)) {
    OpenBackup(*path);
  }
}

bool TerminalSettingsDialog::OpenBackup(const std::string& path) {
  std::string error;
  // On failure, Load fills error, and the pages are left untouched.
  const std::optional<backup::Backup> saved = backup::Load(path, TerminalBackupKind(), error);
  if (!saved) {
    MessageBox(error, kNoticeCaption, ui::mb::kOk | ui::mb::kIconWarning);
    return false;
  }
  // Saved frames take the same path as live answers, so the pages show a backup as they show a
  // read.
  ShowAnswers(saved->frames);
  // The caption names what the page now holds, as after opening a file.
  state_.ShowPageFile(handle(), path);
  state_.SetStatusText(kStatusOperation, kBackupOpenedText);
  MessageBox(BackupOpenedNotice(path, *saved), kNoticeCaption, ui::mb::kOk | ui::mb::kIconInformation);
  return true;
}

void TerminalSettingsDialog::ShowAnswers(const std::vector<Bytes>& frames) {
  for (const Bytes& bytes : frames) {
    CheckedFrame frame;
    // A stored frame longer than the receive buffer is cut to the buffer's size.
    frame.length = std::min(bytes.size(), frame.ComRece.size());
    std::copy_n(bytes.begin(), frame.length, frame.ComRece.begin());
    // A frame too short to reach its code byte is skipped, since no page could tell what it
    // answers.
    if (frame.length <= frame::kOffsetCode) continue;
    // Both pages get every frame.
    basicPage_.ShowAnswer(frame);
    userPage_.ShowAnswer(frame);
  }
}

void TerminalSettingsDialog::SaveFile(const std::string& path) {
  // A field the framework refuses stops the save before the file is touched.
  if (!basicPage_.Collect()) return;
  IniProfile file(path);
  Report(path, SaveTerminalFile(file, basicPage_, userPage_), kFileSaveFailedText, kFileSavedText);
}

void TerminalSettingsDialog::OpenFile(const std::string& path) {
  // On a failure the pages keep their values: a file that is not there loads nothing.
  const ProfileResult result = LoadTerminalFile(IniProfile(path), basicPage_, userPage_);
  // The pages hear of a load only when it succeeded. Report below tells the outcome either way.
  if (result.ok()) {
    basicPage_.FileLoaded();
    userPage_.FileLoaded();
  }
  Report(path, result, kFileOpenFailedText, kFileOpenedText);
}

void TerminalSettingsDialog::Report(const std::string& path, const ProfileResult& result, const char* failedText,
                                    const char* doneText) {
  if (!result.ok()) {
    MessageBox(std::string(failedText) + "\n" + result.message, kNoticeCaption, ui::mb::kOk | ui::mb::kIconWarning);
    return;
  }
  // Runs for a successful save and a successful open alike, so the pages then hold what the file
  // holds.
  basicPage_.MarkFileFieldsKept();
  userPage_.MarkFileFieldsKept();
  state_.ShowPageFile(handle(), path);
  MessageBox(doneText, kNoticeCaption, ui::mb::kOk | ui::mb::kIconInformation);
}

}  // namespace trainradio
